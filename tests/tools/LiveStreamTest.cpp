// The demo server's live streams, met as the player control meets them
// (WinINet) and over plain sockets: a channel's clip plays in a loop at 25
// frames a second as a multipart/x-mixed-replace stream; channels that do
// not play are refused however the path is spelled; many viewers and
// ordinary requests are served at once; and a viewer keeps the server from
// its idle exit, which still comes once the viewer has gone.
#include "framework/FileBytes.h"
#include "framework/Text.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/tools/DemoServerClient.h"
#include "tools/components/MjpegStream.h"
#include "tools/demo_feeds/LiveChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using Clock = std::chrono::steady_clock;

// The channels of the build's trees that play.
const char* const kPlaying[] = {"vexa-news", "vexa-sports@640x480", "vexa-movies@480x272",
                                "vexa-music", "vexa-kids", "vexa-games@400x300"};

std::string ClipPath(const std::string& playId) { return std::string("/vexalive/") + playId + ".mjpg"; }

// The frames a stream hands over, each checked to be a JPEG part with its
// length, and the time the last one came.
class CFrameLog : public component::CMultipartSplitter::Sink {
public:
    bool OnPart(component::MultipartPart& part) override {
        EXPECT_TRUE(component::IsJpegContentType(part.contentType)) << part.contentType;
        EXPECT_TRUE(part.hasContentLength);
        frames.emplace_back(part.body.begin(), part.body.end());
        last = Clock::now();
        return true;
    }
    std::vector<std::string> frames;
    Clock::time_point last{};
};

// Reads the body of a WinINet request into `splitter` until `enough` holds,
// the stream ends or `deadline` passes.
void ReadStream(HINTERNET request, component::CMultipartSplitter& splitter, Clock::time_point deadline,
                const std::function<bool()>& enough) {
    while (!enough() && Clock::now() < deadline && splitter.State() == component::MultipartState::Running) {
        char buffer[4096];
        DWORD got = 0;
        if (!::InternetReadFile(request, buffer, sizeof(buffer), &got) || got == 0) break;
        splitter.Feed(buffer, got);
    }
}

std::string QueryHeader(HINTERNET request, DWORD what) {
    char text[512] = {};
    DWORD size = sizeof(text) - 1;
    return ::HttpQueryInfoA(request, what, text, &size, nullptr) ? std::string(text, size) : std::string("(none)");
}

class LiveStream : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree = BuildPath(L"server-demo\\");
        ASSERT_NO_FATAL_FAILURE(StartDemoServer(m_tree, kLiveListPath, m_server, m_base, &m_port));
    }

    std::vector<std::string> ClipFrames(const std::string& playId) {
        std::vector<unsigned char> bytes;
        std::vector<std::string> frames;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(m_tree + L"vexalive\\" + Utf8ToWide(playId) + L".mjpg", bytes, kMaxLiveClip));
        EXPECT_TRUE(SplitLiveClip(std::string(bytes.begin(), bytes.end()), frames, error)) << error;
        return frames;
    }

    std::wstring m_tree;
    std::unique_ptr<TestProcess> m_server;
    std::string m_base;
    int m_port = 0;
};

TEST_F(LiveStream, PlaysTheClipInALoopAtItsFrameRate) {
    const std::vector<std::string> clip = ClipFrames("vexa-news");
    ASSERT_EQ(clip.size(), 75u);

    const Clock::time_point start = Clock::now();
    InetHandle session{OpenTestSession()};
    InetHandle request{::InternetOpenUrlA(session.h, (m_base + ClipPath("vexa-news")).c_str(), nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    ASSERT_TRUE(request.h);
    DWORD status = 0;
    DWORD size = sizeof(status);
    ASSERT_TRUE(::HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    ASSERT_EQ(status, 200u);
    std::string boundary;
    ASSERT_TRUE(component::BoundaryFromContentType(QueryHeader(request.h, HTTP_QUERY_CONTENT_TYPE), boundary));
    EXPECT_EQ(boundary, kLiveBoundary);
    EXPECT_EQ(QueryHeader(request.h, HTTP_QUERY_CONTENT_LENGTH), "(none)") << "an endless body has no length";
    EXPECT_EQ(QueryHeader(request.h, HTTP_QUERY_TRANSFER_ENCODING), "chunked");
    EXPECT_EQ(QueryHeader(request.h, HTTP_QUERY_CACHE_CONTROL), "no-cache");

    constexpr size_t kFrames = 30;
    CFrameLog log;
    component::CMultipartSplitter splitter(boundary, log);
    ReadStream(request.h, splitter, start + std::chrono::seconds(30), [&] { return log.frames.size() >= kFrames; });
    ASSERT_GE(log.frames.size(), kFrames) << component::MultipartErrorText(splitter.Error());
    // Frames come at 25 a second: 30 of them take 29 frame times at least
    // after the first; only a lower bound is asserted.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(log.last - start).count(), 900);

    // The stream joins the loop wherever the server's clock stands, then
    // goes on frame by frame, round the end of the loop. A server held up
    // for over a second may go on from the frame due then, once.
    const auto first = std::find(clip.begin(), clip.end(), log.frames[0]);
    ASSERT_NE(first, clip.end()) << "the stream sends the clip's frames";
    size_t at = static_cast<size_t>(first - clip.begin());
    int consecutive = 0;
    for (size_t i = 1; i < log.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const auto found = std::find(clip.begin(), clip.end(), log.frames[i]);
        ASSERT_NE(found, clip.end());
        const size_t next = static_cast<size_t>(found - clip.begin());
        const size_t step = (next + clip.size() - at) % clip.size();
        EXPECT_TRUE(step >= 1 && step <= 26u) << "from frame " << at << " to " << next;
        consecutive += step == 1;
        at = next;
    }
    EXPECT_GE(consecutive, static_cast<int>(log.frames.size()) - 2);
}

// However the path is spelled, a channel refused in the region is refused,
// and nothing else in the live folder but the list is served.
TEST_F(LiveStream, ChannelsThatDoNotPlayAreRefused) {
    std::vector<unsigned char> list;
    ASSERT_TRUE(ReadFileBytes(m_tree + L"vexalive\\channels.txt", list, kMaxLiveList));
    const std::string region = "unavailable in your region";
    const struct {
        const char* method;
        const char* path;
        int status;
        std::string body;
    } cases[] = {
        {"GET", "/vexalive/vexa-world-area.mjpg", 451, region},
        {"HEAD", "/vexalive/vexa-world-area.mjpg", 451, ""},
        {"GET", "//vexalive/vexa-world-area.mjpg", 451, region},
        {"GET", "/VEXALIVE/vexa-world-area.mjpg", 451, region},
        {"GET", "/vexalive./vexa-world-area.mjpg.", 451, region},
        {"GET", "/vexalive/vexa-world-area.mjpg?x=1", 451, region},
        {"GET", "/pages/../vexalive/vexa-world-area.mjpg", 451, region},
        {"GET", "/vexalive/vexa-world-area.MJPG", 404, ""},
        {"GET", "/vexalive/VEXA-W~1.MJP", 404, ""},
        {"GET", "/vexalive/.../vexa-world-area.mjpg", 404, ""},
        {"GET", "/vexalive/vexa-weather-offair.mjpg", 404, ""},
        {"GET", "/vexalive/vexa-nowhere.mjpg", 404, ""},
        {"GET", "/vexalive/", 404, ""},
        {"POST", "/vexalive/vexa-news.mjpg", 404, ""},
        {"GET", "/vexalive/channels.txt", 200, std::string(list.begin(), list.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const RawAnswer answer = RawRequest(m_port, c.method, c.path);
        EXPECT_EQ(answer.status, c.status) << answer.head;
        EXPECT_EQ(answer.body, c.body);
    }
    // As the control asks: through WinINet.
    const Answer refused = Fetch(m_base + ClipPath("vexa-world-area"));
    EXPECT_EQ(refused.status, 451u);
    EXPECT_EQ(refused.body, region);
    const Answer listed = Fetch(m_base + kLiveListPath);
    EXPECT_EQ(listed.status, 200u);
    EXPECT_EQ(listed.contentType, "text/plain; charset=utf-8");
    // A HEAD of a playing channel tells the stream's type and sends no body.
    const RawAnswer head = RawRequest(m_port, "HEAD", ClipPath("vexa-news"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(HeaderOf(head.head, "Content-Type"), kLiveContentType);
}

// Viewers that hold their streams open take threads of the server's pool;
// up to the most streams at once, the pages and the list are still served
// beside them, one viewer more is turned away, and a viewer's place is
// free again once it has gone.
TEST_F(LiveStream, ManyViewersAndOrdinaryRequestsAtOnce) {
    constexpr int kMaxStreams = 16;  // the server's limit
    std::vector<std::unique_ptr<CTestSocket>> viewers;
    auto openStream = [&](const std::string& playId, std::unique_ptr<CTestSocket>& viewer, std::string& head) {
        viewer = std::make_unique<CTestSocket>();
        std::string rest;
        return viewer->Connect(m_port) &&
               viewer->Send("GET " + ClipPath(playId) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") &&
               viewer->ReadHead(head, rest, kReceiveTimeoutMs);
    };
    for (int i = 0; i < kMaxStreams; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<CTestSocket> viewer;
        std::string head;
        ASSERT_TRUE(openStream(kPlaying[i % 6], viewer, head));
        EXPECT_EQ(StatusOf(head), 200) << head;
        EXPECT_EQ(HeaderOf(head, "Content-Type"), kLiveContentType);
        viewers.push_back(std::move(viewer));
    }
    const RawAnswer turnedAway = RawRequest(m_port, "GET", ClipPath("vexa-news"));
    EXPECT_EQ(turnedAway.status, 503) << turnedAway.head;

    for (const char* path : {kLiveListPath, "/vexa_hot/hot.html", "/vexachannels/channelvn.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Fetch(m_base + path).status, 200u);
    }
    // Every viewer's stream still flows.
    for (auto& viewer : viewers) {
        std::string bytes;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReceiveTimeoutMs);
        const std::string part = "--vexaframe\r\nContent-Type: image/jpeg\r\n";
        while (bytes.find(part) == std::string::npos && Clock::now() < deadline) {
            ASSERT_TRUE(viewer->ReadSome(bytes, 4096, 200));
        }
        EXPECT_NE(bytes.find(part), std::string::npos);
    }

    viewers.pop_back();
    std::unique_ptr<CTestSocket> another;
    int status = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string head;
            status = openStream("vexa-kids", another, head) ? StatusOf(head) : 0;
            return status != 503;
        },
        15000))
        << "the place of a viewer that has gone is not given back";
    EXPECT_EQ(status, 200);
}

// The idle exit counts every frame sent as activity: a viewer watching for
// longer than the idle time is not cut off; once it has gone, the server
// ends by itself.
TEST(LiveStreamIdle, AViewerKeepsTheServerAwakeUntilItGoes) {
    constexpr int kIdleExit = 3;
    std::unique_ptr<TestProcess> server;
    std::string base;
    ASSERT_NO_FATAL_FAILURE(StartDemoServer(BuildPath(L"server-demo\\"), kLiveListPath, server, base, nullptr,
                                            kIdleExit));
    {
        InetHandle session{OpenTestSession()};
        InetHandle request{::InternetOpenUrlA(session.h, (base + ClipPath("vexa-music")).c_str(), nullptr, 0,
                                              INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
        ASSERT_TRUE(request.h);
        CFrameLog log;
        component::CMultipartSplitter splitter(kLiveBoundary, log);
        // Watch for well over twice the idle time.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(3 * kIdleExit);
        ReadStream(request.h, splitter, until, [] { return false; });
        EXPECT_EQ(splitter.State(), component::MultipartState::Running)
            << component::MultipartErrorText(splitter.Error());
        ASSERT_FALSE(log.frames.empty());
        EXPECT_LT(Clock::now() - log.last, std::chrono::seconds(2)) << "the stream still flows";
        ASSERT_TRUE(server->IsRunning()) << "the server ended while a viewer watched";
    }
    DWORD code = 1;
    ASSERT_TRUE(server->WaitExit(60000, &code)) << "the server does not end by itself once the viewer has gone";
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace vexa::test
