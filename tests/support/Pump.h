// In-process waiting: pumps this thread's messages until a condition holds
// or a deadline passes, so tests can drive real windows without sleeping.
#pragma once

#include <windows.h>

#include <functional>

namespace vexa::test {

// Dispatches messages (through the same routing as the modal loop) until
// `condition` is true; false when `timeoutMs` passed first.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);
// Dispatches whatever is queued now.
void PumpPending();
// Waits, pumping, until `condition` holds on another thread's behalf.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

}  // namespace vexa::test
