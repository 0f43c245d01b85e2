// The update manifest reader and the convention all readers share: name
// table, error texts, text copies and writing the document back.
#include "tests/service_formats/ReaderTestFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::kNotXml;
using test::kWrongRoot;
using test::LoadUpdate;
using test::ReadAll;
using test::TestFile;
using test::UpdateReader;

// Checks that each manifest element lands in its field, and that an item without vn, size or
// autorun keeps the defaults: an empty string, 0 and false. The unknown element in the second item
// is passed over without failing the load.
TEST(UpdateXml, ReadsEveryField) {
    CUpdateXml reader;
    ASSERT_TRUE(LoadUpdate(UpdateReader(reader),
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--1.0.0.7-->\n<update>\n"
                           " <item><vn>1.0.0.7</vn><name>vexabox.exe</name><id>_1</id>"
                           "<url>http://h/vexabox.exe</url><savepath>bin\\</savepath><size>123456</size>"
                           "<autorun>1</autorun><param>-s \"x\"</param></item>\n"
                           " <item><name>\xe6\x96\x87.dat</name><unknown>ignored</unknown></item>\n"
                           "</update>\n"));
    // The second item still counts even though it has only a name and an element the table does
    // not know.
    ASSERT_EQ(reader.Items().size(), 2u);
    const UpdateItem& a = reader.Items()[0];
    EXPECT_EQ(a.vn, "1.0.0.7");
    EXPECT_EQ(a.name, "vexabox.exe");
    EXPECT_EQ(a.id, "_1");
    EXPECT_EQ(a.url, "http://h/vexabox.exe");
    EXPECT_EQ(a.savepath, "bin\\");
    EXPECT_EQ(a.param, "-s \"x\"");
    EXPECT_EQ(a.size, 123456);
    EXPECT_TRUE(a.autorun);
    // Reading never sets needsUpdate; only the manifest comparison marks items.
    EXPECT_FALSE(a.needsUpdate);
    const UpdateItem& b = reader.Items()[1];
    EXPECT_EQ(b.name, "\xe6\x96\x87.dat");  // UTF-8 bytes kept as they are
    EXPECT_TRUE(b.vn.empty());
    EXPECT_EQ(b.size, 0);
    EXPECT_FALSE(b.autorun);
}

// Each case is wrapped in an update root. The names are collected in item order, so the expected
// list shows both which items were kept and what each name field holds.
TEST(UpdateXml, ItemAndElementRules) {
    const struct {
        const char* what;
        std::string items;
        std::vector<std::string> names;
    } cases[] = {
        {"items without children are skipped", "<item/><item></item><item><name>a</name></item>", {"a"}},
        {"empty elements leave the field empty", "<item><name></name><id>1</id></item><item><name/><id>2</id></item>",
         {"", ""}},
        {"a repeated element overwrites", "<item><name>first</name><name>second</name></item>", {"second"}},
        {"text first child is taken", "<item><name>a<b/>c</name></item>", {"a"}},
        {"an item with only text is an empty record", "<item>text</item>", {""}},
    };
    // A fresh reader for each case keeps items from an earlier case out of the list.
    for (const auto& c : cases) {
        CUpdateXml reader;
        EXPECT_TRUE(LoadUpdate(UpdateReader(reader), "<update>" + c.items + "</update>")) << c.what;
        std::vector<std::string> names;
        for (const UpdateItem& item : reader.Items()) names.push_back(item.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// The size is read as a leading integer. Leading blanks and a sign are accepted, reading stops at
// the first non-digit, and hex is not recognised. Values beyond 32 bits are clamped, so "12abc"
// gives 12, "0x10" gives 0 and "99999999999" gives 2147483647.
TEST(UpdateXml, NumberAndFlagFields) {
    const struct {
        std::string size;
        int32_t value;
    } sizes[] = {
        {"0", 0}, {"1048576", 1048576}, {" 42", 42}, {"-7", -7}, {"+8", 8}, {"12abc", 12}, {"abc", 0},
        {"0x10", 0}, {"2147483647", 2147483647}, {"99999999999", 2147483647}, {"-99999999999", INT32_MIN},
    };
    for (const auto& c : sizes) {
        CUpdateXml reader;
        ASSERT_TRUE(LoadUpdate(UpdateReader(reader), "<update><item><size>" + c.size + "</size></item></update>"));
        ASSERT_EQ(reader.Items().size(), 1u);
        EXPECT_EQ(reader.Items()[0].size, c.value) << c.size;
    }
    // Autorun is true whenever the element holds any text at all, so "0" and "no" also turn it on.
    // Only an empty or absent element leaves it false.
    const struct {
        std::string element;
        bool autorun;
    } flags[] = {
        {"<autorun>1</autorun>", true}, {"<autorun>0</autorun>", true}, {"<autorun>no</autorun>", true},
        {"<autorun></autorun>", false}, {"<autorun/>", false},          {"", false},
    };
    for (const auto& c : flags) {
        CUpdateXml reader;
        ASSERT_TRUE(LoadUpdate(UpdateReader(reader), "<update><item><name>a</name>" + c.element + "</item></update>"));
        ASSERT_EQ(reader.Items().size(), 1u);
        EXPECT_EQ(reader.Items()[0].autorun, c.autorun) << c.element;
    }
}

// A release publisher writes each item's SHA-256 as an attribute of its
// item element; the reader passes over it and reads the same records as
// from the manifest without it, and writing the document back keeps it.
TEST(UpdateXml, ItemHashAttributesChangeNothing) {
    // The hash is never checked. It only has to survive being read and written.
    const std::string hash = "sha256=\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\"";
    const auto manifest = [&hash](bool withHash) {
        const std::string attribute = withHash ? " " + hash : "";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!--1.0.0.1-->\n<update>\n"
               " <item" + attribute + "><vn>1.0.0.1</vn><name>vexabox.exe</name><id>96dd8af3</id>"
               "<url>http://h/vexabox/files/vexabox.exe</url><size>4096</size></item>\n"
               " <item" + attribute + " other=\"x\"><vn>1.0.0.1</vn><name>VEXAPlayer.exe</name><id>0a1b2c3d</id>"
               "<url>http://h/vexabox/files/tv/VEXAPlayer.exe</url><savepath>tv\\</savepath><size>8</size>"
               "<autorun>1</autorun><param>-x</param></item>\n"
               " <item" + attribute + "/>\n"
               "</update>\n";
    };
    // The same manifest is read with and without the attributes, and the two item lists are
    // compared field by field.
    CUpdateXml plain, hashed;
    ASSERT_TRUE(LoadUpdate(UpdateReader(plain), manifest(false)));
    ASSERT_TRUE(LoadUpdate(UpdateReader(hashed), manifest(true)));
    // The third, self-closing item has only attributes and no children, so both readers skip it
    // and each list has 2 items.
    ASSERT_EQ(hashed.Items().size(), 2u);  // an item without children is still skipped
    ASSERT_EQ(plain.Items().size(), hashed.Items().size());
    for (size_t i = 0; i < plain.Items().size(); ++i) {
        const UpdateItem& a = plain.Items()[i];
        const UpdateItem& b = hashed.Items()[i];
        EXPECT_EQ(a.vn, b.vn);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.url, b.url);
        EXPECT_EQ(a.savepath, b.savepath);
        EXPECT_EQ(a.param, b.param);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.autorun, b.autorun);
        EXPECT_EQ(a.needsUpdate, b.needsUpdate);
    }
    EXPECT_EQ(hashed.Items()[1].savepath, "tv\\");
    EXPECT_EQ(hashed.GetError(), "");

    // The document is written out as it was loaded, attributes included, so the hash text must
    // appear in the output.
    const TestFile written("svc_hashed_written.xml", "");
    std::FILE* f = std::fopen(written.path(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(hashed.WriteDocument(f));
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_NE(ReadAll(written.path()).find(hash), std::string::npos);
}

// Each case first loads a good manifest so that a failed load can be seen to clear the earlier
// list. A wrong root gives kWrongRoot, and broken or empty bytes give kNotXml. A root with no
// items still returns false, but with no error text.
TEST(UpdateXml, FailuresAndTheirTexts) {
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"wrong root", "<content><item><name>a</name></item></content>", kWrongRoot},
        {"not XML", "this is not xml", kNotXml},
        {"not well formed", "<update><item><name>a</item></update>", kNotXml},
        {"empty file", "", kNotXml},
        {"root without items", "<update/>", ""},
    };
    for (const auto& c : cases) {
        CUpdateXml reader;
        // After this load the item list is not empty, so the empty check below proves that the
        // failed load cleared it.
        ASSERT_TRUE(LoadUpdate(UpdateReader(reader), "<update><item><name>old</name></item></update>"));
        // The name table set up above stays filled, so the reader is passed without setting it up
        // again.
        EXPECT_FALSE(LoadUpdate(reader, c.bytes)) << c.what;
        EXPECT_TRUE(reader.Items().empty()) << c.what;  // the previous list is gone
        EXPECT_EQ(reader.GetError(), c.error) << c.what;
    }
}

// A null or empty file name fails with its own text, and that text does not depend on which reader
// is used.
TEST(XmlReaders, FileNamesAndMissingFiles) {
    CUpdateXml update;
    UpdateReader(update);
    EXPECT_FALSE(update.LoadXml(static_cast<const char*>(nullptr)));
    EXPECT_EQ(update.GetError(), "fileName is NULL!");
    CContentXml content;
    FillContentNameTable(content);
    EXPECT_FALSE(content.LoadXml(""));
    EXPECT_EQ(content.GetError(), "fileName is NULL!");

    // A missing manifest is the first run: no error text. A missing content
    // list is reported like a bad one.
    CUpdateXml fresh;
    UpdateReader(fresh);
    EXPECT_FALSE(fresh.LoadXml("svc_missing.xml"));
    // A null file handle also fails quietly, in the same way as a missing manifest.
    EXPECT_FALSE(fresh.LoadXml(static_cast<std::FILE*>(nullptr)));
    EXPECT_EQ(fresh.GetError(), "");
    EXPECT_FALSE(content.LoadXml("svc_missing.xml"));
    EXPECT_EQ(content.GetError(), kNotXml);
}

// LoadXml taking a FILE reads from the caller's open handle and leaves it open.
TEST(XmlReaders, LoadsFromAnOpenFile) {
    const TestFile file("svc_open.xml", "<update><item><name>a</name></item></update>");
    std::FILE* f = std::fopen(file.path(), "rb");
    ASSERT_NE(f, nullptr);
    CUpdateXml reader;
    EXPECT_TRUE(UpdateReader(reader).LoadXml(f));
    std::fclose(f);  // the caller's to close
    ASSERT_EQ(reader.Items().size(), 1u);
    EXPECT_EQ(reader.Items()[0].name, "a");
}

// A node name may be up to 50 bytes long. A 51-byte or null name is refused, and the slot keeps
// its old name.
TEST(XmlReaders, NameTable) {
    CUpdateXml reader;
    EXPECT_FALSE(reader.SetNodeName(kSlotRoot, nullptr));
    EXPECT_FALSE(reader.SetNodeName(kSlotRoot, std::string(51, 'r').c_str()));
    EXPECT_TRUE(reader.SetNodeName(kSlotRoot, std::string(50, 'r').c_str()));
    EXPECT_EQ(reader.GetNodeName(kSlotRoot), std::string(50, 'r'));
    // Slots outside the table are ignored and report success.
    EXPECT_TRUE(reader.SetNodeName(kNodeSlotCount, "x"));
    // Slot -1 and kNodeSlotCount lie outside the table, so they are ignored even with a null name.
    EXPECT_TRUE(reader.SetNodeName(-1, nullptr));
    EXPECT_EQ(reader.GetNodeName(kNodeSlotCount), "");

    // The table decides which names are read.
    ASSERT_TRUE(reader.SetNodeName(kSlotRoot, "manifest"));
    ASSERT_TRUE(reader.SetNodeName(kSlotName, "file"));
    ASSERT_TRUE(LoadUpdate(reader, "<manifest><entry><file>a</file><name>b</name></entry></manifest>"));
    ASSERT_EQ(reader.Items().size(), 1u);
    EXPECT_EQ(reader.Items()[0].name, "a");
}

// Checks the tables used at service start. Slots a format does not use are empty strings, and the
// arrays show that both formats share one slot order of kNodeSlotCount (13) entries.
TEST(XmlReaders, ServiceStartTables) {
    CUpdateXml update;
    ASSERT_TRUE(FillUpdateNameTable(update));
    CContentXml content;
    ASSERT_TRUE(FillContentNameTable(content));
    const char* const updateNames[kNodeSlotCount] = {"update", "item", "name", "id", "", "", "url",
                                                     "savepath", "size", "vn", "autorun", "", "param"};
    const char* const contentNames[kNodeSlotCount] = {"content", "item", "name", "id", "description", "imageurl",
                                                      "url", "", "", "", "", "clickcountip", ""};
    for (int slot = 0; slot < kNodeSlotCount; ++slot) {
        EXPECT_EQ(update.GetNodeName(slot), updateNames[slot]) << slot;
        EXPECT_EQ(content.GetNodeName(slot), contentNames[slot]) << slot;
    }
}

// With a null source, CopyText fails, empties the destination and records the error text.
TEST(XmlReaders, CopyText) {
    CUpdateXml reader;
    std::string dest = "old";
    EXPECT_FALSE(reader.CopyText(dest, nullptr, 4));
    EXPECT_EQ(dest, "");
    EXPECT_EQ(reader.GetError(), "pDes or pSrc is NULL!");
    const struct {
        const char* text;
        size_t length;
        std::string copy;
    } cases[] = {{"abcdef", 6, "abcdef"}, {"abcdef", 3, "abc"}, {"ab", 10, "ab"}, {"", 0, ""}, {"abc", 0, ""}};
    for (const auto& c : cases) {
        EXPECT_TRUE(reader.CopyText(dest, c.text, c.length));
        EXPECT_EQ(dest, c.copy);
    }
}

// Writing back keeps the version comment ahead of any other comment, and the written file loads
// again through the same reader.
TEST(XmlReaders, WritesTheDocumentBack) {
    CUpdateXml reader;
    ASSERT_TRUE(LoadUpdate(UpdateReader(reader),
                           "<?xml version=\"1.0\"?><!--1.0.0.2--><update><item>"
                           "<name>a.exe</name><vn>1.0.0.2</vn></item></update>"));
    const char* out = "svc_written.xml";
    std::FILE* f = std::fopen(out, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(reader.WriteDocument(f));
    std::fclose(f);
    const std::string written = ReadAll(out);
    // If the first "<!--" in the output is the version comment, then the comment was written out
    // first.
    EXPECT_EQ(written.find("<!--1.0.0.2-->"), written.find("<!--"));  // comment kept first
    EXPECT_NE(written.find("<name>a.exe</name>"), std::string::npos);

    CUpdateXml again;
    EXPECT_TRUE(UpdateReader(again).LoadXml(out));
    ASSERT_EQ(again.Items().size(), 1u);
    EXPECT_EQ(again.Items()[0].vn, "1.0.0.2");

    // After a file that did not load there is nothing to write back.
    EXPECT_FALSE(LoadUpdate(reader, "<update><broken></update>"));
    f = std::fopen(out, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(reader.WriteDocument(f));
    std::fclose(f);
    EXPECT_EQ(ReadAll(out), "");
    // A null file handle is refused.
    EXPECT_FALSE(reader.WriteDocument(nullptr));
    // The output file is deleted so later runs start without it.
    std::remove(out);
}

}  // namespace
}  // namespace vexa
