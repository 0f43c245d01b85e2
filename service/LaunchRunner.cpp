/*
 * Runs each tile launch on its own thread, started with _beginthreadex and handed a heap LaunchJob
 * that the thread then owns and deletes. The caller's running flag is true from just before the
 * thread starts until the action returns or throws. The runner keeps the thread handles and drops
 * finished ones before each start. Shutdown clears the host-alive flag that every request carries,
 * then waits with a deadline while answering messages sent to this thread.
 */
#include "LaunchRunner.h"

#include <process.h>

#include <algorithm>

namespace vexa {
namespace {

struct LaunchJob {
    LaunchAction action;
    LaunchRequest request;
    std::shared_ptr<std::atomic<bool>> running;
};

unsigned __stdcall RunLaunch(void* arg) noexcept {
    // Takes over the job released by Start, so the job is freed when the thread returns, also
    // after an exception.
    std::unique_ptr<LaunchJob> job(static_cast<LaunchJob*>(arg));
    try {
        job->action(job->request);
    } catch (...) {
        // Nothing crosses the thread entry.
    }
    job->running->store(false);
    return 1;
}

}  // namespace

HWND LaunchRequest::QuestionOwner() const {
    if (tile && ::IsWindow(tile)) return tile;
    return HostAlive() ? tileList : nullptr;
}

CLaunchRunner::CLaunchRunner() : m_hostAlive(std::make_shared<std::atomic<bool>>(true)) {}

CLaunchRunner::~CLaunchRunner() { Shutdown(0); }

bool CLaunchRunner::Start(const LaunchAction& action, LaunchRequest request,
                          std::shared_ptr<std::atomic<bool>> running) {
    if (!action || !running) return false;
    ForgetFinished();
    // Every request gets the runner's own flag, replacing any the caller set, so Shutdown reaches
    // all launches.
    request.hostAlive = m_hostAlive;
    auto job = std::make_unique<LaunchJob>(LaunchJob{action, std::move(request), running});
    // Set before the thread exists, so a quick thread's false can never be overwritten by a late
    // true.
    running->store(true);
    const uintptr_t h = _beginthreadex(nullptr, 0, RunLaunch, job.get(), 0, nullptr);
    if (!h) {
        running->store(false);
        return false;
    }
    job.release();  // the thread owns it now
    m_threads.emplace_back(reinterpret_cast<HANDLE>(h));
    return true;
}

void CLaunchRunner::ForgetFinished() {
    for (size_t i = 0; i < m_threads.size();) {
        // A zero timeout only polls: a signalled handle means the thread has ended.
        if (::WaitForSingleObject(m_threads[i].get(), 0) == WAIT_OBJECT_0)
            m_threads.erase(m_threads.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

size_t CLaunchRunner::RunningCount() const {
    size_t running = 0;
    for (const UniqueHandle& thread : m_threads)
        if (::WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT) ++running;
    return running;
}

void CLaunchRunner::Shutdown(DWORD ms) {
    m_hostAlive->store(false);
    // With ms 0 the first round drops finished threads and then breaks at the deadline check
    // without waiting.
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        ForgetFinished();
        if (m_threads.empty()) return;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) break;
        // One wait covers at most this many threads; the rest are checked
        // again in the next round.
        HANDLE waits[MAXIMUM_WAIT_OBJECTS - 1];
        const DWORD count = static_cast<DWORD>(std::min<size_t>(m_threads.size(), MAXIMUM_WAIT_OBJECTS - 1));
        for (DWORD i = 0; i < count; ++i) waits[i] = m_threads[i].get();
        const DWORD r = ::MsgWaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(deadline - now),
                                                    QS_SENDMESSAGE);
        // A launch that sends a message to this thread would block on it while this thread waits.
        // Dispatching sent messages here lets both go on. A thread's end just loops back to the
        // next round.
        if (r == WAIT_OBJECT_0 + count) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers sent messages
        } else if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
            break;
        }
    }
    // Still running: such a launch uses only what it owns and finishes (or
    // ends with the process); its handle is simply let go.
    m_threads.clear();
}

}  // namespace vexa
