// End-to-end helpers: start a program, wait for it, find its windows, read
// and answer its message boxes, and capture windows to PNG files.
#pragma once

#include "framework/Handles.h"

#include <functional>
#include <string>
#include <vector>

namespace vexa::test {

class TestProcess {
public:
    TestProcess() = default;
    ~TestProcess();  // kills the process if it still runs
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Starts `exe` with `arguments` (the command line is "exe" arguments)
    // in `workFolder` (empty: the current folder).
    bool Start(const std::wstring& exe, const std::wstring& arguments = L"", const std::wstring& workFolder = L"");
    DWORD Pid() const { return m_pid; }
    HANDLE Handle() const { return m_process.get(); }
    bool IsRunning() const;
    // Waits for the exit; true with the exit code when it came in time.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    void Kill();

private:
    UniqueHandle m_process;
    DWORD m_pid = 0;
};

struct WindowQuery {
    DWORD pid = 0;              // 0: any process
    std::wstring className;     // empty: any
    std::wstring title;         // empty: any
    std::wstring property;      // empty: any; else the window must carry it
    bool visibleOnly = false;
};

std::vector<HWND> FindTopWindows(const WindowQuery& query);
// Waits (pumping this thread's messages) for a window that matches.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs = 10000);

// The text of a message box (a dialog of class "#32770").
std::wstring MessageBoxText(HWND box);
std::wstring WindowText(HWND hwnd);
// Presses button `id` (IDOK, IDYES, ...) of a dialog.
bool PressDialogButton(HWND dialog, int id);
// Waits for a message box of process `pid` (0: any) and returns it.
// With `accept`, only a box it accepts counts (a question with certain
// buttons, say).
HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs = 10000, const std::function<bool(HWND)>& accept = {});

// Has every top-level window of `pid` (and its children) paint now, so a
// capture that follows shows finished drawing.
void FlushPainting(DWORD pid);
// Copies the screen area of `hwnd` into a PNG file; false on failure.
bool CaptureWindow(HWND hwnd, const std::wstring& pngPath);
// The same for a rectangle of the screen.
bool CaptureScreenRect(const RECT& rect, const std::wstring& pngPath);

// The size of the file at `path`; -1 when there is none.
long long FileSize(const std::wstring& path);

// Live GDI objects of this process (system count, or Wine's handle table).
int CountGdiObjects();

// A fresh, empty folder for one test below the test program's folder, with a
// trailing backslash.
std::wstring FreshTestFolder(const std::wstring& name);
// Folder of the test programs' build output that holds `relative`.
std::wstring BuildPath(const std::wstring& relative);

}  // namespace vexa::test
