// Reading the live channels of the tree and playing their clips as Motion
// JPEG streams.
#include "tools/demo_server/LiveStreams.h"

#include "framework/FileBytes.h"
#include "framework/Text.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

namespace vexa {

// Where a stream stands: the number of its next frame on the server's clock.
struct CLiveStreams::Cursor {
    std::shared_ptr<const std::vector<std::string>> parts;
    long long next = 0;
    unsigned long sent = 0;  // frames written to this viewer
};

CLiveStreams::CLiveStreams(std::atomic<long long>& lastActivity) : m_lastActivity(lastActivity) {}

void CLiveStreams::Load(const std::wstring& root) noexcept {
    try {
        const std::wstring folder = root + L"\\" + Utf8ToWide(kLiveFolderName) + L"\\";
        std::vector<unsigned char> bytes;
        std::vector<LiveChannel> channels;
        std::string error;
        if (!ReadFileBytes(folder + L"channels.txt", bytes, kMaxLiveList)) {
            std::printf("live channels: no channel list of at most %u bytes in %ls\n",
                        static_cast<unsigned>(kMaxLiveList), folder.c_str());
            return;
        }
        if (!ReadLiveChannelList(std::string(bytes.begin(), bytes.end()), channels, error)) {
            std::printf("live channels: %s\n", error.c_str());
            return;
        }
        size_t total = 0;
        int playing = 0;
        for (const LiveChannel& listed : channels) {
            Channel& channel = m_channels[listed.playId];
            channel.state = listed.state;
            if (listed.state != LiveState::OffAir && LoadClip(folder, listed.playId, channel, total)) ++playing;
        }
        std::printf("live channels: %d clips for %u channels\n", playing, static_cast<unsigned>(channels.size()));
    } catch (const std::bad_alloc&) {
        m_channels.clear();
        std::printf("live channels: out of memory; no channel plays\n");
    }
    std::fflush(stdout);
}

bool CLiveStreams::LoadClip(const std::wstring& folder, const std::string& playId, Channel& channel,
                            size_t& total) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(folder + Utf8ToWide(playId + kLiveClipExtension), bytes, kMaxLiveClip)) {
        std::printf("live channels: no clip of at most %u bytes for %s\n", static_cast<unsigned>(kMaxLiveClip),
                    playId.c_str());
        return false;
    }
    if (bytes.size() > kMaxClipBytes - total) {
        std::printf("live channels: the clip of %s is left out: the clips would take over %u bytes\n",
                    playId.c_str(), static_cast<unsigned>(kMaxClipBytes));
        return false;
    }
    std::vector<std::string> frames;
    std::string error;
    if (!SplitLiveClip(std::string(bytes.begin(), bytes.end()), frames, error)) {
        std::printf("live channels: the clip of %s is left out: %s\n", playId.c_str(), error.c_str());
        return false;
    }
    auto parts = std::make_shared<std::vector<std::string>>();
    parts->reserve(frames.size());
    for (const std::string& frame : frames) parts->push_back(LiveFramePart(frame));
    total += bytes.size();
    channel.parts = std::move(parts);
    return true;
}

long long CLiveStreams::FrameNow() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_epoch).count() /
           kFrameTime.count();
}

bool CLiveStreams::IsStream(const httplib::Response& res) {
    return res.get_header_value("Content-Type") == kLiveContentType;
}

bool CLiveStreams::Handle(const httplib::Request& req, httplib::Response& res) {
    std::string playId;
    switch (ClassifyLivePath(req.path, playId)) {
    case LivePath::Outside:
    case LivePath::List:
        return false;
    case LivePath::Unknown:
        res.status = 404;
        return true;
    case LivePath::Clip:
        break;
    }
    const auto found = m_channels.find(playId);
    if (found != m_channels.end() && found->second.state == LiveState::Area) {
        res.status = 451;
        res.set_content("unavailable in your region", "text/plain; charset=utf-8");
        return true;
    }
    if (found == m_channels.end() || found->second.state == LiveState::OffAir || !found->second.parts ||
        (req.method != "GET" && req.method != "HEAD")) {
        res.status = 404;
        return true;
    }
    if (m_nStreams.fetch_add(1) >= kMaxStreams) {
        --m_nStreams;
        res.status = 503;
        res.set_content("too many viewers", "text/plain; charset=utf-8");
        return true;
    }
    auto cursor = std::make_shared<Cursor>();
    cursor->parts = found->second.parts;
    cursor->next = FrameNow();
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    // Chunked: WinINet takes each chunk as it comes, and the stream's end
    // (the closing delimiter, then the last chunk) is told apart from a
    // connection that broke.
    res.set_chunked_content_provider(
        kLiveContentType,
        [this, cursor](size_t, httplib::DataSink& sink) { return SendFrame(*cursor, sink); },
        [this, cursor, path = req.path](bool) {
            --m_nStreams;
            // For the benchmarks: the frames this viewer was sent.
            std::printf("stream %s: %lu frames sent\n", path.c_str(), cursor->sent);
            std::fflush(stdout);
        });
    return true;
}

bool CLiveStreams::SendFrame(Cursor& cursor, httplib::DataSink& sink) noexcept {
    try {
        // Frame n is due at m_epoch + n frame times: the schedule does not
        // drift, and every viewer of a channel sees the same frame.
        const Clock::time_point due = m_epoch + cursor.next * kFrameTime;
        for (;;) {
            if (m_bStopping || (m_framesPerStream != 0 && cursor.sent >= m_framesPerStream)) {
                const std::string closing = LiveClosingDelimiter();
                sink.write(closing.data(), closing.size());
                sink.done();
                return true;
            }
            const Clock::time_point now = Clock::now();
            if (now >= due) break;
            std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kFrameTime));
        }
        const std::vector<std::string>& parts = *cursor.parts;
        const std::string& part = parts[static_cast<size_t>(cursor.next % static_cast<long long>(parts.size()))];
        if (!sink.write(part.data(), part.size())) return false;
        ++cursor.sent;
        m_lastActivity = Clock::now().time_since_epoch().count();
        // A viewer that fell more than a second behind (a write held up by
        // a slow reader) goes on from the frame due now instead of being
        // sent the missed frames at once.
        const long long live = FrameNow();
        cursor.next = live - cursor.next > kLiveFramesPerSecond ? live : cursor.next + 1;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vexa
