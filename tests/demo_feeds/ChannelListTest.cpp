// The demo channels: the channel table's rules, the channel file as the
// player's TinyXML reader walks it, the picture name the player caches a
// picture under, and the ZIP archive that carries the channel file, read
// back with the programs' own archive reader.
#include "framework/XmlGate.h"
#include "skin/ZipReader.h"
#include "tools/demo_feeds/ChannelList.h"
#include "tools/demo_feeds/ZipWriter.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// Every server-relative path in the table gets this base prepended. A full URL, like the second
// channel's listurl, is left as written.
constexpr char kBase[] = "http://127.0.0.1:18080";

// Returns the text of the first child element with this name. It gives an empty string when the
// parent is null, the child is missing or the child has no text, so a missing field and an empty
// one compare alike.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// The reader must skip a UTF-8 byte order mark, a comment line, a blank line and a mix of CRLF and
// LF endings. The first picture carries a query that is stored apart from its file name. The
// second channel ends with an empty chat room field.
const char kTable[] =
    "\xEF\xBB\xBF# a comment\r\n"
    "version\t2008120801\r\n"
    "\r\n"
    "nullchatroom\t/vexa_hot/help.html\r\n"
    "channel\tVEXA \xE6\x96\xB0\xE9\x97\xBB\tvexa01\tpic/news.jpg?v=2\tvexa-news\t/list/vexa01.html\t"
    "/chat/vexa01.html\r\n"
    "channel\tVEXA \xE5\xB0\x91\xE5\x84\xBF\tvexa05\tkids.jpg\tvexa-kids@640x480\thttp://elsewhere/k.html\t\n";

TEST(ChannelTable, ReadsIntoTheChannelFileThePlayerReads) {
    DemoChannelList list;
    std::string error;
    ASSERT_TRUE(ReadChannelList(kTable, list, error)) << error;
    ASSERT_EQ(list.channels.size(), 2u);
    // The picture field is split at '?', so the file name and the query land in separate fields.
    EXPECT_EQ(list.channels[0].picture, "pic/news.jpg");
    EXPECT_EQ(list.channels[0].query, "?v=2");

    // Relative paths are joined to kBase. In the expected image URLs the picture sits under
    // vexachannels/pic/ with its query appended again.
    const std::vector<ChannelItemText> items = MakeChannelTexts(list, kBase);
    const std::string text = WriteChannelXmlText(list.version, MakeNullChatRoomUrl(list, kBase), items);
    // rfind with position 0 works as a starts-with test. The text must open with the UTF-8 XML
    // declaration, followed at once by the version inside a comment.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--2008120801-->", 0), 0u) << text;

    TiXmlDocument document;
    // The text is parsed the way the player loads it, so anything TinyXML rejects fails here
    // before any field is checked.
    ASSERT_TRUE(LoadXmlBytes(document, text));
    const TiXmlElement* root = document.RootElement();
    ASSERT_EQ(root->ValueStr(), "channels");
    // The default chat room comes before every item, and its path is joined to kBase like the
    // others.
    const TiXmlElement* first = root->FirstChildElement();
    ASSERT_EQ(first->ValueStr(), "nullchatroom");
    EXPECT_STREQ(first->GetText(), "http://127.0.0.1:18080/vexa_hot/help.html");

    // There is one row per channel, in table order. cachedAs is the picture's cache name, and a
    // null chatroomurl means the element must be absent altogether.
    const struct {
        const char* name;
        const char* id;
        const char* imageurl;
        const char* playid;
        const char* listurl;
        const char* chatroomurl;
        const char* cachedAs;
    } expected[] = {
        {"VEXA \xE6\x96\xB0\xE9\x97\xBB", "vexa01", "http://127.0.0.1:18080/vexachannels/pic/news.jpg?v=2",
         "vexa-news", "http://127.0.0.1:18080/list/vexa01.html", "http://127.0.0.1:18080/chat/vexa01.html",
         "news.jpg"},
        {"VEXA \xE5\xB0\x91\xE5\x84\xBF", "vexa05", "http://127.0.0.1:18080/vexachannels/pic/kids.jpg",
         "vexa-kids@640x480", "http://elsewhere/k.html", nullptr, "kids.jpg"},
    };
    // i counts the item elements seen. The ASSERT_LT inside the loop catches extra items, and the
    // check after the loop catches missing ones.
    size_t i = 0;
    for (const TiXmlElement* item = first->NextSiblingElement(); item; item = item->NextSiblingElement(), ++i) {
        ASSERT_LT(i, std::size(expected));
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(item->ValueStr(), "item");
        // The fields in the order of the file format.
        std::vector<std::string> names;
        for (const TiXmlElement* field = item->FirstChildElement(); field; field = field->NextSiblingElement())
            names.push_back(field->ValueStr());
        // Element order is checked as well as presence. chatroomurl comes last and is written only
        // when the table gives one.
        std::vector<std::string> order = {"name", "id", "imageurl", "playid", "listurl"};
        if (e.chatroomurl) order.push_back("chatroomurl");
        EXPECT_EQ(names, order);
        EXPECT_EQ(ChildText(item, "name"), e.name);
        EXPECT_EQ(ChildText(item, "id"), e.id);
        EXPECT_EQ(ChildText(item, "imageurl"), e.imageurl);
        EXPECT_EQ(ChildText(item, "playid"), e.playid);
        EXPECT_EQ(ChildText(item, "listurl"), e.listurl);
        // ChildText turns a missing element into an empty string, so an absent chatroomurl matches
        // the empty string here.
        EXPECT_EQ(ChildText(item, "chatroomurl"), e.chatroomurl ? e.chatroomurl : "");
        // The cache name keeps neither the folder nor the query, so "?v=2" does not reach
        // news.jpg.
        EXPECT_EQ(ChannelPictureFileName(ChildText(item, "imageurl")), e.cachedAs);
    }
    EXPECT_EQ(i, std::size(expected));
    // The version text written on its own is the bare version followed by CRLF.
    EXPECT_EQ(WriteChannelVersionText(list.version), "2008120801\r\n");
}

TEST(ChannelTable, RefusesWhatThePlayerCouldNotUse) {
    const std::string head = "version\t1\nnullchatroom\t/help.html\n";
    const std::string good = "channel\tA\ta1\ta.jpg\tp1\t/l.html\t/c.html\n";
    const struct {
        std::string table;
        const char* error;
    } cases[] = {
        {"nullchatroom\t/h.html\n" + good, "no version line"},
        {"version\t1\n" + good, "no nullchatroom line"},
        {head, "holds no channel"},
        {head + "version\t2\n" + good, "line 3: a second version line"},
        {"version\t1--2\nnullchatroom\t\n" + good, "line 1: unsuitable version"},
        {"version\t1 2\nnullchatroom\t\n" + good, "line 1: unsuitable version"},
        {"version\t\xE4\xB8\x80\nnullchatroom\t\n" + good, "line 1: unsuitable version"},
        {"version\t1\nnullchatroom\tftp://x/\n" + good, "line 2: the default chat room"},
        {head + "chanel\tA\ta1\ta.jpg\tp1\t/l.html\t/c.html\n", "line 3: unknown kind"},
        {head + "channel\tA\ta1\ta.jpg\tp1\t/l.html\n", "line 3: expected 7"},
        {head + "channel\t\ta1\ta.jpg\tp1\t/l.html\t\n", "line 3: the name"},
        {head + "channel\tA\xE6\x96\ta1\ta.jpg\tp1\t/l.html\t\n", "line 3: the name"},
        {head + "channel\tA\x01\ta1\ta.jpg\tp1\t/l.html\t\n", "line 3: the name"},
        {head + "channel\tA\xFF\ta1\ta.jpg\tp1\t/l.html\t\n", "line 3: the name"},
        {head + "channel\tA\t\ta.jpg\tp1\t/l.html\t\n", "line 3: id and playid"},
        {head + "channel\tA\ta1\ta.jpg\t\t/l.html\t\n", "line 3: id and playid"},
        {head + "channel\tA\ta1\ta.jpg\tp\xC3\xA9\t/l.html\t\n", "line 3: id and playid"},
        {head + "channel\tA\ta1\t\tp1\t/l.html\t\n", "line 3: unsuitable picture file name"},
        {head + "channel\tA\ta1\tb c.jpg\tp1\t/l.html\t\n", "line 3: unsuitable picture file name"},
        {head + "channel\tA\ta1\tChannel.Data\tp1\t/l.html\t\n", "line 3: unsuitable picture file name"},
        {head + "channel\tA\ta1\ta.jpg?x=/b.jpg\tp1\t/l.html\t\n", "line 3: a picture's query"},
        {head + "channel\tA\ta1\ta.jpg?x?y\tp1\t/l.html\t\n", "line 3: a picture's query"},
        {head + "channel\tA\ta1\ta.jpg\tp1\t\t\n", "line 3: listurl"},
        {head + "channel\tA\ta1\ta.jpg\tp1\t/../x.html\t\n", "line 3: listurl"},
        {head + "channel\tA\ta1\ta.jpg\tp1\tjavascript:x\t\n", "line 3: listurl"},
        {head + "channel\tA\ta1\ta.jpg\tp1\t/l.html\t/a b.html\n", "line 3: chatroomurl"},
        {head + good + "channel\tB\ta1\tb.jpg\tp2\t/l.html\t\n", "line 4: another channel already has the id a1"},
        {head + good + "channel\tB\tb1\tother/A.JPG\tp2\t/l.html\t\n", "line 4: two pictures share the name"},
    };
    // Each fragment only has to occur somewhere in the message. The rules shown cover a single
    // version line, UTF-8 names without control bytes, ASCII ids, a single query per picture,
    // plain list paths and unique ids.
    for (const auto& c : cases) {
        DemoChannelList list;
        std::string error;
        EXPECT_FALSE(ReadChannelList(c.table, list, error)) << c.table;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.table << "\n -> " << error;
        // A refused table leaves no channels behind, even when the lines before the bad one were
        // valid.
        EXPECT_TRUE(list.channels.empty());
    }
    // One picture may serve two channels.
    DemoChannelList list;
    std::string error;
    // The same picture may serve two channels, even with a different query. By contrast,
    // other/A.JPG beside a.jpg is refused, so the name clash ignores both folder and case.
    EXPECT_TRUE(ReadChannelList(head + good + "channel\tB\tb1\ta.jpg?v=3\tp2\t/l.html\t\n", list, error)) << error;
}

TEST(ChannelTable, PictureNamesAsThePlayerCachesThem) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://host/p/a.jpg?x=1", "a.jpg"},
        {"http://host/p/a.jpg", "a.jpg"},
        {"a.jpg?x", "a.jpg"},
        {"a.jpg", "a.jpg"},
        {"http://host/p/", ""},
        {"http://host/a?b/c.jpg", "c.jpg"},
        {"http://host/p/a?b?c", "a?b"},
    };
    // The cache name is taken after the last '/' and then cut at its last '?'. So "a?b/c.jpg"
    // gives c.jpg, "a?b?c" gives "a?b", and a trailing slash gives an empty name.
    for (const auto& c : cases) EXPECT_EQ(ChannelPictureFileName(c.url), c.name) << c.url;
}

TEST(ChannelTable, WellFormedUtf8) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"VEXA \xE6\x96\xB0\xE9\x97\xBB", true}, {"\xF0\x9F\x93\xBA", true},  {"", true},
        {"\xC0\xAF", false},                     {"\xE0\x80\xAF", false},     {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},             {"\xE6\x96", false},         {"\x80", false},
    };
    // The refused cases are two overlong encodings, an encoded surrogate, a value above the
    // Unicode range, a cut-off sequence and a stray continuation byte. The empty string is
    // accepted.
    for (const auto& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.text), c.ok) << c.text;
}

TEST(ZipWriter, ArchivesReadBackWithTheProgramsReader) {
    std::vector<unsigned char> large;
    // 200000 bytes that repeat "channel " compress well. This is why the archive must come out
    // under a tenth of their size.
    for (int i = 0; i < 200000; ++i) large.push_back(static_cast<unsigned char>("channel "[i % 8]));
    std::vector<unsigned char> binary;
    // A less regular byte pattern, so deflate also handles data that is not text.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<unsigned char>((i * 7919) >> 3));
    const std::vector<ZipSourceEntry> entries = {
        {"channel.xml", large}, {"empty.txt", {}}, {"pic/a.bin", binary}};
    std::vector<unsigned char> archive;
    ASSERT_TRUE(WriteZipArchive(entries, ZipStamp{2008, 12, 8, 14, 13, 24}, archive));
    EXPECT_LT(archive.size(), large.size() / 10) << "entries are deflated";

    std::vector<unsigned char> again;
    // Writing twice with the same entries and stamp must give identical bytes, so nothing else may
    // leak into the output.
    ASSERT_TRUE(WriteZipArchive(entries, ZipStamp{2008, 12, 8, 14, 13, 24}, again));
    EXPECT_EQ(again, archive) << "the same entries and stamp give the same bytes";

    CZipReader reader;
    ASSERT_TRUE(reader.Open(archive));
    for (const ZipSourceEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        // The lookup makes the entry current, and ReadCurrent then returns its bytes.
        ASSERT_TRUE(reader.FindEntryNoCase(entry.name));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(reader.ReadCurrent(bytes));
        EXPECT_EQ(bytes, entry.bytes);
    }
    std::vector<std::string> names;
    // The callback runs once per entry in archive order. Returning false lets the walk go on, so
    // all three names are collected, and none of them is flagged UTF-8.
    reader.FindEntry([&names](const ZipEntryName& name) {
        names.push_back(name.bytes);
        EXPECT_FALSE(name.utf8);
        return false;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"channel.xml", "empty.txt", "pic/a.bin"}));
}

TEST(ZipWriter, RefusesWhatAnArchiveCannotHold) {
    // The cases are an empty name, a duplicate name, a year before 1980, a year after the ZIP date
    // field's last year, month 13, hour 24, and an entry one byte over kMaxZipSourceEntry.
    const struct {
        std::vector<ZipSourceEntry> entries;
        ZipStamp stamp;
    } cases[] = {
        {{{"", {1}}}, ZipStamp{}},
        {{{"a", {1}}, {"a", {2}}}, ZipStamp{}},
        {{{"a", {1}}}, ZipStamp{1979, 12, 31}},
        {{{"a", {1}}}, ZipStamp{2108, 1, 1}},
        {{{"a", {1}}}, ZipStamp{2008, 13, 1}},
        {{{"a", {1}}}, ZipStamp{2008, 1, 1, 24}},
        {{{"a", std::vector<unsigned char>(kMaxZipSourceEntry + 1)}}, ZipStamp{}},
    };
    for (const auto& c : cases) {
        // The output starts out non-empty, to show that a refusal clears it instead of leaving old
        // bytes behind.
        std::vector<unsigned char> archive = {1, 2, 3};
        EXPECT_FALSE(WriteZipArchive(c.entries, c.stamp, archive)) << c.entries[0].name << " " << c.stamp.year;
        EXPECT_TRUE(archive.empty());
    }
}

}  // namespace
}  // namespace vexa
