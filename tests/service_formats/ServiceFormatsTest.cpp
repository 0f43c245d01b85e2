// The update service's rules: version comments, version ranges, the
// manifest comparison, the checks on server-given paths and picture names.
#include "fuzz/FuzzCheck.h"
#include "service/ServiceRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

TEST(ServiceUrl, JoinsAddressAndPath) {
    EXPECT_EQ(MakeUrl("content.example", "/vexabox/update.xml"), "http://content.example/vexabox/update.xml");
    EXPECT_EQ(MakeUrl("10.0.0.1:8080", "/x"), "http://10.0.0.1:8080/x");
}

TEST(CommentVersion, TextBetweenFirstMarkers) {
    const struct {
        std::string text;
        bool found;
        std::string version;
    } cases[] = {
        {"", false, ""},
        {"<update/>", false, ""},
        {"<?xml version=\"1.0\"?>\n<!--2.1.0.5-->\n<update/>", true, "2.1.0.5"},
        {"<!-- 2.1 -->", true, " 2.1 "},             // nothing trimmed
        {"<!---->", true, ""},                      // empty comment: no version
        {"<!-->", true, ""},                        // end marker overlapping the start
        {"<!--open only", false, ""},
        {"--> before <!--", false, ""},             // end marker must follow the start
        {"<!--first--><!--second-->", true, "first"},
    };
    for (const auto& c : cases) {
        std::string version = "stale";
        EXPECT_EQ(GetCommentVersion(c.text, version), c.found) << c.text;
        EXPECT_EQ(version, c.version) << c.text;
    }
}

TEST(CommentVersion, OnlyTheFirst300BytesOfAFileCount) {
    const std::string pad(290, ' ');
    const struct {
        std::string content;
        bool found;
        std::string version;
    } cases[] = {
        {"<!--1.0.0.1-->" + std::string(1000, 'x'), true, "1.0.0.1"},
        {std::string(286, ' ') + "<!--1.0.0.1-->", true, "1.0.0.1"},  // ends on byte 300
        {pad + "<!--1.0.0.1-->", false, ""},                         // ends past byte 300
        {std::string(300, ' ') + "<!--1.0.0.1-->", false, ""},
    };
    for (const auto& c : cases) {
        std::string version;
        EXPECT_EQ(GetFileCommentVersion(c.content, version), c.found) << c.content.size();
        EXPECT_EQ(version, c.version);
    }
}

TEST(VersionCompare, FirstSevenBytesOrdinal) {
    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"1.0.0.1", "1.0.0.1", 0},  {"1.0.0.1", "1.0.0.2", -1}, {"1.0.1.0", "1.0.0.9", 1},
        {"1.0.0.1abc", "1.0.0.1", 0}, {"1.0.0.1", "1.0.0.1-rc", 0},  // only 7 bytes count
        {"", "1.0.0.1", -1},        {"1.0", "1.0.0.1", -1},         {"\xe4", "z", 1},  // bytes are unsigned
    };
    for (const auto& c : cases) {
        const int r = CompareVersions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(VersionMarkers, RestOfBlockAfterEachMarker) {
    std::string low, high;
    ScanVersionMarkers("VL:1.0.0.3\r\nVH:1.0.0.8\r\n", low, high);
    EXPECT_EQ(low, "1.0.0.3\r\nVH:1.0.0.8\r\n");
    EXPECT_EQ(high, "1.0.0.8\r\n");

    // A later block without markers keeps them; a block with one replaces it.
    ScanVersionMarkers("other text", low, high);
    EXPECT_EQ(high, "1.0.0.8\r\n");
    ScanVersionMarkers("VH:2.0.0.0", low, high);
    EXPECT_EQ(low, "1.0.0.3\r\nVH:1.0.0.8\r\n");
    EXPECT_EQ(high, "2.0.0.0");
}

TEST(VersionMarkers, DecisionOfTheVersionCheck) {
    using O = VersionCheckOutcome;
    const std::string file = "VL:1.0.0.3\nVH:1.0.0.8\n";
    const struct {
        std::string versionFile;
        std::string local;
        O outcome;
    } cases[] = {
        {"VL:1.0.0.3\n", "1.0.0.5", O::NothingRequested},  // "VH:" missing
        {"VH:1.0.0.8\n", "1.0.0.5", O::NothingRequested},
        {"no markers", "", O::NothingRequested},
        {"VL:", "1.0.0.5", O::NothingRequested},           // marker with nothing after it
        {file, "1.0.0.3", O::Ask},                          // equal to low
        {file, "1.0.0.8", O::Ask},                          // equal to high
        {file, "1.0.0.5", O::Ask},
        {file, "1.0.0.8-patch", O::Ask},                    // 7 characters compared
        {file, "1.0.0.2", O::UpdateWithoutAsking},
        {file, "1.0.0.9", O::UpdateWithoutAsking},
        {file, "", O::UpdateWithoutAsking},                 // no local manifest
    };
    for (const auto& c : cases) {
        std::string low, high;
        ScanVersionMarkers(c.versionFile, low, high);
        EXPECT_EQ(DecideVersionCheck(c.local, low, high), c.outcome) << c.versionFile << " / " << c.local;
    }
}

UpdateItem Item(const std::string& id, const std::string& name, const std::string& vn) {
    UpdateItem item;
    item.id = id;
    item.name = name;
    item.vn = vn;
    return item;
}

TEST(ManifestComparison, MarksItemsNeedingUpdate) {
    const std::vector<UpdateItem> oldItems = {
        Item("1", "a.exe", "1.0.0.1"), Item("2", "b.dll", ""),        Item("3", "c.dat", "1.0.0.5"),
        Item("3", "c.dat", "0.0.0.1"),  // same key again: never compared
        Item("4", "d.dat", "1.0.0.1x"), Item("12", "x", "1.0.0.1"),
    };
    const struct {
        UpdateItem item;
        bool needsUpdate;
    } cases[] = {
        {Item("1", "a.exe", "1.0.0.1"), false},  // equal versions
        {Item("1", "a.exe", "1.0.0.2"), true},   // old below new
        {Item("1", "a.exe", "1.0.0.0"), false},  // old above new
        {Item("1", "a.exe", ""), true},          // new vn missing
        {Item("2", "b.dll", "1.0.0.1"), true},   // old vn missing
        {Item("9", "a.exe", "1.0.0.1"), true},   // no old item with the key
        {Item("1", "A.exe", "1.0.0.1"), true},   // names match exactly
        {Item("3", "c.dat", "1.0.0.5"), false},  // first old item of the key wins
        {Item("4", "d.dat", "1.0.0.1y"), false},  // only 7 bytes compared
        {Item("1", "2x", "1.0.0.1"), true},      // id and name are not one joined text
    };
    for (const auto& c : cases) {
        std::vector<UpdateItem> newItems = {c.item};
        EXPECT_EQ(MarkItemsNeedingUpdate(oldItems, newItems), c.needsUpdate) << c.item.id << c.item.name;
        EXPECT_EQ(newItems[0].needsUpdate, c.needsUpdate) << c.item.id << c.item.name;
    }
}

TEST(ManifestComparison, AnyMarkedItemMakesTheResult) {
    const std::vector<UpdateItem> oldItems = {Item("1", "a", "1.0.0.1"), Item("2", "b", "1.0.0.1")};
    std::vector<UpdateItem> newItems = {Item("1", "a", "1.0.0.1"), Item("2", "b", "1.0.0.2")};
    newItems[0].needsUpdate = true;  // recomputed, not kept
    EXPECT_TRUE(MarkItemsNeedingUpdate(oldItems, newItems));
    EXPECT_FALSE(newItems[0].needsUpdate);
    EXPECT_TRUE(newItems[1].needsUpdate);

    std::vector<UpdateItem> same = {Item("1", "a", "1.0.0.1")};
    EXPECT_FALSE(MarkItemsNeedingUpdate(oldItems, same));
    std::vector<UpdateItem> none;
    EXPECT_FALSE(MarkItemsNeedingUpdate(oldItems, none));
    // Without an old manifest every item is new.
    std::vector<UpdateItem> fresh = {Item("1", "a", "1.0.0.1")};
    EXPECT_TRUE(MarkItemsNeedingUpdate({}, fresh));
}

TEST(ItemPaths, OnlyPlacesInsideTheProgramFolder) {
    const struct {
        std::string savepath, name, id;
        bool safe;
    } cases[] = {
        {"", "vexabox.exe", "", true},
        {"", "vexabox.exe", "_2", true},
        {"data\\", "skin.zss", "1", true},
        {"tv\\data\\", "player.dll", "", true},
        {"tv/data\\", "player.dll", "", true},     // "/" is a separator like "\"
        {"data", "skin.zss", "", false},           // not ending in a backslash
        {"data/", "skin.zss", "", false},
        {"", "", "1", false},                      // empty name
        {"..\\", "evil.exe", "", false},
        {"data\\..\\..\\", "evil.exe", "", false},
        {"data\\.\\", "a.dll", "", false},
        {"data\\\\", "a.dll", "", false},          // empty part
        {"\\", "a.dll", "", false},
        {"\\windows\\", "a.dll", "", false},
        {"/etc/", "a.dll", "", false},
        {"\\\\server\\share\\", "a.dll", "", false},
        {"C:\\", "a.dll", "", false},
        {"C:", "a.dll", "", false},
        {"c:data\\", "a.dll", "", false},
        {"", "C:a.dll", "", false},
        {"", "..", "", false},
        {"", ".", "", false},
        {"", "a.dll.", "", false},                 // Windows would drop the dot
        {"", "a.dll ", "", false},
        {"", "sub\\a.dll", "", false},
        {"", "sub/a.dll", "", false},
        {"", "a.dll", "\\..\\..\\b", false},       // the staging name is name + id
        {"", "a.dll", "/b", false},
        {"", "CO", "N", false},                    // staging name "CON"
        {"", "CON", "", false},
        {"", "nul.txt", "", false},
        {"", "Aux", "", false},
        {"", "prn .log", "", false},
        {"", "com1", "", false},
        {"", "LPT9.dat", "", false},
        {"", "conin$", "", false},
        {"", "CONIN$", "", false},
        {"", "CONOUT$", "", false},
        {"", "conout$", "", false},
        {"", "CoNiN$.dll", "", false},
        {"", "conout$.txt", "", false},
        {"", "CONOUT$ .log", "", false},
        {"", "CONIN", "$", false},                 // staging name "CONIN$"
        {"conout$\\", "a.dll", "", false},
        {"data\\CoNiN$.x\\", "a.dll", "", false},
        {"", "conout$x.dll", "", true},
        {"", "xconin$", "", true},
        {"nul\\", "a.dll", "", false},
        {"data\\com3.x\\", "a.dll", "", false},
        {"", "com10", "", true},
        {"", "console.exe", "", true},
        {"", "lpt.exe", "", true},
        {"", "a<b", "", false},
        {"", "a>b", "", false},
        {"", "a\"b", "", false},
        {"", "a|b", "", false},
        {"", "a?b", "", false},
        {"", "a*b", "", false},
        {"", std::string("a\tb"), "", false},
        {"da\x01ta\\", "a.dll", "", false},
        {"\xe6\x95\xb0\xe6\x8d\xae\\", "\xe6\x96\x87.exe", "", true},  // UTF-8 names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeItemPath(c.savepath, c.name, c.id), c.safe)
            << "savepath '" << c.savepath << "' name '" << c.name << "' id '" << c.id << "'";
    }
}

TEST(TileImages, FileNameFromUrl) {
    const struct {
        std::string url, name;
    } cases[] = {
        {"http://img.example/tiles/news.png", "news.png"},
        {"http://img.example/tiles/news.png?v=3", "news.png"},
        {"http://img.example/a/b.jpg?x=1?y=2", "b.jpg"},
        {"news.png?v=3", "news.png"},
        {"news.png", "news.png"},
        {"http://img.example/dir/", ""},
        {"http://img.example/get?f=a/b.png", "b.png"},  // the last "/" wins even inside the query
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageFileName(c.url), c.name) << c.url;
    // What a picture name may hold is checked before it becomes a path.
    EXPECT_FALSE(IsSafeFileName(ImageFileName("http://img.example/..")));
    EXPECT_FALSE(IsSafeFileName(ImageFileName("http://img.example/a\\..\\..\\x.exe")));
    EXPECT_TRUE(IsSafeFileName(ImageFileName("http://img.example/news.png?v=1")));
}

// Inputs the fuzz targets found faults with, through the same checks.
TEST(FuzzRegressions, ServiceRulesAndClickRequest) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckServiceRules, "service_rules"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckClickRequest, "click_request"), "");
    // The XML inputs go through the gate and every reader.
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckXmlGate, "xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckXmlReaders, "xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckXmlGate, "xml_gate"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckXmlReaders, "xml_readers"), "");
}

}  // namespace
}  // namespace vexa
