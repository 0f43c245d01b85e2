// The demo server's live channels: at start it reads the channel list
// "vexalive\channels.txt" of the tree and splits every listed channel's clip
// into its frames; a GET for "/vexalive/<play id>.mjpg" then plays the clip
// as a Motion JPEG stream, in an endless loop at 25 frames a second on the
// server's clock, until the viewer goes or the server stops.
#pragma once

#include "tools/demo_feeds/LiveChannels.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class CLiveStreams {
public:
    // Streams playing at once, at most; more viewers get 503. The server's
    // thread pool must be larger, so ordinary requests still find a thread.
    static constexpr int kMaxStreams = 16;
    // Frames of all clips held in memory together, at most.
    static constexpr size_t kMaxClipBytes = 128 * 1024 * 1024;

    // Each frame sent stores the time in `lastActivity` (a count of
    // std::chrono::steady_clock), as requests do for the idle exit.
    explicit CLiveStreams(std::atomic<long long>& lastActivity);
    CLiveStreams(const CLiveStreams&) = delete;
    CLiveStreams& operator=(const CLiveStreams&) = delete;

    // Reads the list and the clips below `root` and prints what it found
    // or why a clip is left out; without a readable list no channel plays.
    void Load(const std::wstring& root) noexcept;

    // Answers a request for the live folder (other than the list, which is
    // served as a file): 451 for a channel refused in the viewer's region;
    // 404 for one off the air, one not listed or without a clip, and any
    // other name in the folder; 503 with kMaxStreams streams playing; else a
    // stream. False for requests outside the folder and for the list.
    bool Handle(const httplib::Request& req, httplib::Response& res);

    // Whether `res` is a stream set up by Handle.
    static bool IsStream(const httplib::Response& res);

    // Streams send their closing delimiter and end within a frame's time.
    void Stop() noexcept { m_bStopping = true; }
    // For benchmarks: every stream closes after this many frames (0: never),
    // so both ends can count what went through.
    void SetFramesPerStream(unsigned long frames) noexcept { m_framesPerStream = frames; }

private:
    struct Channel {
        LiveState state = LiveState::Live;
        // Each frame as a part of the stream; empty: no clip.
        std::shared_ptr<const std::vector<std::string>> parts;
    };
    struct Cursor;

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kFrameTime{1000000 / kLiveFramesPerSecond};

    bool LoadClip(const std::wstring& folder, const std::string& playId, Channel& channel, size_t& total);
    // The number of the frame that is due now on the server's clock.
    long long FrameNow() const;
    // Sends the next frame once it is due; false ends the stream.
    bool SendFrame(Cursor& cursor, httplib::DataSink& sink) noexcept;

    std::atomic<long long>& m_lastActivity;
    std::map<std::string, Channel> m_channels;
    const Clock::time_point m_epoch = Clock::now();
    std::atomic<bool> m_bStopping{false};
    unsigned long m_framesPerStream = 0;
    std::atomic<int> m_nStreams{0};
};

}  // namespace vexa
