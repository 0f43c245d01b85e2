#include "ThreadAffinity.h"

#include <atomic>
#include <cstdio>

namespace vexa {
namespace {

void ReportAndExit(HWND hwnd, const char* call) {
    char text[256];
    std::snprintf(text, sizeof(text), "thread affinity: %s on window %p from thread %lu, owned by thread %lu\n",
                  call, static_cast<void*>(hwnd), ::GetCurrentThreadId(),
                  ::GetWindowThreadProcessId(hwnd, nullptr));
    std::fputs(text, stderr);
    std::fflush(stderr);
    ::OutputDebugStringA(text);
    ::TerminateProcess(::GetCurrentProcess(), 3);
}

std::atomic<ThreadAffinityHandler> g_handler{ReportAndExit};

}  // namespace

ThreadAffinityHandler SetThreadAffinityHandler(ThreadAffinityHandler handler) noexcept {
    return g_handler.exchange(handler ? handler : ReportAndExit);
}

void AssertWindowThread(HWND hwnd, const char* call) noexcept {
#ifdef NDEBUG
    (void)hwnd;
    (void)call;
#else
    if (!hwnd || !::IsWindow(hwnd)) return;
    if (::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId()) g_handler.load()(hwnd, call);
#endif
}

UINT_PTR SetWindowTimer(HWND hwnd, UINT_PTR id, UINT milliseconds) noexcept {
    AssertWindowThread(hwnd, "SetTimer");
    return ::SetTimer(hwnd, id, milliseconds, nullptr);
}

BOOL KillWindowTimer(HWND hwnd, UINT_PTR id) noexcept {
    AssertWindowThread(hwnd, "KillTimer");
    return ::KillTimer(hwnd, id);
}

HWND FocusWindow(HWND hwnd) noexcept {
    AssertWindowThread(hwnd, "SetFocus");
    return ::SetFocus(hwnd);
}

HWND CaptureMouse(HWND hwnd) noexcept {
    AssertWindowThread(hwnd, "SetCapture");
    return ::SetCapture(hwnd);
}

}  // namespace vexa
