// The player control's network side: a worker that plays one Motion JPEG
// stream over HTTP (connect, split, decode, reconnect after a drop), and a
// worker that fetches one small file. Both report to a window of the
// control's thread with a sent message and are stopped from that thread.
//
// The stream worker keeps what it has produced until the control's thread
// takes it: the decoded frames, each stamped with its arrival, and the
// reports of what happened to the connection. Frames nobody takes are
// bounded: past kMaxQueuedFrames the oldest is dropped and counted.
#pragma once

#include "framework/InternetFetch.h"
#include "framework/WorkerThread.h"
#include "tools/components/JpegDecoder.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa::component {

using FramePtr = std::unique_ptr<VideoFrame>;

enum class StreamReport {
    Connected,      // the server answered with a stream; frames follow
    Dropped,        // the connection ended or failed; reconnecting after a pause
    Unreachable,    // the very first connection of the play failed: no server there
    RegionRefused,  // the server answered 451
    NotFound,       // the server answered 404 or 410
    Ended,          // the stream is unusable (see the detail); no reconnect
};

struct StreamNote {
    StreamReport report = StreamReport::Connected;
    std::string detail;  // ASCII, for the status message
};

struct StreamSettings {
    std::string url;
    HWND notify = nullptr;   // receives `message` with wParam `cookie` (sent)
    UINT message = 0;
    WPARAM cookie = 0;
    FetchLimits limits;
    DWORD quietMs = 10000;      // a stream silent this long is taken as dropped
    DWORD firstRetryMs = 250;   // the pause before the first reconnect
    DWORD longestRetryMs = 4000;  // pauses double up to this
};

class CLiveStream {
public:
    // The control takes the frames at each message, so few ever wait here.
    static constexpr size_t kMaxQueuedFrames = 8;

    CLiveStream();
    ~CLiveStream();  // Stop()
    CLiveStream(const CLiveStream&) = delete;
    CLiveStream& operator=(const CLiveStream&) = delete;

    // Once per object: false for a second start, or when one stop has run.
    bool Start(const StreamSettings& settings);
    // Cancels the connection and ends the worker, answering what it sends
    // meanwhile; a worker that does not end within a second is terminated
    // (then false). On the thread of the notify window, never inside its
    // message.
    bool Stop();

    // Moves the frames and reports produced so far to the caller.
    void Take(std::deque<FramePtr>& frames, std::vector<StreamNote>& notes);
    // Gives a frame back for reuse once it has been shown.
    void Recycle(FramePtr frame) noexcept { m_pool.Give(std::move(frame)); }

    unsigned long FramesDecoded() const noexcept { return m_decoded.load(); }
    unsigned long FramesDropped() const noexcept { return m_dropped.load(); }
    unsigned long BadFrames() const noexcept { return m_bad.load(); }

private:
    class CPartSink;
    enum class Outcome { Retry, Finished };

    DWORD Run(CWorkerThread& self);
    Outcome PlayOnce(CWorkerThread& self, CJpegDecoder& decoder, bool& everConnected);
    void Post(StreamReport report, const std::string& detail = std::string());
    void PushFrame(FramePtr frame);
    void Notify();

    StreamSettings m_settings;
    CFetchControl m_fetch;
    CFramePool m_pool{kMaxQueuedFrames};
    std::mutex m_lock;
    std::deque<FramePtr> m_frames;
    std::vector<StreamNote> m_notes;
    std::atomic<unsigned long> m_decoded{0};
    std::atomic<unsigned long> m_dropped{0};
    std::atomic<unsigned long> m_bad{0};
    CWorkerThread m_thread;
    bool m_started = false;
    bool m_stopped = false;  // Stop() ran: a worker it had to terminate may have left a lock held
};

// Fetches one small file on a worker and sends `message` when done.
class CBackgroundFetch {
public:
    CBackgroundFetch() = default;
    ~CBackgroundFetch() { Stop(); }
    CBackgroundFetch(const CBackgroundFetch&) = delete;
    CBackgroundFetch& operator=(const CBackgroundFetch&) = delete;

    // Once per object, as CLiveStream::Start.
    bool Start(const std::string& url, size_t maxBytes, const FetchLimits& limits, HWND notify, UINT message,
               WPARAM cookie);
    // As CLiveStream::Stop.
    bool Stop();

    // Once the message came: whether the body arrived whole with a 200,
    // the HTTP status (0 when the server could not be reached) and the body.
    bool Succeeded() const noexcept { return m_ok; }
    DWORD Status() const noexcept { return m_status; }
    const std::string& Body() const noexcept { return m_body; }

private:
    CFetchControl m_fetch;
    CWorkerThread m_thread;
    bool m_started = false;
    bool m_stopped = false;
    bool m_ok = false;
    DWORD m_status = 0;
    std::string m_body;
};

// Keeps this library loaded until the process ends. A cancelled network
// call may still be finishing on a thread of the system's pool after its
// control has gone (Wine does not wake a blocked read when its handle is
// closed), so the code it returns into must stay.
void KeepModuleLoaded() noexcept;

}  // namespace vexa::component
