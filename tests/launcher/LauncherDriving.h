// Driving running launchers from end-to-end tests: their setup pages and
// the launcher a hand-over started.
#pragma once

#include "framework/Handles.h"
#include "launcher/resource.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <string>

namespace vexa::test {

// A control of one of `pid`'s floating panels (dialogs without a parent).
inline HWND PanelItem(DWORD pid, int id) {
    WindowQuery query;
    query.pid = pid;
    query.className = L"#32770";
    for (HWND hwnd : FindTopWindows(query))
        if (HWND item = ::GetDlgItem(hwnd, id)) return item;
    return nullptr;
}

// Waits for `pid`'s setup pages (folder field and "下一步" visible).
inline bool WaitForSetupPages(DWORD pid, HWND& edit, HWND& next, DWORD timeoutMs = 15000) {
    return PumpUntil([&] {
        edit = PanelItem(pid, IDC_INSTALLFOLDER);
        next = PanelItem(pid, IDC_NEXT);
        return edit && next && ::IsWindowVisible(edit) && ::IsWindowVisible(next);
    }, timeoutMs);
}

// Types `folder` into the folder field and presses "下一步".
inline void InstallInto(HWND edit, HWND next, const std::wstring& folder) {
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ::PostMessageW(::GetParent(next), WM_COMMAND, MAKEWPARAM(IDC_NEXT, BN_CLICKED), reinterpret_cast<LPARAM>(next));
}

// The box of a launcher this test did not start itself (one started by a
// hand-over), which must not belong to `notPid`.
inline HWND WaitForStartedBox(DWORD notPid, DWORD timeoutMs = 20000) {
    WindowQuery query;
    query.property = L"vexabox";
    HWND box = WaitForWindow(query, timeoutMs);
    DWORD pid = 0;
    if (box) ::GetWindowThreadProcessId(box, &pid);
    return pid != notPid ? box : nullptr;
}

// Quits such a launcher from its tray menu and waits for its process to end.
inline bool QuitStartedBox(HWND box) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(box, &pid);
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    ::PostMessageW(box, WM_COMMAND, ID_TRAY_EXIT, 0);
    return process && PumpUntil([&] { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }, 10000);
}

}  // namespace vexa::test
