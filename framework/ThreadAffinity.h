// A window belongs to the thread that created it: its timers, focus,
// capture, animation and destruction may only be touched from that thread.
// Wine lets such calls from other threads pass where Windows refuses them,
// so every such call site asserts the rule; a test run then catches a call
// from the wrong thread at once. Workers ask the window's thread instead,
// with a sent message.
#pragma once

#include <windows.h>

namespace vexa {

// What happens when the rule is broken: the window, the call, and the
// caller's thread. The default handler reports it on the standard error
// and the debugger output and ends the process with exit code 3.
using ThreadAffinityHandler = void (*)(HWND hwnd, const char* call);

// Installs `handler` (null: the default) and returns the one before.
ThreadAffinityHandler SetThreadAffinityHandler(ThreadAffinityHandler handler) noexcept;

// Builds without NDEBUG check that the calling thread owns `hwnd` (a window
// that is already gone passes: the call will fail on its own).
void AssertWindowThread(HWND hwnd, const char* call = "window call") noexcept;

// The window calls with the check in front.
UINT_PTR SetWindowTimer(HWND hwnd, UINT_PTR id, UINT milliseconds) noexcept;
BOOL KillWindowTimer(HWND hwnd, UINT_PTR id) noexcept;
HWND FocusWindow(HWND hwnd) noexcept;
HWND CaptureMouse(HWND hwnd) noexcept;

}  // namespace vexa
