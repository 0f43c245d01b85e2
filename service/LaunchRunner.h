// Runs the launch actions of the content tiles. A launch works on a
// snapshot of its tile taken at the click and runs on a thread of its own
// to its end (its click count included), whatever happens to the tile
// meanwhile: a rebuild of the tiles never cuts a launch short.
#pragma once

#include "framework/Handles.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// A tile as it was when it was clicked.
struct LaunchRequest {
    std::wstring name;
    std::wstring id;
    std::wstring url;
    std::wstring programFolder;     // with its trailing backslash
    std::string clickCountAddress;  // empty when the tile counts no clicks
    HWND tile = nullptr;            // owner of the launch's questions, while it exists
    HWND tileList = nullptr;        // the window that starts updates
    std::shared_ptr<const std::atomic<bool>> hostAlive;

    bool ClickCountOn() const { return !clickCountAddress.empty(); }
    // False once the tile list has gone: the launch then sends it nothing.
    bool HostAlive() const { return hostAlive && hostAlive->load(); }
    // The window to own a question: the tile, or the list when the tile has gone.
    HWND QuestionOwner() const;
};

using LaunchAction = std::function<void(const LaunchRequest&)>;

class CLaunchRunner {
public:
    CLaunchRunner();
    ~CLaunchRunner();
    CLaunchRunner(const CLaunchRunner&) = delete;
    CLaunchRunner& operator=(const CLaunchRunner&) = delete;

    // The flag the requests carry; cleared by Shutdown().
    std::shared_ptr<const std::atomic<bool>> HostAlive() const { return m_hostAlive; }

    // Runs `action` on a new thread; `running` is true from now until the
    // action has returned. False (and `running` untouched) when no thread
    // could be started.
    bool Start(const LaunchAction& action, LaunchRequest request, std::shared_ptr<std::atomic<bool>> running);
    size_t RunningCount() const;

    // The host is going: running launches send it nothing more. Waits up to
    // `ms` for them, answering what they send meanwhile; a launch still
    // running then finishes on its own (it owns everything it uses).
    void Shutdown(DWORD ms);

private:
    void ForgetFinished();

    std::shared_ptr<std::atomic<bool>> m_hostAlive;
    std::vector<UniqueHandle> m_threads;
};

}  // namespace vexa
