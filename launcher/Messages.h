// Window messages and timer ids of the launcher's windows.
#pragma once

#include "service/ServiceMessages.h"

#include <windows.h>

namespace vexa {

// To the main window.
constexpr UINT WM_BOX_HIDEPANELS = WM_SERVICE_UPDATEAPPLIED;  // update finished / panel clicked
constexpr UINT WM_BOX_SETUPSTEP = WM_USER + 34;       // "下一步" or Enter in a panel
constexpr UINT WM_BOX_SHOWPANELS = WM_SERVICE_SHOWPROGRESS;  // lParam 0: show panels; else re-place progress window
constexpr UINT WM_BOX_PROGRESS = WM_SERVICE_PROGRESS;        // lParam: whole percent
constexpr UINT WM_BOX_TRAYICON = WM_USER + 909;       // the shell's tray-icon callback
// Posted to itself by the main window's initialisation: the rest of the
// start-up, once the box has been painted.
constexpr UINT WM_BOX_FINISHSTART = WM_USER + 36;

// Text a panel passes with WM_BOX_SHOWPANELS when it is activated.
constexpr char kTopMostText[] = "TOPMOST";

// Main window timers.
constexpr UINT_PTR kTimerHidePanels = 100;
constexpr UINT_PTR kTimerPlacePanels = 101;
constexpr UINT_PTR kTimerBottomHidden = 103;
constexpr UINT_PTR kTimerStartFeeds = 104;
// Frames of the panels' slides (one per panel, 10 ms).
constexpr UINT_PTR kTimerSlideTop = 105;
constexpr UINT_PTR kTimerSlideBottom = 106;

constexpr UINT kTrayIconId = 100;

}  // namespace vexa
