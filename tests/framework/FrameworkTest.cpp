// The window layer: resource owners, text conversions, program paths, the
// modal loop and message routing, subclassing and stoppable workers.
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "framework/WorkerThread.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vexa {
namespace {

// A dialog template and its edit control, which the test program's resources must provide for
// GetItem(IDC_EDIT) to find the control.
constexpr UINT IDD_PLAIN = 200;
constexpr int IDC_EDIT = 201;

// Moving a UniqueHandle leaves the source empty. reset() closes the handle without changing
// GetLastError, and release() hands ownership out so the bitmap survives. put() exposes the slot
// for an output parameter.
TEST(UniqueResource, OwnsMovesAndKeepsTheLastError) {
    HANDLE raw = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle a(raw);
    UniqueHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);

    ::SetLastError(1234);
    b.reset();
    EXPECT_EQ(::GetLastError(), 1234u);
    // Waiting on the closed handle fails, which shows that reset closed it.
    EXPECT_EQ(::WaitForSingleObject(raw, 0), WAIT_FAILED);  // closed

    UniqueBitmap bitmap(::CreateBitmap(2, 2, 1, 32, nullptr));
    HBITMAP kept = bitmap.release();
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(::GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));
    ::DeleteObject(kept);

    UniqueKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    UniqueFile none;
    // An empty UniqueFile holds INVALID_HANDLE_VALUE, not null.
    EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);
}

// Null input converts to an empty string in both directions.
TEST(Text, ConvertsBetweenUtf8TheCodePageAndWide) {
    const std::wstring wide = L"直播电视 VEXA";
    EXPECT_EQ(Utf8ToWide("\xe7\x9b\xb4\xe6\x92\xad\xe7\x94\xb5\xe8\xa7\x86 VEXA"), wide);
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(WideToUtf8(wide), "\xe7\x9b\xb4\xe6\x92\xad\xe7\x94\xb5\xe8\xa7\x86 VEXA");
    // WideToAnsi goes through the system's active code page, so the test stops unless the machine
    // uses the one the expected bytes were written for.
    ASSERT_EQ(::GetACP(), 936u);
    const std::string gbk = WideToAnsi(wide);
    EXPECT_EQ(gbk, "\xd6\xb1\xb2\xa5\xb5\xe7\xca\xd3 VEXA");
    EXPECT_EQ(AnsiToWide(gbk), wide);
    EXPECT_EQ(WideToAnsi(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(ModulePath, FolderEndsWithABackslash) {
    const std::wstring file = GetModuleFilePath();
    const std::wstring folder = GetModulePath();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(file.substr(0, folder.size()), folder);
    EXPECT_EQ(GetModuleTitle(), L"framework_tests");
    EXPECT_TRUE(FileExists(file));
    // FileExists is false for a folder, even one that exists.
    EXPECT_FALSE(FileExists(folder));  // a folder is not a file
}

// With endWith at -2 the dialog stays open. Any other value makes OnInitDialog post WM_APP, whose
// handler either ends the dialog with that value or, for -1, posts a quit with code 7. Enter
// key-downs are counted and consumed.
class PlainDialog : public CDialog {
public:
    PlainDialog() : CDialog(IDD_PLAIN) {}
    bool initialised = false;
    int enterSeen = 0;
    INT_PTR endWith = -2;

protected:
    BOOL OnInitDialog() override {
        initialised = true;
        // The posted message is handled only once the modal loop runs, so the dialog ends from
        // inside the loop, not during creation.
        if (endWith != -2) ::PostMessageW(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != WM_APP) return false;
        if (endWith == -1) ::PostQuitMessage(7);
        else EndDialog(endWith);
        result = 0;
        return true;
    }
    bool PreTranslateMessage(MSG& msg) override {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
            ++enterSeen;
            return true;
        }
        return false;
    }
};

TEST(Dialog, ModalRunEndsWithEndDialog) {
    PlainDialog dialog;
    dialog.endWith = 42;
    // DoModal returns the value given to EndDialog and has destroyed the window by the time it
    // returns.
    EXPECT_EQ(dialog.DoModal(nullptr), 42);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_FALSE(dialog.IsWindow());
}

// A WM_QUIT received during the modal run ends it with -1, and the quit is posted again so that
// the outer loop still sees code 7.
TEST(Dialog, QuitEndsTheModalRunAndIsPostedAgain) {
    PlainDialog dialog;
    dialog.endWith = -1;
    EXPECT_EQ(dialog.DoModal(nullptr), -1);
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

// RouteMessage offers the message to PreTranslateMessage of the windows from its target up to the
// top-level dialog. An Enter aimed at the edit control is taken by the dialog's override.
TEST(Dialog, ModelessKeysPassPreTranslateFromChildToTop) {
    PlainDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    ::ShowWindow(dialog.GetHwnd(), SW_SHOW);
    MSG enter{dialog.GetItem(IDC_EDIT), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // true means some window took the message, so the caller must not dispatch it.
    EXPECT_TRUE(CDialog::RouteMessage(enter));
    EXPECT_EQ(dialog.enterSeen, 1);
    // Keys it does not take go on to the dialog manager (a tab moves the focus).
    MSG tab{dialog.GetItem(IDC_EDIT), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(CDialog::RouteMessage(tab));
    dialog.EndDialog(0);
    EXPECT_FALSE(dialog.IsWindow());
}

// Counts WM_SETTEXT without handling it and records whether OnFinalMessage ran.
class CountingSubclass : public CSubclassWindow {
public:
    int setText = 0;
    bool finalSeen = false;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT&) override {
        if (msg == WM_SETTEXT) ++setText;
        return false;  // the control still does its own work
    }
    void OnFinalMessage() override { finalSeen = true; }
};

// Attach registers the object for FromHandle and refuses a second object on the same window. After
// Detach, messages no longer reach the object. Destroying an attached window calls OnFinalMessage
// and clears its handle.
TEST(SubclassWindow, SeesMessagesAndLetsTheControlWork) {
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    CountingSubclass sub;
    ASSERT_TRUE(sub.Attach(edit));
    EXPECT_EQ(CWindowBase::FromHandle(edit), &sub);
    CountingSubclass second;
    EXPECT_FALSE(second.Attach(edit));  // one object per window
    ::SetWindowTextW(edit, L"abc");
    EXPECT_EQ(sub.setText, 1);
    wchar_t text[8] = {};
    ::GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"abc");
    sub.Detach();
    ::SetWindowTextW(edit, L"x");
    EXPECT_EQ(sub.setText, 1);
    EXPECT_EQ(CWindowBase::FromHandle(edit), nullptr);

    ASSERT_TRUE(sub.Attach(edit));
    ::DestroyWindow(edit);
    EXPECT_TRUE(sub.finalSeen);
    EXPECT_EQ(sub.GetHwnd(), nullptr);
}

// Someone else's procedure put on the window after ours.
WNDPROC g_laterPrevious = nullptr;
int g_laterSetText = 0;
// Counts WM_SETTEXT and forwards every message to the procedure it replaced.
LRESULT CALLBACK LaterSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT) ++g_laterSetText;
    return ::CallWindowProcW(g_laterPrevious, hwnd, msg, wParam, lParam);
}

// A later subclass above ours keeps receiving messages and passing them down through our detached
// procedure to the control.
TEST(SubclassWindow, ALaterSubclassKeepsWorkingWhenOursLetsGo) {
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    CountingSubclass sub;
    ASSERT_TRUE(sub.Attach(edit));
    g_laterSetText = 0;
    g_laterPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterSubclass)));
    sub.Detach();  // ours cannot leave the middle of the chain: it passes messages on
    ::SetWindowTextW(edit, L"abc");
    EXPECT_EQ(g_laterSetText, 1);
    EXPECT_EQ(sub.setText, 0);
    wchar_t text[8] = {};
    ::GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"abc");

    ASSERT_TRUE(sub.Attach(edit));  // and serves a new object from there
    ::SetWindowTextW(edit, L"de");
    EXPECT_EQ(sub.setText, 1);
    // The later procedure counted both texts, "abc" and "de", while ours saw only "de" after
    // reattaching.
    EXPECT_EQ(g_laterSetText, 2);
    ::GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"de");
    ::DestroyWindow(edit);
    EXPECT_TRUE(sub.finalSeen);
    EXPECT_EQ(sub.GetHwnd(), nullptr);
}

// Start runs the function on a new thread and refuses a second start while one is running. Stop
// signals, waits up to the given milliseconds, and returns true when the thread exits in time.
// ExitCode reports the function's return value.
TEST(WorkerThread, StopsCooperativelyAndReportsItsResult) {
    CWorkerThread worker;
    std::atomic<int> rounds{0};
    ASSERT_TRUE(worker.Start([&](CWorkerThread& self) -> DWORD {
        while (!self.WaitForStop(5)) ++rounds;
        return 9;
    }));
    EXPECT_FALSE(worker.Start([](CWorkerThread&) -> DWORD { return 0; }));  // one at a time
    ASSERT_TRUE(test::WaitUntil([&] { return rounds > 2; }));
    EXPECT_TRUE(worker.Stop(2000));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.ExitCode(), 9u);
}

// When the thread does not exit within the wait, Stop returns false and the thread is no longer
// running afterwards.
TEST(WorkerThread, TerminatesAThreadThatIgnoresTheStop) {
    CWorkerThread worker;
    HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(worker.Start([never](CWorkerThread&) -> DWORD {
        ::WaitForSingleObject(never, INFINITE);
        return 0;
    }));
    EXPECT_FALSE(worker.Stop(100));
    EXPECT_FALSE(worker.IsRunning());
    ::CloseHandle(never);
}

// The worker's SendMessage to a window of the stopping thread waits until that thread handles sent
// messages. StopPumpingSent handles them while it waits, so the worker finishes and the stop
// succeeds.
TEST(WorkerThread, StopPumpingSentAnswersMessagesTheWorkerSends) {
    HWND target = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    CWorkerThread worker;
    std::atomic<bool> sent{false};
    ASSERT_TRUE(worker.Start([&](CWorkerThread& self) -> DWORD {
        self.WaitForStop(10000);
        // Sending to the stopping thread's window must not dead-lock it.
        ::SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"done"));
        sent = true;
        return 0;
    }));
    EXPECT_TRUE(worker.StopPumpingSent(5000));
    EXPECT_TRUE(sent);
    ::DestroyWindow(target);
}

}  // namespace
}  // namespace vexa
