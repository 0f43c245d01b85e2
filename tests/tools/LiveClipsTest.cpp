// The live clips and the live channel list in both of the build's server
// trees: the list names the channels of the channel package in its order
// with the states the play ids give and numbers from 101; every channel
// that can be played (and the one refused in the region) has a clip that
// splits into 75 baseline JPEG frames at the channel's video size, each
// unlike the one before it, the loop's last frame unlike its first.
#include "framework/FileBytes.h"
#include "framework/Text.h"
#include "tests/support/Processes.h"
#include "tests/tools/ChannelPackage.h"
#include "tools/components/ChannelId.h"
#include "tools/components/MjpegStream.h"
#include "tools/demo_feeds/ChannelList.h"
#include "tools/demo_feeds/LiveChannels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

constexpr size_t kClipFrames = 75;

// The size a baseline JPEG's SOF0 segment gives; false when the picture
// has no SOF0 before its scan (a progressive or otherwise other frame).
bool BaselineJpegSize(const std::vector<unsigned char>& jpeg, int& width, int& height) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return false;
        const unsigned char marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const size_t length = (static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) return false;
        if (marker == 0xC0) {
            if (length < 8) return false;
            height = (jpeg[at + 5] << 8) | jpeg[at + 6];
            width = (jpeg[at + 7] << 8) | jpeg[at + 8];
            return true;
        }
        // Any other start of frame, or the scan before a frame header.
        if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
            marker == 0xDA) {
            return false;
        }
        at += 2 + length;
    }
    return false;
}

class CPartList : public component::CMultipartSplitter::Sink {
public:
    bool OnPart(component::MultipartPart& part) override {
        parts.push_back(std::move(part));
        return true;
    }
    std::vector<component::MultipartPart> parts;
};

const char* StateText(const component::ChannelTraits& traits) {
    if (traits.offAir) return "offair";
    if (traits.regionLocked) return "area";
    return "live";
}

TEST(LiveClips, BothTreesListTheChannelsAndCarryTheirClips) {
    for (const wchar_t* name : {L"server\\", L"server-demo\\"}) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::wstring tree = BuildPath(name);
        PublishedChannels published;
        ASSERT_NO_FATAL_FAILURE(ReadPublishedChannels(tree, published));
        ASSERT_EQ(published.channels.size(), 8u);

        std::vector<unsigned char> bytes;
        ASSERT_TRUE(ReadFileBytes(tree + L"vexalive\\channels.txt", bytes, kMaxLiveList));
        const std::string list(bytes.begin(), bytes.end());
        EXPECT_EQ(list.rfind("# VEXA live channels: play id, state, channel number\n", 0), 0u) << "no BOM";
        EXPECT_EQ(list.find('\r'), std::string::npos) << "LF line ends";
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), '\n');
        EXPECT_TRUE(IsWellFormedUtf8(list));
        std::string expected = "# VEXA live channels: play id, state, channel number\n";
        for (size_t i = 0; i < published.channels.size(); ++i) {
            const std::string& playId = published.channels[i].playid;
            expected += playId + "\t" + StateText(component::ReadPlayId(Utf8ToWide(playId))) + "\t" +
                        std::to_string(101 + i) + "\n";
        }
        EXPECT_EQ(list, expected) << "the channel package's play ids, in its order";
        std::vector<LiveChannel> channels;
        std::string error;
        ASSERT_TRUE(ReadLiveChannelList(list, channels, error)) << error;
        ASSERT_EQ(channels.size(), 8u);

        long long total = 0;
        int clips = 0;
        for (const PublishedChannel& channel : published.channels) {
            SCOPED_TRACE(channel.playid);
            const component::ChannelTraits traits = component::ReadPlayId(Utf8ToWide(channel.playid));
            const std::wstring clipFile = tree + L"vexalive\\" + Utf8ToWide(channel.playid) + L".mjpg";
            if (traits.offAir) {
                EXPECT_EQ(FileSize(clipFile), -1) << "a channel off the air has no clip";
                continue;
            }
            ASSERT_TRUE(ReadFileBytes(clipFile, bytes, kMaxLiveClip));
            total += static_cast<long long>(bytes.size());
            ++clips;

            std::string boundary;
            ASSERT_TRUE(component::BoundaryFromContentType(kLiveContentType, boundary));
            CPartList sink;
            component::CMultipartSplitter splitter(boundary, sink);
            splitter.Feed(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            splitter.Finish();
            ASSERT_EQ(splitter.State(), component::MultipartState::Ended)
                << component::MultipartErrorText(splitter.Error());
            ASSERT_EQ(sink.parts.size(), kClipFrames);
            for (size_t i = 0; i < sink.parts.size(); ++i) {
                SCOPED_TRACE(i);
                const component::MultipartPart& part = sink.parts[i];
                EXPECT_EQ(part.contentType, "image/jpeg");
                EXPECT_TRUE(part.hasContentLength);
                int width = 0, height = 0;
                ASSERT_TRUE(BaselineJpegSize(part.body, width, height)) << "a baseline JPEG";
                EXPECT_EQ(width, traits.width);
                EXPECT_EQ(height, traits.height);
                const component::MultipartPart& before = sink.parts[(i + kClipFrames - 1) % kClipFrames];
                EXPECT_NE(part.body, before.body) << "every frame moves on from the one before it";
            }
        }
        EXPECT_EQ(clips, 7) << "six channels on the air and the one refused in the region";
        EXPECT_LT(total, 12LL * 1024 * 1024) << "the clips stay small";
    }
}

}  // namespace
}  // namespace vexa::test
