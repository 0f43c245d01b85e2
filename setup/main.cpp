// vexasetup: unpacks, copies and registers the web player control and the
// media source filter, or removes them again.
#include "framework/Dialog.h"
#include "setup/InstallerText.h"
#include "setup/SetupDlg.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The progress bar class must be registered before a dialog that contains one is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    vexa::CSetupDlg dialog(vexa::SetupOptions{}, instance);
    if (!dialog.Create(nullptr)) {
        ::MessageBoxW(nullptr, L"Fail to start self-extract program!", vexa::kInstallerCaption,
                      MB_OK | MB_ICONWARNING);
        return 0;
    }
    ::ShowWindow(dialog.GetHwnd(), SW_SHOW);

    MSG msg{};
    BOOL got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        // GetMessageW returns -1 on error; the program then ends with 0 instead of looping
        // forever.
        if (got == -1) return 0;
        // RouteMessage sees every message first; only the messages it declines are translated and
        // dispatched.
        if (!vexa::CDialog::RouteMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // After WM_QUIT, wParam holds the code passed to PostQuitMessage, which is kSetupExitCode when
    // the dialog closes with default options.
    return static_cast<int>(msg.wParam);
}
