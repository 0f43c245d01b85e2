// The live server's channel list and the path of a channel's stream.
#include "fuzz/FuzzCheck.h"
#include "tools/components/LiveChannels.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::component {
namespace {

struct ListCase {
    const char* name;
    std::string text;
    bool ok;
    ChannelListError error;
    size_t channels;
};

const std::string kBom = "\xEF\xBB\xBF";

TEST(LiveChannelList, ReadsOneChannelPerLineAndRefusesWhatIsNotAList) {
    const ListCase cases[] = {
        {"empty", "", true, ChannelListError::None, 0},
        {"comments and blanks", "# title\n\n  \t \r\n# another\n", true, ChannelListError::None, 0},
        {"tabs, LF", "a\tlive\t1\nb\toffair\t2\n", true, ChannelListError::None, 2},
        {"spaces, CR LF, no last line end", "a  live 1\r\nb offair    2", true, ChannelListError::None, 2},
        {"byte order mark", kBom + "a\tlive\t1\n", true, ChannelListError::None, 1},
        {"UTF-8 id", "\xE6\x96\xB0\xE9\x97\xBB live 3\n", true, ChannelListError::None, 1},
        {"two fields", "a live\n", false, ChannelListError::BadLine, 0},
        {"four fields", "a live 1 extra\n", false, ChannelListError::BadLine, 0},
        {"an error page", "<html><body>Not Found</body></html>\n", false, ChannelListError::BadLine, 0},
        {"number with a sign", "a live -1\n", false, ChannelListError::BadNumber, 0},
        {"number too long", "a live 1234567890\n", false, ChannelListError::BadNumber, 0},
        {"number not digits", "a live 1x\n", false, ChannelListError::BadNumber, 0},
        {"id twice, case aside", "Cam live 1\ncam offair 2\n", false, ChannelListError::DuplicateId, 0},
        {"NUL", std::string("a live 1\n\0", 10), false, ChannelListError::BinaryText, 0},
        {"bare CR inside", "a live\r1\n", false, ChannelListError::BinaryText, 0},
        {"id at its cap", std::string(kMaxPlayIdBytes, 'i') + " live 1\n", true, ChannelListError::None, 1},
        {"id over its cap", std::string(kMaxPlayIdBytes + 1, 'i') + " live 1\n", false, ChannelListError::BadLine, 0},
        {"state over its cap", "a " + std::string(kMaxStateBytes + 1, 's') + " 1\n", false, ChannelListError::BadLine,
         0},
        {"over the size cap", std::string(kMaxChannelListBytes + 1, '#'), false, ChannelListError::TooLarge, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLiveChannelList list;
        // Whatever the list held before is replaced.
        ASSERT_TRUE(list.Parse("old live 1\n"));
        EXPECT_EQ(list.Parse(c.text), c.ok);
        EXPECT_EQ(list.Error(), c.error);
        EXPECT_EQ(list.Channels().size(), c.channels);
        EXPECT_EQ(list.Find("old"), nullptr);
    }
}

TEST(LiveChannelList, CountsAtMostItsCapOfChannels) {
    std::string text;
    for (size_t i = 0; i < kMaxListedChannels; ++i) text += "c" + std::to_string(i) + " live " + std::to_string(i) + "\n";
    CLiveChannelList list;
    ASSERT_TRUE(list.Parse(text));
    EXPECT_EQ(list.Channels().size(), kMaxListedChannels);
    EXPECT_FALSE(list.Parse(text + "one-more live 1\n"));
    EXPECT_EQ(list.Error(), ChannelListError::TooMany);
}

TEST(LiveChannelList, FindsChannelsWithoutRegardToAsciiCase) {
    CLiveChannelList list;
    ASSERT_TRUE(list.Parse("News live 101\nweather OFFAIR 106\nabroad area 107\n"));
    ASSERT_NE(list.Find("NEWS"), nullptr);
    EXPECT_EQ(list.Find("news")->state, "live");
    EXPECT_EQ(list.Find("news")->number, 101);
    EXPECT_EQ(list.Find("news "), nullptr);
    EXPECT_EQ(list.Find("sport"), nullptr);
    EXPECT_TRUE(list.IsOnAir("news"));
    EXPECT_FALSE(list.IsOnAir("Weather"));
    EXPECT_TRUE(list.IsOnAir("abroad"));
    EXPECT_FALSE(list.IsOnAir("sport"));
    EXPECT_FALSE(list.IsOnAir(""));
}

TEST(LiveStreamPath, KeepsEveryIdInsideItsFolder) {
    const struct {
        std::string id;
        std::string path;
    } cases[] = {
        {"vexa-news", "/vexalive/vexa-news.mjpg"},
        {"vexa-sports@640x480", "/vexalive/vexa-sports@640x480.mjpg"},
        {"A_b.c~9", "/vexalive/A_b.c~9.mjpg"},
        {"..", "/vexalive/...mjpg"},
        {"../../vexabox/update.xml", "/vexalive/..%2F..%2Fvexabox%2Fupdate.xml.mjpg"},
        {"a b?c#d%e", "/vexalive/a%20b%3Fc%23d%25e.mjpg"},
        {"..\\x:y", "/vexalive/..%5Cx%3Ay.mjpg"},
        {"\xE6\x96\xB0", "/vexalive/%E6%96%B0.mjpg"},
        {"", ""},
        {std::string(kMaxPlayIdBytes + 1, 'a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LiveStreamPath(c.id), c.path);
    }
}

TEST(LiveChannelList, TheFuzzTargetsRegressionInputsPass) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckLiveChannels, "live_channels"), "");
}

}  // namespace
}  // namespace vexa::component
