// Messages the service sends to the window that hosts it (the box): the
// host handles them, the service owns their numbers and meaning.
#pragma once

#include <windows.h>

namespace vexa {

// The update has been applied: the host may hide what it showed for it.
constexpr UINT WM_SERVICE_UPDATEAPPLIED = WM_USER + 28;
// lParam 0: the update progress window has just been shown; the host shows
// its panels and places the progress window.
constexpr UINT WM_SERVICE_SHOWPROGRESS = WM_USER + 42;
// From the progress bar whenever its drawn width changes: lParam is the
// whole percent.
constexpr UINT WM_SERVICE_PROGRESS = WM_USER + 44;

}  // namespace vexa
