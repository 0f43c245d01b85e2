// Start-up benchmark driver: starts two programs alternately, several rounds,
// and measures each from the outside, from just before CreateProcess:
//  - visible: until a top-level window of the new process is visible (the
//    window list polled every millisecond);
//  - painted: until the screen shows something at the middle of that window
//    (the screen's pixel there polled until it is no longer black, which an
//    X window shows before its first paint under Wine's X11 driver);
//  - the process's commit charge (PagefileUsage and PrivateUsage of
//    GetProcessMemoryInfo) when the window is found visible, and again after
//    a settling time.
// Each program is then asked to close (WM_CLOSE) and, if it has not ended
// within a few seconds, ended.
//   startup_bench --program NAME PATH --program NAME PATH [--rounds N] [--settle MS]
// The first program is compared with the second (the yardstick).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kVisibleDeadlineMs = 30000;
constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kPaintDeadlineMs = 5000;
// A pause after each program has ended, for whatever it left running (the
// shell's helpers for new shortcuts, say) to finish before the next start.
constexpr DWORD kQuietMs = 500;

struct Program {
    std::wstring name;
    std::wstring path;
    std::vector<double> seconds;
    std::vector<double> paintedSeconds;
    std::vector<double> commitAtVisible;  // MB
    std::vector<double> commitSettled;    // MB
};

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || !::IsWindowVisible(hwnd)) return TRUE;
    search->found = hwnd;
    return FALSE;
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Commit charge in MB; PagefileUsage and PrivateUsage are the same figure
// on Windows' own books, the larger is taken should they differ.
double CommitMegabytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters)))
        return -1.0;
    const SIZE_T bytes = std::max(counters.PagefileUsage, counters.PrivateUsage);
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The moment the screen shows a non-black pixel at the middle of `window`,
// or -1 when it does not within a few seconds.
double WaitForPaint(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return -1;
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    HDC screen = ::GetDC(nullptr);
    double paintedAt = -1;
    const double deadline = Now() + kPaintDeadlineMs / 1000.0;
    while (screen && Now() < deadline) {
        const COLORREF pixel = ::GetPixel(screen, x, y);
        if (pixel != RGB(0, 0, 0) && pixel != CLR_INVALID) {
            paintedAt = Now();
            break;
        }
        ::Sleep(1);
    }
    if (screen) ::ReleaseDC(nullptr, screen);
    return paintedAt;
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h) ::CloseHandle(h);
    }
};

bool RunOnce(Program& program, DWORD settleMs, bool record) {
    std::wstring folder = program.path;
    const size_t slash = folder.find_last_of(L'\\');
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    std::wstring commandLine = L"\"" + program.path + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!::CreateProcessW(program.path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        std::fprintf(stderr, "startup_bench: cannot start %ls (error %lu)\n", program.path.c_str(), ::GetLastError());
        return false;
    }
    Handle process{pi.hProcess};
    Handle thread{pi.hThread};

    Search search{pi.dwProcessId, nullptr};
    double visibleAt = 0;
    for (;;) {
        ::EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            visibleAt = Now();
            break;
        }
        if (::WaitForSingleObject(process.h, 1) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "startup_bench: %ls ended without showing a window\n", program.name.c_str());
            return false;
        }
        if (Now() - start > kVisibleDeadlineMs / 1000.0) {
            std::fprintf(stderr, "startup_bench: %ls showed no window in time\n", program.name.c_str());
            ::TerminateProcess(process.h, 1);
            return false;
        }
    }
    const double commit = CommitMegabytes(process.h);
    const double paintedAt = WaitForPaint(search.found);
    ::WaitForSingleObject(process.h, settleMs);
    const double settled = CommitMegabytes(process.h);

    ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.h, kCloseWaitMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.h, 0);
        ::WaitForSingleObject(process.h, kCloseWaitMs);
    }
    ::Sleep(kQuietMs);
    if (record) {
        program.seconds.push_back(visibleAt - start);
        program.paintedSeconds.push_back(paintedAt < 0 ? -1.0 : paintedAt - start);
        program.commitAtVisible.push_back(commit);
        program.commitSettled.push_back(settled);
    }
    return true;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Lowest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void PrintSummary(const Program& p) {
    std::printf("%-6ls visible %.3f s (median; best %.3f), painted %.3f s (median; best %.3f), "
                "commit %.2f MB at visible, %.2f MB settled\n",
                p.name.c_str(), Median(p.seconds), Lowest(p.seconds), Median(p.paintedSeconds),
                Lowest(p.paintedSeconds), Median(p.commitAtVisible), Median(p.commitSettled));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<Program> programs;
    int rounds = 9;
    DWORD settleMs = 1500;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--program") == 0 && i + 2 < argc) {
            programs.push_back(Program{argv[i + 1], argv[i + 2], {}, {}, {}, {}});
            i += 2;
        } else if (std::wcscmp(argv[i], L"--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, _wtoi(argv[++i]));
        } else if (std::wcscmp(argv[i], L"--settle") == 0 && i + 1 < argc) {
            settleMs = static_cast<DWORD>(std::max(0, _wtoi(argv[++i])));
        }
    }
    if (programs.size() != 2) {
        std::fprintf(stderr, "usage: startup_bench --program NAME PATH --program NAME PATH [--rounds N] [--settle MS]\n");
        return 2;
    }

    // One unrecorded start of each: the first start after a build pays for
    // reading the files and the system's own first-use work.
    for (Program& p : programs)
        if (!RunOnce(p, 0, false)) return 1;
    for (int round = 1; round <= rounds; ++round) {
        for (Program& p : programs)
            if (!RunOnce(p, settleMs, true)) return 1;
        std::printf("round %d:", round);
        for (const Program& p : programs)
            std::printf("  %ls visible %.3f s, painted %.3f s, %.2f MB", p.name.c_str(), p.seconds.back(),
                        p.paintedSeconds.back(), p.commitAtVisible.back());
        std::printf("\n");
    }
    for (const Program& p : programs) PrintSummary(p);
    const Program& subject = programs[0];
    const Program& yardstick = programs[1];
    std::printf("ratio %ls / %ls: time to visible %.2fx (goal <= 1.5x; best %.2fx), to painted %.2fx (best %.2fx), "
                "commit %.2fx at visible (goal <= 2x), %.2fx settled\n",
                subject.name.c_str(), yardstick.name.c_str(), Median(subject.seconds) / Median(yardstick.seconds),
                Lowest(subject.seconds) / Lowest(yardstick.seconds),
                Median(subject.paintedSeconds) / Median(yardstick.paintedSeconds),
                Lowest(subject.paintedSeconds) / Lowest(yardstick.paintedSeconds),
                Median(subject.commitAtVisible) / Median(yardstick.commitAtVisible),
                Median(subject.commitSettled) / Median(yardstick.commitSettled));
    return 0;
}
