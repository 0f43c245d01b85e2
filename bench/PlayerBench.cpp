// Player benchmark driver: the player's CPU use and private bytes while idle
// (started with "NULL": the window and the control up, nothing playing) and
// while playing the stand-in control's test card at 25 frames a second,
// beside a bare Win32 window measured the same way in the same run.
//   player_bench --player PATH --bare PATH [--seconds N] [--rounds N]
// Each measurement starts the program, waits for its window, lets it settle,
// then reads its CPU time (kernel + user, GetProcessTimes) over N seconds
// and its private bytes (GetProcessMemoryInfo) at the end.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowDeadlineMs = 30000;
// The player shows its control 5 s after a play; the card is then running.
constexpr DWORD kPlayingSettleMs = 6500;
constexpr DWORD kIdleSettleMs = 2000;

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && ::IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CpuTime100ns(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

struct Sample {
    double cpuPercent = 0;
    double privateMb = 0;
};

bool Measure(const std::wstring& path, const std::wstring& argument, DWORD settleMs, DWORD seconds, Sample& sample) {
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!argument.empty()) commandLine += L" " + argument;
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                          &pi))
        return false;
    ::CloseHandle(pi.hThread);
    Search search{pi.dwProcessId, nullptr};
    for (DWORD waited = 0; !search.found && waited < kWindowDeadlineMs; waited += 10) {
        ::EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) ::Sleep(10);
    }
    bool ok = search.found != nullptr;
    if (ok) {
        ::Sleep(settleMs);
        const ULONGLONG cpuBefore = CpuTime100ns(pi.hProcess);
        const ULONGLONG wallBefore = ::GetTickCount64();
        ::Sleep(seconds * 1000);
        const ULONGLONG cpu = CpuTime100ns(pi.hProcess) - cpuBefore;
        const ULONGLONG wall = ::GetTickCount64() - wallBefore;
        sample.cpuPercent = wall ? 100.0 * (static_cast<double>(cpu) / 10000.0) / static_cast<double>(wall) : 0;
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof(memory);
        if (::GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
            sample.privateMb = static_cast<double>(memory.PrivateUsage) / (1024.0 * 1024.0);
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hProcess);
    return ok;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring player;
    std::wstring bare;
    DWORD seconds = 5;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--player") == 0) player = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--bare") == 0) bare = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--seconds") == 0) seconds = static_cast<DWORD>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (std::wcscmp(argv[i], L"--rounds") == 0) rounds = static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10));
    }
    if (player.empty() || bare.empty()) {
        std::fprintf(stderr, "usage: player_bench --player PATH --bare PATH [--seconds N] [--rounds N]\n");
        return 2;
    }
    struct Case {
        const char* name;
        const std::wstring* path;
        const wchar_t* argument;
        DWORD settle;
        std::vector<double> cpu;
        std::vector<double> memory;
    } cases[] = {
        {"bare window", &bare, L"", kIdleSettleMs, {}, {}},
        {"player idle", &player, L"NULL", kIdleSettleMs, {}, {}},
        {"player playing", &player, L"benchcard", kPlayingSettleMs, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Case& c : cases) {
            Sample sample;
            if (!Measure(*c.path, c.argument, c.settle, seconds, sample)) {
                std::fprintf(stderr, "player_bench: %s did not show a window\n", c.name);
                return 1;
            }
            c.cpu.push_back(sample.cpuPercent);
            c.memory.push_back(sample.privateMb);
        }
    }
    std::printf("player: medians over %d rounds of %lu s each\n", rounds, static_cast<unsigned long>(seconds));
    std::printf("  %-16s %8s %12s\n", "", "CPU %", "private MB");
    for (const Case& c : cases) std::printf("  %-16s %8.2f %12.2f\n", c.name, Median(c.cpu), Median(c.memory));
    const double bareMemory = Median(cases[0].memory);
    if (bareMemory > 0)
        std::printf("  private bytes beside the bare window: idle %.2fx, playing %.2fx\n",
                    Median(cases[1].memory) / bareMemory, Median(cases[2].memory) / bareMemory);
    return 0;
}
