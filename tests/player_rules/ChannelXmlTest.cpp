// The channel file reader CChannelXml, the read of a package's channel file
// and the package check, on texts and on archives made here.
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"
#include "player/ChannelRules.h"
#include "player/ChannelXml.h"
#include "tests/portable/SmallStack.h"
#include "tests/portable/ZipBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::Bytes;
using test::ZipBuilder;
using test::ZipEntrySpec;

// One expected channel: the six fields, null for an absent one.
struct Fields {
    // Each expected field is compared by content. A null pointer means the channel must lack that
    // field, and an element with no content also leaves it absent.
    const char* name;
    const char* id;
    const char* imageurl;
    const char* playid;
    const char* listurl;
    const char* chatroomurl;
};

// A present value is quoted, so an empty string prints as "" and stays distinct from "(absent)".
std::string Describe(const char* value) { return value ? "\"" + std::string(value) + "\"" : "(absent)"; }

// Every difference between the channel and the expectation, one line each.
std::string Differences(const ChannelItem& item, const Fields& want) {
    // Each entry pairs a ChannelItem field, read through get() as a char pointer, with the
    // matching expectation.
    const struct {
        const char* label;
        const char* got;
        const char* want;
    } fields[] = {
        {"name", item.name.get(), want.name},          {"id", item.id.get(), want.id},
        {"imageurl", item.imageurl.get(), want.imageurl}, {"playid", item.playid.get(), want.playid},
        {"listurl", item.listurl.get(), want.listurl},  {"chatroomurl", item.chatroomurl.get(), want.chatroomurl},
    };
    std::string out;
    for (const auto& f : fields) {
        // If both sides are present their text is compared. Otherwise they match only when both
        // are null, so "" against null counts as a difference.
        const bool same = f.got && f.want ? std::string(f.got) == f.want : !f.got == !f.want;
        if (!same) out += std::string(f.label) + ": " + Describe(f.got) + " instead of " + Describe(f.want) + "\n";
    }
    // An empty result means every field matched, which is why callers compare against "".
    return out;
}

// A channel whose six fields are all absent.
constexpr Fields kNone = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// LastError returns these exact texts. kChannelFileEntry is the archive entry name that
// ReadChannelFile looks for.
TEST(ChannelXml, ErrorTextsAreTheReadersOwn) {
    EXPECT_STREQ(kChannelTextMissing, "content is NULL!");
    EXPECT_STREQ(kChannelNotXml, "load xml error,maybe file is not XML format!");
    EXPECT_STREQ(kChannelWrongRoot, "not right root name!");
    EXPECT_STREQ(kChannelCopyFailed, "pDes or pSrc is NULL!");
    EXPECT_STREQ(kChannelFileEntry, "channel.xml");
}

// The first child element of the root is reserved. Only when it is named nullchatroom does its
// text become DefaultChatRoom. Each later child element is a channel whatever its name, and an
// element with no child nodes at all is skipped. Parse fails with kChannelNotXml when the text
// does not load, with kChannelWrongRoot when the root name differs, and with an empty error when
// the root has no child element.
TEST(ChannelXml, ReadsTheChannelsAfterTheReservedFirstChild) {
    const struct {
        const char* what;
        const char* text;
        bool parsed;
        const char* error;
        const char* chatRoom;
        std::vector<Fields> items;
    } cases[] = {
        {"a full file",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--2008.08.08-->\n<channels>\n"
         "<nullchatroom>http://h/chat/lobby.html</nullchatroom>\n"
         "<item><name>One</name><id>1</id><imageurl>http://h/p/1.jpg?v=2</imageurl><playid>p1</playid>"
         "<listurl>http://h/l/1.html</listurl><chatroomurl>http://h/c/1.html</chatroomurl></item>\n"
         "<item><playid>p2</playid></item>\n</channels>\n",
         true, "", "http://h/chat/lobby.html",
         {{"One", "1", "http://h/p/1.jpg?v=2", "p1", "http://h/l/1.html", "http://h/c/1.html"},
          {nullptr, nullptr, nullptr, "p2", nullptr, nullptr}}},
        {"the first child is never a channel, not even an item",
         "<channels><item><name>lost</name></item><item><name>kept</name></item></channels>", true, "", "",
         {{"kept", nullptr, nullptr, nullptr, nullptr, nullptr}}},
        {"a first child of another name gives no chat room",
         "<channels><chat>http://h/c</chat><item><id>1</id></item></channels>", true, "", "",
         {{nullptr, "1", nullptr, nullptr, nullptr, nullptr}}},
        {"an empty nullchatroom, then one item",
         "<channels><nullchatroom></nullchatroom><item><id>1</id></item></channels>", true, "", "",
         {{nullptr, "1", nullptr, nullptr, nullptr, nullptr}}},
        {"a self-closed nullchatroom", "<channels><nullchatroom/><item><id>1</id></item></channels>", true, "", "",
         {{nullptr, "1", nullptr, nullptr, nullptr, nullptr}}},
        {"only the reserved child: no channels", "<channels><nullchatroom>u</nullchatroom></channels>", true, "",
         "u", {}},
        {"an item without children is skipped, later ones are read",
         "<channels><n/><item/><item></item><item><id>2</id></item><item/><item><id>3</id></item></channels>", true,
         "", "", {{nullptr, "2", nullptr, nullptr, nullptr, nullptr}, {nullptr, "3", nullptr, nullptr, nullptr, nullptr}}},
        {"an item whose only child has an unknown name is a channel without fields",
         "<channels><n/><item><title>x</title></item></channels>", true, "", "", {kNone}},
        {"an item holding only text is a channel without fields", "<channels><n/><item>text</item></channels>", true,
         "", "", {kNone}},
        {"a child without content leaves its field absent",
         "<channels><n/><item><name></name><id/><playid>p</playid></item></channels>", true, "", "",
         {{nullptr, nullptr, nullptr, "p", nullptr, nullptr}}},
        {"a name twice: the later text wins, an empty later one does not count",
         "<channels><n/><item><name>first</name><id>1</id><name>second</name><name/></item></channels>", true, "",
         "", {{"second", "1", nullptr, nullptr, nullptr, nullptr}}},
        {"the element name of a channel is not checked",
         "<channels><n/><channel><id>1</id></channel><x><id>2</id></x></channels>", true, "", "",
         {{nullptr, "1", nullptr, nullptr, nullptr, nullptr}, {nullptr, "2", nullptr, nullptr, nullptr, nullptr}}},
        {"field names are matched exactly",
         "<channels><n/><item><Name>N</Name><ID>I</ID><imageURL>u</imageURL><playid>p</playid></item></channels>",
         true, "", "", {{nullptr, nullptr, nullptr, "p", nullptr, nullptr}}},
        {"entities and character references are decoded",
         "<channels><n/><item><imageurl>http://h/a.jpg?a=1&amp;b=2</imageurl><name>&#x41;&#66;</name></item>"
         "</channels>",
         true, "", "", {{"AB", nullptr, "http://h/a.jpg?a=1&b=2", nullptr, nullptr, nullptr}}},
        {"UTF-8 names are kept byte for byte",
         u8"<channels><nullchatroom>http://h/聊天</nullchatroom><item><name>中央一台</name>"
         u8"<playid>频道１</playid></item></channels>",
         true, "", u8"http://h/聊天", {{u8"中央一台", nullptr, nullptr, u8"频道１", nullptr, nullptr}}},
        {"a wrong root", "<channel><n/><item><id>1</id></item></channel>", false, kChannelWrongRoot, "", {}},
        {"the root name is matched exactly", "<Channels><n/><item><id>1</id></item></Channels>", false,
         kChannelWrongRoot, "", {}},
        {"a root without a child element fails without a text", "<!--1--><channels>only text</channels>", false, "",
         "", {}},
        {"an empty root fails without a text", "<channels/>", false, "", "", {}},
        {"not XML", "this is no channel file", false, kChannelNotXml, "", {}},
        {"an empty text", "", false, kChannelNotXml, "", {}},
        {"an unclosed element", "<channels><n/><item><id>1</id>", false, kChannelNotXml, "", {}},
        {"only a comment", "<!--2008-->", false, kChannelNotXml, "", {}},
    };
    // A fresh list per case keeps one case's state from leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CChannelXml list;
        EXPECT_EQ(list.Parse(c.text), c.parsed);
        EXPECT_EQ(list.LastError(), c.error);
        EXPECT_EQ(list.DefaultChatRoom(), c.chatRoom);
        // ASSERT ends the case here, so the loop below never indexes past the count.
        ASSERT_EQ(list.Count(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            ASSERT_NE(list.ItemAt(i), nullptr);
            EXPECT_EQ(Differences(*list.ItemAt(i), c.items[i]), "") << "channel " << i;
        }
        // The index equal to Count is already outside the list.
        EXPECT_EQ(list.ItemAt(c.items.size()), nullptr);
    }
}

// The list is filled with two channels and a chat room first, so each failure has to clear
// existing state rather than just leave an empty list empty.
TEST(ChannelXml, ANullTextFailsAndEveryFailureEmptiesTheList) {
    const char* good = "<channels><nullchatroom>u</nullchatroom><item><id>1</id></item><item><id>2</id></item></channels>";
    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        {nullptr, kChannelTextMissing},
        {"<a/>", kChannelWrongRoot},
        {"<a", kChannelNotXml},
        {"<channels/>", ""},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.text ? f.text : "(null)");
        CChannelXml list;
        ASSERT_TRUE(list.Parse(good));
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_FALSE(list.Parse(f.text));
        EXPECT_EQ(list.LastError(), f.error);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(list.ItemAt(0), nullptr);
        EXPECT_EQ(list.DefaultChatRoom(), "");
        // The held document is emptied as well, not only the derived items.
        EXPECT_TRUE(list.ListDocument().NoChildren());
        // A later good parse clears the error again.
        EXPECT_TRUE(list.Parse(good));
        EXPECT_EQ(list.LastError(), "");
    }
}

TEST(ChannelXml, ItemAtOutsideTheListIsNull) {
    CChannelXml list;
    EXPECT_EQ(list.ItemAt(0), nullptr);
    ASSERT_TRUE(list.Parse("<channels><n/><item><id>a</id></item><item><id>b</id></item></channels>"));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.ItemAt(0)->id.get(), "a");
    EXPECT_STREQ(list.ItemAt(1)->id.get(), "b");
    // static_cast<size_t>(-1) is the largest index, so the bounds check must not wrap around.
    for (size_t index : {size_t{2}, size_t{3}, size_t{1000}, static_cast<size_t>(-1)})
        EXPECT_EQ(list.ItemAt(index), nullptr) << index;
    // Clear empties the list without parsing.
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.ItemAt(0), nullptr);
}

TEST(ChannelXml, ParsingAgainReplacesTheList) {
    CChannelXml list;
    ASSERT_TRUE(list.Parse("<channels><nullchatroom>u</nullchatroom><item><id>1</id></item></channels>"));
    ASSERT_TRUE(list.Parse("<channels><n/><item><id>2</id></item><item><id>3</id></item></channels>"));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.ItemAt(0)->id.get(), "2");
    // The second text's first child is not nullchatroom, so the chat room from the first parse is
    // dropped rather than kept.
    EXPECT_EQ(list.DefaultChatRoom(), "");
}

// There are kNameCount slots in NameSlot order, with the defaults listed here. SetName refuses
// null and names longer than 50 characters, and leaves the old name in place when it does.
TEST(ChannelXml, TheNameTableRefusesLongNamesAndDrivesTheParse) {
    CChannelXml list;
    const char* defaults[] = {"channels", "item", "name", "id", "listurl", "imageurl", "chatroomurl", "playid"};
    for (int slot = 0; slot < CChannelXml::kNameCount; ++slot)
        EXPECT_EQ(list.Name(static_cast<CChannelXml::NameSlot>(slot)), defaults[slot]) << slot;

    const std::string fifty(50, 'r'), fiftyOne(51, 'r');
    EXPECT_FALSE(list.SetName(CChannelXml::kRoot, fiftyOne.c_str()));
    EXPECT_FALSE(list.SetName(CChannelXml::kRoot, nullptr));
    EXPECT_EQ(list.Name(CChannelXml::kRoot), "channels");
    EXPECT_TRUE(list.SetName(CChannelXml::kRoot, fifty.c_str()));
    // Renaming the playid slot to "pid" makes <pid> fill playid. The original <playid> then
    // becomes an unknown child, which is why the item below reads "p" and not "q".
    EXPECT_TRUE(list.SetName(CChannelXml::kPlayId, "pid"));
    // Comparison is exact: a name sharing the first 50 characters is
    // another name.
    EXPECT_FALSE(list.Parse(("<" + fiftyOne + "><n/><item><pid>p</pid></item></" + fiftyOne + ">").c_str()));
    EXPECT_EQ(list.LastError(), kChannelWrongRoot);
    ASSERT_TRUE(list.Parse(("<" + fifty + "><n/><item><pid>p</pid><playid>q</playid></item></" + fifty + ">").c_str()));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.ItemAt(0)->playid.get(), "p");

    // SetNames puts every slot back to its default.
    list.SetNames();
    EXPECT_EQ(list.Name(CChannelXml::kRoot), "channels");
    EXPECT_EQ(list.Name(CChannelXml::kPlayId), "playid");
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    // Reserving first gives a single allocation even for the 100000-level texts.
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ChannelXml, TheGateRefusesADeepTextOnASmallStackAndAnOversizeText) {
    // Just within the bound a text still reads.
    const int within = kMaxXmlNesting - 2;
    const std::string deepEnough =
        "<channels><n/><item>" + Repeat("<a>", within) + Repeat("</a>", within) + "<id>1</id></item></channels>";
    CChannelXml list;
    ASSERT_TRUE(list.Parse(deepEnough.c_str()));
    EXPECT_EQ(list.Count(), 1u);

    // A 100000-level text on a 256 KiB stack must be refused by the gate with kChannelNotXml. The
    // helper has to report success, so the stack must not run out during the parse.
    constexpr int kDepth = 100000;
    const std::string deep =
        "<channels><n/><item>" + Repeat("<a>", kDepth) + Repeat("</a>", kDepth) + "</item></channels>";
    bool parsed = true;
    std::string error;
    ASSERT_TRUE(test::RunOnSmallStack(
        [&] {
            CChannelXml deepList;
            parsed = deepList.Parse(deep.c_str());
            error = deepList.LastError();
        },
        256 * 1024));
    EXPECT_FALSE(parsed);
    EXPECT_EQ(error, kChannelNotXml);

    // The spaces alone fill kMaxXmlFileBytes, so the whole text is over the cap. It is refused as
    // not XML and the list is left empty.
    const std::string large = "<channels><n/><item><id>1</id></item>" + std::string(kMaxXmlFileBytes, ' ') + "</channels>";
    EXPECT_FALSE(list.Parse(large.c_str()));
    EXPECT_EQ(list.LastError(), kChannelNotXml);
    EXPECT_EQ(list.Count(), 0u);
}

// --- packages ------------------------------------------------------------------

const char kChannelFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--2008.08.08-->\n<channels><nullchatroom>http://h/c</nullchatroom>"
    "<item><name>A</name><playid>a</playid></item><item><name>B</name><playid>b</playid></item></channels>\n";

// A stored readme comes first, so the channel file is never the archive's first entry. `deflate`
// picks compressed or stored data for the channel file.
std::vector<unsigned char> Package(const std::string& entry, const std::string& text, bool deflate = true) {
    return ZipBuilder().Add("readme.txt", Bytes("r"), false).Add(entry, Bytes(text), deflate).Build();
}

TEST(ChannelPackage, ReadsAndChecksTheChannelFile) {
    // The claimed CRC does not match the data, so extracting this entry fails its CRC check.
    ZipEntrySpec damaged;
    damaged.name = "channel.xml";
    damaged.data = Bytes(kChannelFile);
    damaged.overrideCrc = true;
    damaged.claimedCrc = 0x12345678;

    // The zero byte ends a complete document. The non-XML tail after it never reaches the parser,
    // so this package reads and checks as valid.
    std::string withZero = "<channels><n/><item><id>1</id></item></channels>";
    withZero += '\0';
    withZero += "<<< not xml";

    // An entry over the cap: deflated, the archive itself stays small.
    const std::string huge = "<channels>" + std::string(kMaxChannelPackageBytes, ' ') + "</channels>";
    // A package over the cap: the channel file is fine, the archive too large.
    std::vector<unsigned char> padding(kMaxChannelPackageBytes, 'x');

    // ReadChannelFile reads only a root-level entry named exactly "channel.xml".
    // IsChannelPackageValid also accepts an archive that opens but has no such entry. It rejects a
    // package with no entries, an unreadable or damaged channel file, one that does not parse, and
    // anything over kMaxChannelPackageBytes.
    const struct {
        const char* what;
        std::vector<unsigned char> package;
        bool read;
        std::string text;
        bool valid;
    } cases[] = {
        {"a package with its channel file", Package("channel.xml", kChannelFile), true, kChannelFile, true},
        {"a stored channel file", Package("channel.xml", kChannelFile, false), true, kChannelFile, true},
        {"an archive without a channel file", ZipBuilder().Add("readme.txt", Bytes("r")).Build(), false, "", true},
        // The archive reader opens no archive without entries (minizip
        // takes an end record at offset 0 for none), so it is no package.
        {"an archive without entries", ZipBuilder().Build(), false, "", false},
        {"the entry name is exact: Channel.XML is no channel file", Package("Channel.XML", kChannelFile), false, "",
         true},
        {"nor is one in a folder", Package("data/channel.xml", kChannelFile), false, "", true},
        {"a channel file that is not XML", Package("channel.xml", "<channels><item>"), true, "<channels><item>",
         false},
        {"an empty channel file", Package("channel.xml", ""), true, "", false},
        {"a channel file deeper than the gate allows",
         Package("channel.xml", Repeat("<a>", kMaxXmlNesting + 1) + Repeat("</a>", kMaxXmlNesting + 1)), true,
         Repeat("<a>", kMaxXmlNesting + 1) + Repeat("</a>", kMaxXmlNesting + 1), false},
        {"the text ends at a zero byte", Package("channel.xml", withZero), true,
         "<channels><n/><item><id>1</id></item></channels>", true},
        {"a damaged channel file", ZipBuilder().Add(damaged).Build(), false, "", false},
        {"a channel file over the cap", Package("channel.xml", huge), false, "", false},
        {"a package over the cap",
         ZipBuilder().Add("channel.xml", Bytes(kChannelFile)).Add("padding.bin", padding, false).Build(), false, "",
         false},
        {"not an archive", Bytes("PK this is no archive"), false, "", false},
        {"no bytes", {}, false, "", false},
        {"a bare channel file", Bytes(kChannelFile), false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "stale" shows that the text is replaced, with "" whenever nothing is read.
        std::string text = "stale";
        EXPECT_EQ(ReadChannelFile(c.package, text), c.read);
        EXPECT_EQ(text, c.text);
        TiXmlDocument check;
        // The check document starts non-empty, so the test sees IsChannelPackageValid clear it.
        check.Parse("<stale/>");
        EXPECT_EQ(IsChannelPackageValid(c.package, check), c.valid);
        // The check document holds this package's channel file, or nothing.
        if (c.valid && c.read) {
            ASSERT_NE(check.RootElement(), nullptr);
            EXPECT_STREQ(check.RootElement()->Value(), "channels");
        } else {
            EXPECT_TRUE(check.NoChildren());
        }
    }
}

TEST(ChannelPackage, TheFirstOfTwoChannelFilesCounts) {
    // Two entries share the name, and the first in archive order is the one read.
    const std::vector<unsigned char> package = ZipBuilder()
                                                   .Add("channel.xml", Bytes("<channels><n/><item/></channels>"))
                                                   .Add("channel.xml", Bytes("<second/>"))
                                                   .Build();
    std::string text;
    ASSERT_TRUE(ReadChannelFile(package, text));
    EXPECT_EQ(text, "<channels><n/><item/></channels>");
}

TEST(ChannelPackage, APackagesChannelsAndVersionReadAsTheListReadsThem) {
    std::string text;
    // These are the steps a package's channel file goes through: read the text, take the version
    // from its first comment, then parse the list.
    ASSERT_TRUE(ReadChannelFile(Package("channel.xml", kChannelFile), text));
    EXPECT_EQ(ChannelFileVersion(text), "2008.08.08");
    CChannelXml list;
    ASSERT_TRUE(list.Parse(text.c_str()));
    EXPECT_EQ(list.DefaultChatRoom(), "http://h/c");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.ItemAt(0)->name.get(), "A");
    EXPECT_STREQ(list.ItemAt(1)->playid.get(), "b");

    // A package without the channel file reads as no text at all.
    std::string none;
    EXPECT_FALSE(ReadChannelFile(Package("Channel.XML", kChannelFile), none));
    // An empty read is passed as a null text, which Parse reports as kChannelTextMissing.
    EXPECT_FALSE(list.Parse(none.empty() ? nullptr : none.c_str()));
    EXPECT_EQ(list.LastError(), kChannelTextMissing);
}

TEST(FuzzRegressions, ChannelFileAndPackage) {
    // Each call replays the stored inputs for a target through its check. An empty result means no
    // input failed.
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckChannelXml, "channel_xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckChannelPackage, "channel_package"), "");
    // The XML inputs every XML target shares.
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckChannelXml, "xml"), "");
}

}  // namespace
}  // namespace vexa
