// The stream and fetch workers of the player control.
#include "tools/components/LiveStream.h"

#include "tools/components/MjpegStream.h"

#include <objbase.h>

#include <algorithm>
#include <utility>

namespace vexa::component {

namespace {

constexpr DWORD kStopWaitMs = 1000;
// Reads take what has arrived, up to this much.
constexpr DWORD kReadBlock = 64 * 1024;
// A stream and the channel list are never cached: a cached copy of an
// endless body would only grow.
// Nor is a redirect followed: the stream is where the channel says.
constexpr DWORD kStreamFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES |
                               INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;

// COM for the worker's decoder; left again when the worker ends.
class CComThread {
public:
    CComThread() noexcept : m_ok(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~CComThread() {
        if (m_ok) ::CoUninitialize();
    }
    CComThread(const CComThread&) = delete;
    CComThread& operator=(const CComThread&) = delete;
    bool Ok() const noexcept { return m_ok; }

private:
    bool m_ok;
};

std::string ContentTypeOf(HINTERNET request) {
    char value[512];
    DWORD size = sizeof(value);
    if (!::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, value, &size, nullptr)) return std::string();
    return std::string(value, std::min<DWORD>(size, sizeof(value)));
}

}  // namespace

void KeepModuleLoaded() noexcept {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&KeepModuleLoaded), &self);
}

// --- CLiveStream -------------------------------------------------------------------

// Decodes each part as the splitter completes it and queues the frame.
class CLiveStream::CPartSink final : public CMultipartSplitter::Sink {
public:
    CPartSink(CLiveStream& stream, CJpegDecoder& decoder, CWorkerThread& thread) noexcept
        : m_stream(stream), m_decoder(decoder), m_thread(thread) {}

    bool OnPart(MultipartPart& part) override {
        if (m_thread.StopRequested()) return false;
        FramePtr frame = m_stream.m_pool.Take();
        if (!m_decoder.Decode(part.body.data(), part.body.size(), *frame)) {
            // A damaged picture is skipped; the stream goes on.
            ++m_stream.m_bad;
            m_stream.m_pool.Give(std::move(frame));
            return true;
        }
        frame->arrivalMs = ::GetTickCount64();
        ++m_stream.m_decoded;
        m_stream.PushFrame(std::move(frame));
        return true;
    }

private:
    CLiveStream& m_stream;
    CJpegDecoder& m_decoder;
    CWorkerThread& m_thread;
};

CLiveStream::CLiveStream() = default;

CLiveStream::~CLiveStream() { Stop(); }

bool CLiveStream::Start(const StreamSettings& settings) {
    if (m_started || settings.url.empty()) return false;
    m_started = true;
    m_settings = settings;
    KeepModuleLoaded();
    return m_thread.Start([this](CWorkerThread& self) { return Run(self); });
}

bool CLiveStream::Stop() {
    if (std::exchange(m_stopped, true)) return true;
    m_fetch.Cancel();
    return m_thread.StopPumpingSent(kStopWaitMs);
}

void CLiveStream::Take(std::deque<FramePtr>& frames, std::vector<StreamNote>& notes) {
    std::lock_guard<std::mutex> hold(m_lock);
    while (!m_frames.empty()) {
        frames.push_back(std::move(m_frames.front()));
        m_frames.pop_front();
    }
    for (StreamNote& note : m_notes) notes.push_back(std::move(note));
    m_notes.clear();
}

void CLiveStream::Post(StreamReport report, const std::string& detail) {
    try {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notes.push_back(StreamNote{report, detail});
    } catch (...) {
        return;
    }
    Notify();
}

void CLiveStream::PushFrame(FramePtr frame) {
    FramePtr dropped;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_frames.size() >= kMaxQueuedFrames) {
            dropped = std::move(m_frames.front());
            m_frames.pop_front();
            ++m_dropped;
        }
        m_frames.push_back(std::move(frame));
    }
    m_pool.Give(std::move(dropped));
    Notify();
}

void CLiveStream::Notify() {
    if (m_settings.notify) ::SendMessageW(m_settings.notify, m_settings.message, m_settings.cookie, 0);
}

DWORD CLiveStream::Run(CWorkerThread& self) {
    CComThread com;
    CJpegDecoder decoder;
    if (!com.Ok() || !decoder.Create()) {
        Post(StreamReport::Ended, "no JPEG decoder");
        return 1;
    }
    bool everConnected = false;
    DWORD pause = m_settings.firstRetryMs;
    while (!self.StopRequested()) {
        const unsigned long before = m_decoded.load();
        if (PlayOnce(self, decoder, everConnected) == Outcome::Finished) break;
        if (self.StopRequested()) break;
        // Frames came on this connection: the next pause starts short again.
        if (m_decoded.load() != before) pause = m_settings.firstRetryMs;
        if (self.WaitForStop(pause)) break;
        pause = std::min(pause * 2, m_settings.longestRetryMs);
    }
    return 0;
}

CLiveStream::Outcome CLiveStream::PlayOnce(CWorkerThread& self, CJpegDecoder& decoder, bool& everConnected) {
    CUrlSession session(m_fetch);
    DWORD status = 0;
    if (!session.Open(m_settings.url, kStreamFlags, m_settings.limits) || !session.QueryStatus(status)) {
        if (m_fetch.Cancelled()) return Outcome::Finished;
        // Nobody answers where the stream should be: unless this play had a
        // connection before, there is no server to wait for.
        if (!everConnected) {
            Post(StreamReport::Unreachable, "server unreachable");
            return Outcome::Finished;
        }
        Post(StreamReport::Dropped, "no connection");
        return Outcome::Retry;
    }
    everConnected = true;
    if (status == 451) {
        Post(StreamReport::RegionRefused);
        return Outcome::Finished;
    }
    if (status == HTTP_STATUS_NOT_FOUND || status == HTTP_STATUS_GONE) {
        Post(StreamReport::NotFound);
        return Outcome::Finished;
    }
    if (status != HTTP_STATUS_OK) {
        // Busy or failing for now: try again later.
        Post(StreamReport::Dropped, "HTTP " + std::to_string(status));
        return Outcome::Retry;
    }
    std::string boundary;
    if (!BoundaryFromContentType(ContentTypeOf(session.Url()), boundary)) {
        Post(StreamReport::Ended, "not a multipart stream");
        return Outcome::Finished;
    }
    Post(StreamReport::Connected);
    CPartSink sink(*this, decoder, self);
    CMultipartSplitter splitter(boundary, sink);
    for (;;) {
        const char* data = nullptr;
        DWORD read = 0;
        if (!session.ReadArrived(kReadBlock, data, read, m_settings.quietMs) || read == 0) break;
        if (!splitter.Feed(data, read)) break;
    }
    if (m_fetch.Cancelled() || self.StopRequested()) return Outcome::Finished;
    if (splitter.State() == MultipartState::Failed) {
        // A stream that breaks its own format ends; reconnecting would only
        // bring the same again.
        Post(StreamReport::Ended, MultipartErrorText(splitter.Error()));
        return Outcome::Finished;
    }
    Post(StreamReport::Dropped, splitter.State() == MultipartState::Ended ? "stream closed" : "connection lost");
    return Outcome::Retry;
}

// --- CBackgroundFetch --------------------------------------------------------------

bool CBackgroundFetch::Start(const std::string& url, size_t maxBytes, const FetchLimits& limits, HWND notify,
                             UINT message, WPARAM cookie) {
    if (m_started) return false;
    m_started = true;
    KeepModuleLoaded();
    return m_thread.Start([this, url, maxBytes, limits, notify, message, cookie](CWorkerThread&) {
        std::string body;
        DWORD status = 0;
        const bool ok = FetchUrlBytes(m_fetch, url, limits, maxBytes, body, &status);
        if (m_fetch.Cancelled()) return DWORD{1};
        // The results are written before the message and read after it.
        m_ok = ok;
        m_status = status;
        m_body = std::move(body);
        ::SendMessageW(notify, message, cookie, 0);
        return DWORD{0};
    });
}

bool CBackgroundFetch::Stop() {
    if (std::exchange(m_stopped, true)) return true;
    m_fetch.Cancel();
    return m_thread.StopPumpingSent(kStopWaitMs);
}

}  // namespace vexa::component
