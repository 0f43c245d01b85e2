// The live channels: the channel list's rules, a clip split into its frames
// and put back together as the server streams it, and which request path
// names what in the live folder, however a Windows file system would spell
// it.
#include "tools/demo_feeds/LiveChannels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

TEST(LiveChannelList, ReadsChannelsInOrder) {
    const std::string text =
        "\xEF\xBB\xBF# VEXA live channels: play id, state, channel number\n"
        "vexa-news\tlive\t101\r\n"
        "\n"
        "# the next one is off the air\n"
        "vexa-weather-offair\toffair\t106\n"
        "vexa-world-area\tarea\t107\n"
        "vexa-sports@640x480\tlive\t999999";
    std::vector<LiveChannel> channels;
    std::string error;
    ASSERT_TRUE(ReadLiveChannelList(text, channels, error)) << error;
    ASSERT_EQ(channels.size(), 4u);
    const struct {
        const char* playId;
        LiveState state;
        unsigned long number;
    } expected[] = {
        {"vexa-news", LiveState::Live, 101},
        {"vexa-weather-offair", LiveState::OffAir, 106},
        {"vexa-world-area", LiveState::Area, 107},
        {"vexa-sports@640x480", LiveState::Live, 999999},
    };
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(channels[i].playId, expected[i].playId);
        EXPECT_EQ(channels[i].state, expected[i].state);
        EXPECT_EQ(channels[i].number, expected[i].number);
    }

    ASSERT_TRUE(ReadLiveChannelList("# nothing but a comment\n", channels, error)) << error;
    EXPECT_TRUE(channels.empty());
}

TEST(LiveChannelList, RefusesWhatTheServerCouldNotPlace) {
    std::string many;
    for (size_t i = 1; i <= kMaxLiveChannels + 1; ++i)
        many += "c" + std::to_string(i) + "\tlive\t" + std::to_string(i) + "\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"a\tlive\n", "line 1: play id, state and number"},
        {"# one\na\tlive\t1\t\n", "line 2: play id, state and number"},
        {"a live 1\n", "line 1: play id, state and number"},
        {"a\tLive\t1\n", "line 1: the state"},
        {"a\t\t1\n", "line 1: the state"},
        {"a\tlive\t0\n", "line 1: the number"},
        {"a\tlive\t1000000\n", "line 1: the number"},
        {"a\tlive\t+1\n", "line 1: the number"},
        {"a\tlive\t1 \n", "line 1: the number"},
        {"a\tlive\t\n", "line 1: the number"},
        {"\tlive\t1\n", "line 1: unsuitable play id"},
        {"a b\tlive\t1\n", "unsuitable play id"},
        {"a/b\tlive\t1\n", "unsuitable play id"},
        {"..\\b\tlive\t1\n", "unsuitable play id"},
        {".hidden\tlive\t1\n", "unsuitable play id"},
        {"con\tlive\t1\n", "unsuitable play id"},
        {"LPT1\tlive\t1\n", "unsuitable play id"},
        {"a:b\tlive\t1\n", "unsuitable play id"},
        {"\xE6\x96\xB0\tlive\t1\n", "unsuitable play id"},
        {std::string(kMaxLivePlayId + 1, 'a') + "\tlive\t1\n", "unsuitable play id"},
        {"a\tlive\t1\nb\tarea\t2\na\toffair\t3\n", "line 3: play id or number listed twice"},
        {"a\tlive\t1\nb\tarea\t1\n", "line 2: play id or number listed twice"},
        {many, "more than"},
        {"# " + std::string(kMaxLiveList, 'x') + "\n", "over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::vector<LiveChannel> channels(1);
        std::string error;
        EXPECT_FALSE(ReadLiveChannelList(c.text, channels, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(channels.empty()) << "nothing of a malformed list is kept";
    }
    std::vector<LiveChannel> channels;
    std::string error;
    EXPECT_TRUE(ReadLiveChannelList(std::string(kMaxLivePlayId, 'a') + "\tlive\t1\n", channels, error)) << error;
}

std::string Jpeg(char fill, size_t size) {
    std::string jpeg = "\xFF\xD8\xFF\xE0";
    jpeg.append(size, fill);
    return jpeg + "\xFF\xD9";
}

TEST(LiveClip, SplitsIntoFramesAndStreamsAsItWasWritten) {
    // A JPEG's bytes may hold anything, the boundary's text included.
    const std::vector<std::string> frames = {Jpeg('a', 10), Jpeg('b', 3000) + "\r\n--vexaframe\r\n", Jpeg('\n', 1)};
    std::string clip;
    for (const std::string& frame : frames) clip += LiveFramePart(frame);
    clip += LiveClosingDelimiter();
    const std::string head = "--vexaframe\r\nContent-Type: image/jpeg\r\nContent-Length: 16\r\n\r\n";
    const std::string tail = "\xFF\xD9\r\n--vexaframe--\r\n";
    EXPECT_EQ(clip.substr(0, head.size()), head);
    EXPECT_EQ(clip.substr(clip.size() - tail.size()), tail);

    std::vector<std::string> split;
    std::string error;
    ASSERT_TRUE(SplitLiveClip(clip, split, error)) << error;
    EXPECT_EQ(split, frames);

    const struct {
        std::string clip;
        const char* error;
    } refused[] = {
        {clip.substr(0, clip.size() - LiveClosingDelimiter().size()), "does not split"},  // never closed
        {LiveClosingDelimiter(), "no frame"},
        {"--vexaframe\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi\r\n--vexaframe--\r\n",
         "does not split"},
        {"--other\r\nContent-Type: image/jpeg\r\n\r\n" + Jpeg('d', 4) + "\r\n--other--\r\n", "does not split"},
        {LiveFramePart(Jpeg('c', kMaxLiveFrame)) + LiveClosingDelimiter(), "does not split"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.clip.substr(0, 40));
        split.assign(1, "x");
        EXPECT_FALSE(SplitLiveClip(c.clip, split, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(split.empty());
    }
}

TEST(LivePaths, EverySpellingOfTheFolderIsPlaced) {
    const struct {
        const char* path;
        LivePath kind;
        const char* playId;
    } cases[] = {
        {"/vexalive/vexa-news.mjpg", LivePath::Clip, "vexa-news"},
        {"/vexalive/vexa-sports@640x480.mjpg", LivePath::Clip, "vexa-sports@640x480"},
        {"//vexalive//vexa-world-area.mjpg", LivePath::Clip, "vexa-world-area"},
        {"/VexaLive/vexa-world-area.mjpg", LivePath::Clip, "vexa-world-area"},
        {"/vexalive./vexa-world-area.mjpg. ", LivePath::Clip, "vexa-world-area"},
        {"/./vexalive/./vexa-world-area.mjpg", LivePath::Clip, "vexa-world-area"},
        {"/pages/../vexalive/vexa-world-area.mjpg", LivePath::Clip, "vexa-world-area"},
        {"\\vexalive\\vexa-world-area.mjpg", LivePath::Clip, "vexa-world-area"},
        {"/vexalive/channels.txt", LivePath::List, ""},
        {"/VEXALIVE/Channels.TXT", LivePath::List, ""},
        {"/vexalive/vexa-news.MJPG", LivePath::Unknown, ""},
        {"/vexalive/vexa-news", LivePath::Unknown, ""},
        {"/vexalive/.mjpg", LivePath::Unknown, ""},
        {"/vexalive/con.mjpg", LivePath::Unknown, ""},
        {"/vexalive/VEXA-W~1.MJP", LivePath::Unknown, ""},
        {"/vexalive/", LivePath::Unknown, ""},
        {"/vexalive", LivePath::Unknown, ""},
        {"/vexalive/sub/vexa-news.mjpg", LivePath::Unknown, ""},
        {"/vexalive/.../vexa-world-area.mjpg", LivePath::Unknown, ""},
        {"/pages/.. /vexalive/vexa-world-area.mjpg", LivePath::Unknown, ""},
        {"/../vexalive/vexa-world-area.mjpg", LivePath::Unknown, ""},
        {"/vexalive/../pages/news.html", LivePath::Outside, ""},
        {"/pages/vexalive/vexa-news.mjpg", LivePath::Outside, ""},
        {"/vexalive2/vexa-news.mjpg", LivePath::Outside, ""},
        {"/", LivePath::Outside, ""},
        {"", LivePath::Outside, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string playId = "stale";
        EXPECT_EQ(ClassifyLivePath(c.path, playId), c.kind);
        EXPECT_EQ(playId, c.playId);
    }
}

}  // namespace
}  // namespace vexa
