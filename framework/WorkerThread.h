// A worker thread that can be stopped: it owns the thread handle and a stop
// event. The body checks StopRequested() between blocking steps and sleeps
// with WaitForStop(), which wakes at once when a stop is requested. Stop()
// waits a bounded time and terminates the thread only as the last resort.
#pragma once

#include "Handles.h"

#include <functional>

namespace vexa {

class CWorkerThread {
public:
    using Body = std::function<DWORD(CWorkerThread& self)>;
    static constexpr DWORD kDefaultStopWait = 2000;

    CWorkerThread();
    ~CWorkerThread();  // Stop(kDefaultStopWait)
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts `body` on a new thread; false when a thread is already running
    // or cannot be created.
    bool Start(Body body);
    bool IsRunning() const;

    void RequestStop() noexcept;
    bool StopRequested() const noexcept;
    // Sleeps up to `ms`; true when a stop was requested (before or during).
    bool WaitForStop(DWORD ms) const noexcept;
    HANDLE StopEvent() const noexcept { return m_stop.get(); }

    // Waits up to `ms` for the thread to end; true when it has ended.
    bool Join(DWORD ms);
    // Requests a stop and waits up to `ms`; a thread still running then is
    // terminated. True when the thread ended by itself.
    bool Stop(DWORD ms = kDefaultStopWait);
    // Stop() for a thread that sends messages to the calling thread: the
    // messages it sends are answered while waiting.
    bool StopPumpingSent(DWORD ms = kDefaultStopWait);
    // Waits up to `ms` for the thread to end, answering the messages it
    // sends meanwhile; true when it has ended. Nothing is terminated, so
    // the caller can make sure of its own state before it gives up on it.
    bool JoinPumpingSent(DWORD ms);
    // The body's result once the thread has ended.
    DWORD ExitCode() const;

private:
    static unsigned __stdcall ThreadEntry(void* arg) noexcept;

    UniqueHandle m_stop;
    UniqueHandle m_thread;
    Body m_body;
};

}  // namespace vexa
