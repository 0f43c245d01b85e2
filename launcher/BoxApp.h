// The launcher process: command line, self-update hand-off, the single
// instance lock, and the modal run of the main window.
#pragma once

#include "framework/Handles.h"

#include <string>

namespace vexa {

class CBoxApp {
public:
    // How long after the box has opened the feed reader starts.
    static constexpr UINT kFeedStartDelayMs = 120000;

    explicit CBoxApp(UINT feedStartDelayMs = kFeedStartDelayMs) : m_feedStartDelayMs(feedStartDelayMs) {}

    // Runs start-up and exit; returns the process exit code.
    int Run();

    // How long a hand-off waits for the launcher that started it to close.
    static constexpr DWORD kHandOffCloseWaitMs = 15000;

    // Waits (bounded) until the old launcher has closed, copies the running
    // program over `target` (20 attempts, 100 ms apart), puts the manifest
    // of the update in place and starts the target. Returns false when
    // every copy failed; does not return when the copy was started (or
    // could not be: the process ends).
    static bool HandOff(const std::wstring& target);
    // Waits up to `ms` until no process holds the "vexabox" lock; true when
    // none does.
    static bool WaitForLauncherToClose(DWORD ms);
    // Deletes `path` (10 attempts, 10 ms apart) and tells top-level windows
    // that settings changed once it is gone.
    static bool DeleteWithRetries(const std::wstring& path);
    // Restores and brings to the foreground the first top-level window
    // carrying the "vexabox" property; false when there is none.
    static bool ActivateRunningLauncher();

private:
    bool TakeSingleInstanceLock();
    void ExitInstance();

    UniqueHandle m_mutex;
    UINT m_feedStartDelayMs;
};

}  // namespace vexa
