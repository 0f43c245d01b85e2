#include "Pump.h"

#include "framework/Dialog.h"

#include <algorithm>

namespace vexa::test {

namespace {

// Dispatches queued messages until none is left or `budgetMs` has passed.
// A timer whose handler takes as long as its period is due again at once,
// so without a budget the queue may not run dry for the whole of a slide.
void PumpFor(ULONGLONG budgetMs) {
    const ULONGLONG until = ::GetTickCount64() + budgetMs;
    MSG msg;
    while (::GetTickCount64() <= until && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!CDialog::RouteMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// How long PumpUntil dispatches before it looks at its condition again.
constexpr ULONGLONG kConditionCheckMs = 20;

}  // namespace

void PumpPending() { PumpFor(~0ull / 2); }

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        PumpFor(kConditionCheckMs);
        if (condition()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        // Wake for new messages, or every 10 ms for conditions that change
        // on other threads or in other processes.
        const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10));
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) { return PumpUntil(condition, timeoutMs); }

}  // namespace vexa::test
