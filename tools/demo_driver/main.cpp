// vexademodriver: plays the user's part of the first run for a demo without
// a person at the screen: waits for the launcher's setup pages, types the
// install folder, presses "下一步" and waits for the installed launcher.
//   vexademodriver --install-to FOLDER [--timeout SECONDS]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kInstallFolderEdit = 1006;
constexpr int kNextButton = 1020;
constexpr int kCloseButton = 1002;

struct Search {
    DWORD pid = 0;          // 0: any process
    DWORD notPid = 0;       // skip this process
    std::vector<HWND> found;
};

BOOL CALLBACK CollectBoxes(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (::GetPropW(hwnd, L"vexabox") && pid != search->notPid) search->found.push_back(hwnd);
    return TRUE;
}

HWND FindBox(DWORD notPid) {
    Search search;
    search.notPid = notPid;
    ::EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

struct ItemSearch {
    DWORD pid;
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindItem(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ItemSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    HWND item = pid == search->pid ? ::GetDlgItem(hwnd, search->id) : nullptr;
    if (item && ::IsWindowVisible(item)) {
        search->found = item;
        return FALSE;
    }
    return TRUE;
}

HWND PanelItem(DWORD pid, int id) {
    ItemSearch search{pid, id};
    ::EnumWindows(FindItem, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK RepaintWindowOf(HWND hwnd, LPARAM pidParam) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == static_cast<DWORD>(pidParam) && ::IsWindowVisible(hwnd))
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return TRUE;
}

// Polls `ready` every 100 ms until it holds or `seconds` pass.
template <typename Ready>
bool WaitFor(Ready ready, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (ready()) return true;
        ::Sleep(100);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring folder;
    int timeout = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--install-to") == 0) folder = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--timeout") == 0) timeout = static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10));
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: vexademodriver --install-to FOLDER [--timeout SECONDS]\n");
        return 2;
    }

    HWND setupBox = nullptr;
    DWORD setupPid = 0;
    HWND edit = nullptr, next = nullptr;
    if (!WaitFor([&] {
            setupBox = FindBox(0);
            if (!setupBox) return false;
            ::GetWindowThreadProcessId(setupBox, &setupPid);
            edit = PanelItem(setupPid, kInstallFolderEdit);
            next = PanelItem(setupPid, kNextButton);
            return edit && next;
        }, timeout)) {
        std::fprintf(stderr, "vexademodriver: no setup pages appeared\n");
        return 1;
    }
    std::printf("setup pages up; installing into %ls\n", folder.c_str());
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ::PostMessageW(::GetParent(next), WM_COMMAND, MAKEWPARAM(kNextButton, BN_CLICKED), reinterpret_cast<LPARAM>(next));

    HWND installed = nullptr;
    if (!WaitFor([&] {
            installed = FindBox(setupPid);
            return installed && ::GetDlgItem(installed, kCloseButton);
        }, timeout)) {
        std::fprintf(stderr, "vexademodriver: the installed launcher did not start\n");
        return 1;
    }
    // Have its windows paint now, before anyone takes a picture (on Xvfb
    // without a window manager the first paint of the panels can be lost).
    DWORD installedPid = 0;
    ::GetWindowThreadProcessId(installed, &installedPid);
    ::EnumWindows(RepaintWindowOf, static_cast<LPARAM>(installedPid));
    std::printf("the installed launcher runs\n");
    std::fflush(stdout);
    return 0;
}
