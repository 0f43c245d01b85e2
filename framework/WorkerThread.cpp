#include "WorkerThread.h"

#include <process.h>

namespace vexa {

CWorkerThread::CWorkerThread() : m_stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CWorkerThread::~CWorkerThread() { Stop(kDefaultStopWait); }

bool CWorkerThread::Start(Body body) {
    if (IsRunning() || !m_stop) return false;
    ::ResetEvent(m_stop.get());
    m_body = std::move(body);
    const uintptr_t h = _beginthreadex(nullptr, 0, ThreadEntry, this, 0, nullptr);
    m_thread.reset(reinterpret_cast<HANDLE>(h));
    return h != 0;
}

bool CWorkerThread::IsRunning() const {
    return m_thread && ::WaitForSingleObject(m_thread.get(), 0) == WAIT_TIMEOUT;
}

void CWorkerThread::RequestStop() noexcept {
    if (m_stop) ::SetEvent(m_stop.get());
}

bool CWorkerThread::StopRequested() const noexcept {
    return m_stop && ::WaitForSingleObject(m_stop.get(), 0) == WAIT_OBJECT_0;
}

bool CWorkerThread::WaitForStop(DWORD ms) const noexcept {
    return m_stop && ::WaitForSingleObject(m_stop.get(), ms) == WAIT_OBJECT_0;
}

bool CWorkerThread::Join(DWORD ms) {
    return !m_thread || ::WaitForSingleObject(m_thread.get(), ms) == WAIT_OBJECT_0;
}

bool CWorkerThread::Stop(DWORD ms) {
    if (!m_thread) return true;
    RequestStop();
    if (Join(ms)) return true;
    // Last resort: the body ignored the stop event for the whole wait.
    ::TerminateThread(m_thread.get(), 1);
    ::WaitForSingleObject(m_thread.get(), 1000);
    return false;
}

bool CWorkerThread::StopPumpingSent(DWORD ms) {
    if (!m_thread) return true;
    RequestStop();
    return JoinPumpingSent(ms) || Stop(0);
}

bool CWorkerThread::JoinPumpingSent(DWORD ms) {
    if (!m_thread) return true;
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        HANDLE thread = m_thread.get();
        const DWORD r = ::MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers sent messages
    }
}

DWORD CWorkerThread::ExitCode() const {
    DWORD code = 0;
    if (m_thread) ::GetExitCodeThread(m_thread.get(), &code);
    return code;
}

unsigned __stdcall CWorkerThread::ThreadEntry(void* arg) noexcept {
    auto* self = static_cast<CWorkerThread*>(arg);
    try {
        return self->m_body ? self->m_body(*self) : 0;
    } catch (...) {
        return 1;  // nothing crosses the thread entry
    }
}

}  // namespace vexa
