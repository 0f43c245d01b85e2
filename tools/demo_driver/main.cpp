// vexademodriver: plays the user's part of the first run for a demo without
// a person at the screen: waits for the launcher's setup pages, types the
// install folder, presses "下一步" and waits for the installed launcher;
// with --notice it then waits until the first notice of the feed reader has
// risen and prints where it stands ("notice X Y W H").
//   vexademodriver --install-to FOLDER [--timeout SECONDS]
//   vexademodriver --notice yes [--timeout SECONDS]   (a launcher already runs)
//   vexademodriver --player yes [--timeout SECONDS]   (the player was started
//                   as the Live TV tile starts it: waits until its channel
//                   panel has opened with the channels, plays the first one
//                   on the air with a double click, waits until the window
//                   has fitted the video and the video moves, and prints the
//                   rectangle of the window and its panel, "player X Y W H")
#include "framework/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kInstallFolderEdit = 1006;
constexpr int kNextButton = 1020;
constexpr int kCloseButton = 1002;
// The player window's control, where the video plays.
constexpr int kPlayerControl = 1009;
// How long the video may take to move before the picture is taken anyway,
// and the time between the two looks that must differ.
constexpr ULONGLONG kVideoMovesWithinMs = 15000;
constexpr DWORD kVideoLookGapMs = 200;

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

struct NoticeSearch {
    DWORD pid;
    HWND found = nullptr;
};

// A notice: a visible top-level dialog of the launcher, 242 pixels wide.
BOOL CALLBACK FindNotice(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<NoticeSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    if (pid == search->pid && ::IsWindowVisible(hwnd) && std::wcscmp(name, L"#32770") == 0 &&
        rc.right - rc.left == 242) {
        search->found = hwnd;
        return FALSE;
    }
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

// Waits until the first notice of `box`'s launcher has risen and prints
// where it stands.
int WaitForNotice(HWND box, int timeout) {
    if (!box) {
        std::fprintf(stderr, "vexademodriver: no launcher runs\n");
        return 1;
    }
    DWORD installedPid = 0;
    ::GetWindowThreadProcessId(box, &installedPid);
    // The notice has risen once it stands 160 high and stays where it is
    // (it moves every few milliseconds while it rises).
    RECT last{};
    int still = 0;
    HWND shown = nullptr;
    if (!WaitFor([&] {
            NoticeSearch search{installedPid};
            ::EnumWindows(FindNotice, reinterpret_cast<LPARAM>(&search));
            RECT rc{};
            if (!search.found || !::GetWindowRect(search.found, &rc) || rc.bottom - rc.top != 160) {
                still = 0;
                return false;
            }
            still = ::EqualRect(&rc, &last) ? still + 1 : 0;
            last = rc;
            shown = search.found;
            // A second at rest: its picture has come from the server by then.
            return still >= 10;
        }, timeout)) {
        std::fprintf(stderr, "vexademodriver: no notice rose\n");
        return 1;
    }
    ::RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::printf("notice %ld %ld %ld %ld\n", last.left, last.top, last.right - last.left, last.bottom - last.top);
    std::fflush(stdout);
    return 0;
}

struct PanelSearch {
    HWND player;
    HWND found = nullptr;
};

// The player's channel panel: the visible pop-up the player window owns.
BOOL CALLBACK FindPanel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<PanelSearch*>(param);
    if (::GetWindow(hwnd, GW_OWNER) == search->player && ::IsWindowVisible(hwnd) && ::GetDlgItem(hwnd, 1001)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The part of the panel on show (its window region), in screen coordinates.
bool VisiblePanel(HWND panel, RECT& shown) {
    RECT rc{};
    RECT box{};
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const bool clipped = region && ::GetWindowRgn(panel, region) != ERROR && ::GetRgnBox(region, &box) != ERROR;
    if (region) ::DeleteObject(region);
    if (!clipped || !::GetWindowRect(panel, &rc)) return false;
    shown = RECT{rc.left + box.left, rc.top + box.top, rc.left + box.right, rc.top + box.bottom};
    return true;
}

struct RowSearch {
    HWND playable = nullptr;
    int rows = 0;
};

// Channel rows of the list; the first whose play button shows is on the air.
BOOL CALLBACK FindRows(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<RowSearch*>(param);
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    if (std::wcscmp(name, L"VexaChannelBar") != 0) return TRUE;
    ++search->rows;
    HWND play = ::GetDlgItem(hwnd, 50);
    if (!search->playable && play && ::IsWindowVisible(play)) search->playable = hwnd;
    return TRUE;
}

// Waits until `measure` gives the same rectangle 10 times running.
template <typename Measure>
bool WaitStill(int timeout, RECT& last, Measure measure) {
    int still = 0;
    last = RECT{};
    return WaitFor([&] {
        RECT rc{};
        if (!measure(rc)) {
            still = 0;
            return false;
        }
        still = ::EqualRect(&rc, &last) ? still + 1 : 0;
        last = rc;
        return still >= 10;
    }, timeout);
}

// What the screen shows of `hwnd`'s client area, as 32-bit pixels; empty
// when it cannot be read.
std::vector<unsigned char> LookAt(HWND hwnd) {
    RECT rc{};
    if (!::IsWindow(hwnd) || !::GetClientRect(hwnd, &rc)) return {};
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return {};
    vexa::WindowDC screen(nullptr);
    vexa::UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    vexa::UniqueBitmap dib(::CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!screen || !dc || !dib || !bits) return {};
    {
        vexa::SelectGuard select(dc.get(), dib.get());
        if (!::BitBlt(dc.get(), 0, 0, width, height, screen.get(), rc.left, rc.top, SRCCOPY)) return {};
    }
    ::GdiFlush();
    const auto* begin = static_cast<const unsigned char*>(bits);
    return std::vector<unsigned char>(begin, begin + static_cast<size_t>(width) * height * 4);
}

// Waits until the video in the player's control moves: two looks at it
// kVideoLookGapMs apart differ. False when it stood still until the limit.
bool WaitForMovingVideo(HWND window) {
    const HWND control = ::GetDlgItem(window, kPlayerControl);
    const ULONGLONG deadline = ::GetTickCount64() + kVideoMovesWithinMs;
    while (::GetTickCount64() < deadline) {
        const std::vector<unsigned char> before = LookAt(control);
        ::Sleep(kVideoLookGapMs);
        const std::vector<unsigned char> after = LookAt(control);
        if (!before.empty() && before.size() == after.size() &&
            std::memcmp(before.data(), after.data(), before.size()) != 0) {
            return true;
        }
    }
    return false;
}

// Waits for the player window ("VEXA Live") and its open channel panel with
// the channels, plays the first channel on the air, and prints where the
// window and the panel stand once the window has fitted the video and the
// video moves (a control that shows a still picture instead is given
// kVideoMovesWithinMs, then the picture is taken all the same).
int WaitForPlayer(int timeout) {
    HWND window = nullptr;
    HWND panel = nullptr;
    RowSearch rows;
    RECT last{};
    const bool open = WaitStill(timeout, last, [&](RECT& rc) {
        window = ::FindWindowW(nullptr, L"VEXA Live");
        if (!window || !::IsWindowVisible(window)) return false;
        PanelSearch search{window};
        ::EnumWindows(FindPanel, reinterpret_cast<LPARAM>(&search));
        panel = search.found;
        rows = RowSearch{};
        if (panel) ::EnumChildWindows(panel, FindRows, reinterpret_cast<LPARAM>(&rows));
        // Open: the whole panel shows.
        return panel && rows.playable && VisiblePanel(panel, rc) && rc.bottom - rc.top == 180;
    });
    if (!open) {
        std::fprintf(stderr, "vexademodriver: the player's channel panel did not open with its channels\n");
        return 1;
    }
    std::printf("panel open with %d channels\n", rows.rows);
    ::PostMessageW(rows.playable, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
    if (!WaitStill(timeout, last, [&](RECT& rc) {
            RECT shown{};
            if (!::GetWindowRect(window, &rc) || rc.bottom - rc.top <= 372 || !VisiblePanel(panel, shown)) return false;
            rc.bottom = std::max(rc.bottom, shown.bottom);
            return true;
        })) {
        std::fprintf(stderr, "vexademodriver: the player did not start playing\n");
        return 1;
    }
    if (!WaitForMovingVideo(window)) {
        std::fprintf(stderr, "vexademodriver: warning: the player's video did not move within %u s\n",
                     static_cast<unsigned>(kVideoMovesWithinMs / 1000));
    }
    DWORD playerPid = 0;
    ::GetWindowThreadProcessId(window, &playerPid);
    ::EnumWindows(RepaintWindowOf, static_cast<LPARAM>(playerPid));
    std::printf("player %ld %ld %ld %ld\n", last.left, last.top, last.right - last.left, last.bottom - last.top);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring folder;
    int timeout = 120;
    bool notice = false;
    bool player = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--install-to") == 0) folder = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--timeout") == 0) timeout = static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10));
        else if (std::wcscmp(argv[i], L"--notice") == 0) notice = std::wcscmp(argv[i + 1], L"yes") == 0;
        else if (std::wcscmp(argv[i], L"--player") == 0) player = std::wcscmp(argv[i + 1], L"yes") == 0;
    }
    if (player) return WaitForPlayer(timeout);
    if (folder.empty() && !notice) {
        std::fprintf(stderr, "usage: vexademodriver --install-to FOLDER | --notice yes | --player yes [--timeout SECONDS]\n");
        return 2;
    }
    if (folder.empty()) return WaitForNotice(FindBox(0), timeout);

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
