#include "Processes.h"

#include "framework/FileOps.h"
#include "framework/ModulePath.h"
#include "tests/portable/Png.h"
#include "tests/support/Pump.h"

#include <winternl.h>

#include <cstdint>
#include <cstdio>

namespace vexa::test {

// --- processes -----------------------------------------------------------------

TestProcess::~TestProcess() { Kill(); }

bool TestProcess::Start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& workFolder) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          workFolder.empty() ? nullptr : workFolder.c_str(), &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    m_process.reset(pi.hProcess);
    m_pid = pi.dwProcessId;
    return true;
}

bool TestProcess::IsRunning() const {
    return m_process && ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT;
}

bool TestProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!m_process) return false;
    const bool ended = PumpUntil([this] { return !IsRunning(); }, timeoutMs);
    if (ended && exitCode) ::GetExitCodeProcess(m_process.get(), exitCode);
    return ended;
}

void TestProcess::Kill() {
    if (IsRunning()) {
        ::TerminateProcess(m_process.get(), 255);
        ::WaitForSingleObject(m_process.get(), 5000);
    }
}

// --- windows -------------------------------------------------------------------

std::wstring WindowText(HWND hwnd) {
    // WM_GETTEXT rather than GetWindowText, which does not ask controls of
    // other processes (an edit field keeps its own text).
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, 1023, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

namespace {

std::wstring ClassName(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 255);
    return name;
}

struct EnumState {
    const WindowQuery* query;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    const WindowQuery& q = *state->query;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (q.pid && pid != q.pid) return TRUE;
    if (q.visibleOnly && !::IsWindowVisible(hwnd)) return TRUE;
    if (!q.className.empty() && ClassName(hwnd) != q.className) return TRUE;
    if (!q.title.empty() && WindowText(hwnd) != q.title) return TRUE;
    if (!q.property.empty() && !::GetPropW(hwnd, q.property.c_str())) return TRUE;
    state->found.push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> FindTopWindows(const WindowQuery& query) {
    EnumState state{&query, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs) {
    HWND found = nullptr;
    PumpUntil([&] {
        const auto windows = FindTopWindows(query);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    }, timeoutMs);
    return found;
}

std::wstring MessageBoxText(HWND box) {
    // The message text is the static control with id 0xFFFF.
    HWND text = ::GetDlgItem(box, 0xFFFF);
    return text ? WindowText(text) : std::wstring();
}

bool PressDialogButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    if (!button) return false;
    return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs, const std::function<bool(HWND)>& accept) {
    WindowQuery query;
    query.pid = pid;
    query.className = L"#32770";
    query.visibleOnly = true;
    HWND found = nullptr;
    PumpUntil([&] {
        for (HWND hwnd : FindTopWindows(query)) {
            if (::GetDlgItem(hwnd, 0xFFFF) && (!accept || accept(hwnd))) {
                found = hwnd;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

void FlushPainting(DWORD pid) {
    WindowQuery query;
    query.pid = pid;
    query.visibleOnly = true;
    for (HWND hwnd : FindTopWindows(query))
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

bool CaptureWindow(HWND hwnd, const std::wstring& pngPath) {
    RECT rc{};
    return ::GetWindowRect(hwnd, &rc) && CaptureScreenRect(rc, pngPath);
}

bool CaptureScreenRect(const RECT& rc, const std::wstring& pngPath) {
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;

    WindowDC screen(nullptr);
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    UniqueBitmap dib(::CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !dib) return false;
    {
        SelectGuard select(dc.get(), dib.get());
        if (!::BitBlt(dc.get(), 0, 0, width, height, screen.get(), rc.left, rc.top, SRCCOPY)) return false;
    }
    ::GdiFlush();
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    const auto* bgra = static_cast<const unsigned char*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
    }
    const std::vector<unsigned char> png = EncodePng(width, height, rgb);
    UniqueFile file(::CreateFileW(pngPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && !png.empty() && ::WriteFile(file.get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
           written == png.size();
}

// --- GDI objects ---------------------------------------------------------------

namespace {

// Wine keeps its GDI handle table in the process (PEB GdiSharedHandleTable)
// and does not implement GetGuiResources; an entry is in use when its type
// byte is set.
#pragma pack(push, 1)
struct WineGdiEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
#pragma pack(pop)
static_assert(sizeof(WineGdiEntry) == 24, "Wine's handle entry layout");

int CountWineGdiObjects() {
    const auto* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* table = *reinterpret_cast<const WineGdiEntry* const*>(peb + 0x94);
    if (!table) return -1;
    int count = 0;
    for (int i = 0; i < 0x10000; ++i)
        if (table[i].type) ++count;
    return count;
}

bool RunningOnWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

int CountGdiObjects() {
    if (RunningOnWine()) return CountWineGdiObjects();
    return static_cast<int>(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
}

// --- folders -------------------------------------------------------------------


std::wstring FreshTestFolder(const std::wstring& name) {
    const std::wstring root = GetModulePath() + L"testdata\\";
    ::CreateDirectoryW(root.c_str(), nullptr);
    std::wstring safe = name;
    for (wchar_t& c : safe)
        if (wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    const std::wstring folder = root + safe + L"\\";
    DeleteTree(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring BuildPath(const std::wstring& relative) {
    // The build folder is a host path; Wine shows the host's root as Z:.
    std::wstring root = L"Z:" VEXA_BUILD_DIR;
    for (wchar_t& c : root)
        if (c == L'/') c = L'\\';
    return root + L"\\" + relative;
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace vexa::test
