// The launcher's windows in this process: the box in normal and setup mode,
// its tray icon and menu, title-bar buttons, companions, progress display,
// window region, the translucent progress strip and the shortcuts.
#include "framework/ComPtr.h"
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "launcher/BoxMainDlg.h"
#include "launcher/Messages.h"
#include "service/ProgressBar.h"
#include "launcher/Shortcuts.h"
#include "framework/FileOps.h"
#include "launcher/resource.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <thread>

#include <vector>

namespace vexa::test {
namespace {

// Shell_NotifyIcon stand-in: records the calls instead of using a task bar.
std::vector<DWORD> g_trayCalls;
// Records each message it is given in g_trayCalls, in call order, so tests can count the adds and
// deletes. It reports success only when it is handed icon data, so a call without data looks like
// a failure to the box.
BOOL WINAPI RecordTrayCall(DWORD message, PNOTIFYICONDATAW data) {
    g_trayCalls.push_back(message);
    return data != nullptr;
}

// A window that declines every message it receives. The strip test uses it only as some other
// window that takes activation away from the strip.
class PlainWindow : public CWindow {
protected:
    bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

// Each test owns one box and at most one content server. Open builds the box and waits until it
// has laid itself out. TearDown takes the box down, whether or not the test already destroyed the
// window itself.
class Box : public ::testing::Test {
protected:
    // Opens the box with or without "default.zss" in the program folder.
    void Open(bool withSkin) {
        // The box checks the built-in server at start: answer it quietly.
        if (!m_server) m_server = StartQuietContentServer();
        // The server is kept if the test started it before calling Open, as the tile test does to
        // script its replies. It must be listening before the box starts, because the box queries
        // it during start-up.
        ASSERT_TRUE(m_server->IsRunning()) << "the built-in content port is taken";
        // Whether the skin file is in the program folder decides the mode. With the file the box
        // opens in normal mode; without it, in setup mode, as NormalModeLayout and
        // SetupModeWithoutASkin show.
        const std::wstring skin = GetModulePath() + L"default.zss";
        // Overwriting is allowed, so a copy left by an earlier test is replaced. The delete in the
        // other branch is not checked, because the file may already be absent.
        if (withSkin) ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\default.zss").c_str(), skin.c_str(), FALSE));
        else ::DeleteFileW(skin.c_str());
        // The record is cleared before the box exists, so the counts reflect only this box.
        // NormalModeLayout, for example, expects exactly one NIM_ADD.
        g_trayCalls.clear();
        m_box = std::make_unique<CBoxMainDlg>();
        // The hook has to be set before Create, because the icon is added while start-up is still
        // running.
        m_box->SetTrayFunction(RecordTrayCall);
        ASSERT_TRUE(m_box->Create(nullptr));
        // Timer 101 places the panels right after start.
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(m_box->TopPanel().GetHwnd()) != FALSE; }));
    }
    // The window is destroyed only if it is still alive, since some tests close or destroy it
    // themselves. Pumping afterwards drains whatever the teardown posted, so nothing is left
    // queued for the next test.
    void TearDown() override {
        if (m_box && m_box->IsWindow()) ::DestroyWindow(m_box->GetHwnd());
        m_box.reset();
        PumpPending();
    }
    // Valid only after Open, or after a test has created m_box itself.
    HWND Main() const { return m_box->GetHwnd(); }
    // Rectangles are in screen coordinates, so the layout numbers in the tests are screen
    // positions. A failed call leaves all zeros.
    static RECT WindowRect(HWND hwnd) {
        RECT rc{};
        ::GetWindowRect(hwnd, &rc);
        return rc;
    }
    static bool IsTopMost(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

    // Lives across Open calls. Open starts the server only when this is still empty.
    std::unique_ptr<CTestHttpServer> m_server;
    std::unique_ptr<CBoxMainDlg> m_box;
};

// The box sits at the screen origin, 351 by 281 pixels. The close button starts 35 pixels from the
// right edge (351 - 316).
TEST_F(Box, NormalModeLayout) {
    Open(true);
    EXPECT_EQ(m_box->m_bSetupMode, 0);
    const RECT rc = WindowRect(Main());
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right - rc.left, 351);
    EXPECT_EQ(rc.bottom - rc.top, 281);
    EXPECT_EQ(WindowText(Main()), L"VEXA Box");
    // The box marks its window with a property. Only its presence is checked here, and the destroy
    // test below covers its removal.
    EXPECT_TRUE(::GetPropW(Main(), L"vexabox"));
    for (int id : {IDC_BTN_MIN, IDC_BTN_SETTOTOP, IDC_BTN_CLOSE}) EXPECT_NE(m_box->TitleButton(id), nullptr) << id;
    EXPECT_EQ(WindowRect(m_box->TitleButton(IDC_BTN_CLOSE)).left, 316);

    const RECT top = WindowRect(m_box->TopPanel().GetHwnd());
    const RECT bottom = WindowRect(m_box->BottomPanel().GetHwnd());
    EXPECT_EQ(top.left, 7);
    EXPECT_EQ(top.top, 27);
    EXPECT_EQ(top.right - top.left, 336);
    EXPECT_EQ(top.bottom - top.top, 144);
    // 171 = 27 + 144, so the bottom panel begins exactly where the top panel ends.
    EXPECT_EQ(bottom.top, 171);
    EXPECT_EQ(bottom.bottom - bottom.top, 102);
    EXPECT_FALSE(::IsWindowVisible(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER)));
    // In normal mode the install folder is the program's own folder, and its edit box stays
    // hidden.
    EXPECT_EQ(m_box->TopPanel().installFolder, GetModulePath());

    ASSERT_EQ(g_trayCalls.size(), 1u);
    EXPECT_EQ(g_trayCalls[0], static_cast<DWORD>(NIM_ADD));
    const NOTIFYICONDATAW& nid = m_box->TrayIcon();
    EXPECT_EQ(nid.cbSize, 936u);
    EXPECT_EQ(nid.uID, 100u);
    EXPECT_EQ(nid.uCallbackMessage, static_cast<UINT>(WM_USER + 909));
    EXPECT_STREQ(nid.szTip, L"VEXA Box");

    // The hiding and feed timers run in normal mode.
    EXPECT_TRUE(::KillTimer(Main(), kTimerHidePanels));
    EXPECT_TRUE(::KillTimer(Main(), kTimerStartFeeds));
}

// Setup mode spreads to both panels. The close button is not created, and the folder, browse, next
// and cancel controls are shown.
TEST_F(Box, SetupModeWithoutASkin) {
    Open(false);
    EXPECT_EQ(m_box->m_bSetupMode, 1);
    EXPECT_EQ(m_box->TopPanel().m_bSetupMode, 1);
    EXPECT_EQ(m_box->BottomPanel().m_bSetupMode, 1);
    EXPECT_EQ(m_box->TitleButton(IDC_BTN_CLOSE), nullptr);
    EXPECT_TRUE(::IsWindowVisible(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER)));
    EXPECT_TRUE(::IsWindowVisible(m_box->TopPanel().GetItem(IDC_BROWSE)));
    EXPECT_TRUE(::IsWindowVisible(m_box->BottomPanel().GetItem(IDC_NEXT)));
    EXPECT_TRUE(::IsWindowVisible(m_box->BottomPanel().GetItem(IDC_CANCELSETUP)));
    // The proposed folder is the program folder plus a "vexabox" subfolder, with a trailing
    // separator.
    EXPECT_EQ(WindowText(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER)), GetModulePath() + L"vexabox\\");
    // FALSE means neither the hiding timer nor the feed timer was ever set in setup mode.
    EXPECT_FALSE(::KillTimer(Main(), kTimerHidePanels));
    EXPECT_FALSE(::KillTimer(Main(), kTimerStartFeeds));

    // The main window paints the setup blue.
    ::UpdateWindow(Main());
    // UpdateWindow has just forced the pending paint, so the sampled pixel shows the painted
    // background. The expected colour equals the bar colour of the setup palette tested in
    // PalettesAndText.
    WindowDC dc(Main());
    EXPECT_EQ(::GetPixel(dc.get(), 3, 100), RGB(24, 116, 239));
}

// Clicking next with a usable folder starts the install. The box adds a trailing separator to the
// folder, gives it to the tile list, creates its data folder, locks the page, and switches the
// progress bar to the setup palette.
TEST_F(Box, InstallStepStartsTheServiceInTheChosenFolder) {
    Open(false);
    const std::wstring target = FreshTestFolder(L"InstallTarget");
    ::SetWindowTextW(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER), (target + L"box").c_str());
    // BM_CLICK is sent, not posted, so the whole step has run by the time SendMessage returns.
    HWND next = m_box->BottomPanel().GetItem(IDC_NEXT);
    ::SendMessageW(next, BM_CLICK, 0, 0);
    // Typed ".../InstallTarget\box" becomes ".../InstallTarget\box\" here and in the tile list's
    // program folder.
    EXPECT_EQ(m_box->TopPanel().installFolder, target + L"box\\");
    EXPECT_EQ(m_box->TileList().ProgramFolder(), target + L"box\\");
    EXPECT_NE(::GetFileAttributesW((target + L"box\\data").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(::IsWindowEnabled(next));
    EXPECT_FALSE(::IsWindowVisible(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER)));
    EXPECT_EQ(m_box->TopPanel().m_strPrompt, L"正在下载必要的组件，请稍候......");
    EXPECT_EQ(m_box->TileList().ProgressWindow().Bar().GetBarColour(), RGB(24, 116, 239));
    // The version check asks the server.
    EXPECT_TRUE(PumpUntil([&] { return m_server->RequestCount("/vexabox/versionnumber.txt") > 0; }, 10000));
}

// When the folder cannot be created, the box shows one message and puts the choosing page back as
// it was.
TEST_F(Box, InstallStepReturnsToChoosingWhenTheFolderCannotBeUsed) {
    Open(false);
    // A plain folder name, below a file: the folder cannot be made.
    const std::wstring blocker = FreshTestFolder(L"InstallRefused") + L"afile";
    // A regular file now sits where a folder component would have to go, so nothing can be created
    // beneath it.
    ASSERT_TRUE(WriteWholeFile(blocker, "in the way"));
    const std::wstring target = blocker + L"\\box";
    ::SetWindowTextW(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER), target.c_str());
    HWND next = m_box->BottomPanel().GetItem(IDC_NEXT);
    std::vector<std::wstring> shown;
    {
        // The answerer clicks OK on each message box and keeps its text. The scope ends its watch
        // as soon as the click is over.
        MessageBoxAnswerer answerer(IDOK);
        ::SendMessageW(next, BM_CLICK, 0, 0);
        shown = answerer.Texts();
    }
    ASSERT_EQ(shown.size(), 1u);
    // The reported path already carries the separator the box appended to the typed folder.
    EXPECT_EQ(shown[0], target + L"\\\n 请确认文件路径输入是否正确及对此文件夹的操作权限！");
    EXPECT_TRUE(::IsWindowEnabled(next));
    EXPECT_TRUE(::IsWindowVisible(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER)));
    EXPECT_EQ(m_box->TopPanel().m_strPrompt, L"请选择安装路径：");
}

// A manifest left from an earlier, unfinished run must be removed when the user cancels setup. The
// box then closes itself.
TEST_F(Box, CancelClosesTheBoxAndDropsThePartialManifest) {
    const std::wstring data = GetModulePath() + L"data\\";
    ::CreateDirectoryW(data.c_str(), nullptr);
    // The file is created before Open so it already exists when the box starts. An empty file is
    // enough for the check.
    FILE* f = _wfopen((data + L"update.xml").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    Open(false);
    HWND main = Main();
    ::SendMessageW(m_box->BottomPanel().GetItem(IDC_CANCELSETUP), BM_CLICK, 0, 0);
    EXPECT_EQ(m_box->BottomPanel().m_bCancelled, 1);
    // The test pumps for up to five seconds, waiting for the window to be gone.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main); }, 5000));
    EXPECT_FALSE(FileExists(data + L"update.xml"));
}

// Enter in the folder edit runs the step through the dialog's message routing, even though the
// next button is disabled.
TEST_F(Box, EnterInASetupPageRunsTheInstallStepEvenWithNextDisabled) {
    Open(false);
    HWND next = m_box->BottomPanel().GetItem(IDC_NEXT);
    ::EnableWindow(next, FALSE);
    const std::wstring target = FreshTestFolder(L"EnterTarget");
    ::SetWindowTextW(m_box->TopPanel().GetItem(IDC_INSTALLFOLDER), target.c_str());
    // This message is built by hand and never posted. RouteMessage sees it exactly as a pumped key
    // press would.
    MSG enter{m_box->TopPanel().GetItem(IDC_INSTALLFOLDER), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(CDialog::RouteMessage(enter));
    EXPECT_EQ(m_box->TileList().ProgramFolder(), target);
}

// In normal mode the panels are only decoration. Neither Enter nor the setup-step message may
// change the folder or the prompt, restart the service, remove the icon or quit.
TEST_F(Box, EnterOnADecorativePanelDoesNothing) {
    Open(true);
    const std::wstring folder = m_box->TopPanel().installFolder;
    const std::wstring prompt = m_box->TopPanel().m_strPrompt;
    // What a second start of the service would empty.
    const std::wstring sentinel = m_box->TileList().ProgramFolder() + L"update\\sentinel.bin";
    ASSERT_TRUE(WriteWholeFile(sentinel, "staged"));
    for (HWND target : {m_box->TopPanel().GetHwnd(), m_box->BottomPanel().GetHwnd()}) {
        MSG enter{target, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        // Both panels are tried: the top one and the bottom one.
        EXPECT_TRUE(CDialog::RouteMessage(enter));  // swallowed
    }
    ::SendMessageW(Main(), WM_BOX_SETUPSTEP, 0, 0);
    EXPECT_TRUE(m_box->IsWindow());
    EXPECT_EQ(m_box->TopPanel().installFolder, folder);
    EXPECT_EQ(m_box->TopPanel().m_strPrompt, prompt);
    EXPECT_EQ(m_box->TileList().ProgramFolder(), folder);
    EXPECT_TRUE(FileExists(sentinel));
    EXPECT_EQ(g_trayCalls.size(), 1u);  // the icon was not taken away
    MSG quit;
    // PM_NOREMOVE only looks, so this checks that no WM_QUIT is waiting without taking anything
    // from the queue.
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    ::DeleteFileW(sentinel.c_str());
}

// Folders the service would empty "update" in, or that are the system's own.
TEST_F(Box, InstallStepRefusesFoldersItMustNotTouch) {
    // What a step that took the root of C: would delete first.
    ASSERT_TRUE(CreateFolderChain(L"C:\\update"));
    // These files stand in for the service's own update and data folders at the drive root. The
    // later checks see whether any refused step touched them.
    ASSERT_TRUE(CreateFolderChain(L"C:\\data"));
    ASSERT_TRUE(WriteWholeFile(L"C:\\update\\keep.bin", "keep"));
    ASSERT_TRUE(WriteWholeFile(L"C:\\data\\update.xml", "<update/>"));
    // The real Windows and system folders are read at run time, so the list below uses this
    // machine's paths.
    wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    ::GetSystemDirectoryW(system, MAX_PATH);
    Open(false);
    HWND edit = m_box->TopPanel().GetItem(IDC_INSTALLFOLDER);
    HWND next = m_box->BottomPanel().GetItem(IDC_NEXT);
    // The list covers an empty entry, a relative path, a drive root, drive-relative forms, the
    // Windows folder and a folder below it, the system folder, a network share, and a path with
    // "..".
    const std::wstring refused[] = {
        L"", L"relative\\vexabox", L"C:\\", L"C:", L"C:vexabox", std::wstring(windows),
        std::wstring(windows) + L"\\vexabox", std::wstring(system), L"\\\\server\\share\\vexabox",
        L"C:\\a\\..\\vexabox",
    };
    for (const std::wstring& folder : refused) {
        ::SetWindowTextW(edit, folder.c_str());
        std::vector<std::wstring> shown;
        {
            MessageBoxAnswerer answerer(IDOK);
            ::SendMessageW(next, BM_CLICK, 0, 0);
            shown = answerer.Texts();
        }
        const std::string label = WideToUtf8(folder);
        // Each refused folder produces exactly one message, always with the same text.
        EXPECT_EQ(shown, std::vector<std::wstring>{L"请选择正确的安装路径！"}) << label;
        // The pages are as they were, and nothing started.
        EXPECT_TRUE(::IsWindowEnabled(next)) << label;
        EXPECT_TRUE(::IsWindowVisible(edit)) << label;
        EXPECT_EQ(m_box->TopPanel().m_strPrompt, L"请选择安装路径：") << label;
        // The service must not have started for any of them. Otherwise it could have emptied an
        // update folder there.
        EXPECT_FALSE(m_box->TileList().Service().IsStarted()) << label;
    }
    // The files seeded at the drive root survive every refused attempt.
    EXPECT_TRUE(FileExists(L"C:\\update\\keep.bin"));
    EXPECT_TRUE(FileExists(L"C:\\data\\update.xml"));
    // The seeded folders are removed so they do not outlive the test.
    DeleteTree(L"C:\\update");
    DeleteTree(L"C:\\data");
}

// After the step has started, neither Enter, nor the step message, nor a second StartService may
// run it again. Doing so would throw away a download already under way.
TEST_F(Box, TheInstallStepRunsOnceWhateverIsPressedWhileItRuns) {
    Open(false);
    const std::wstring target = FreshTestFolder(L"StepOnce") + L"box\\";
    HWND edit = m_box->TopPanel().GetItem(IDC_INSTALLFOLDER);
    ::SetWindowTextW(edit, target.c_str());
    ::SendMessageW(m_box->BottomPanel().GetItem(IDC_NEXT), BM_CLICK, 0, 0);
    // This is an assertion because every later check assumes a service that is already running.
    ASSERT_TRUE(m_box->TileList().Service().IsStarted());
    // A download under way: a staged item and the manifest it came with.
    ASSERT_TRUE(WriteWholeFile(target + L"update\\item.bin1", "half"));
    ASSERT_TRUE(WriteWholeFile(target + L"data\\update.xml", "<update/>"));
    // Enter in either page, with "下一步" disabled, and the step's message itself.
    for (HWND page : {edit, m_box->BottomPanel().GetHwnd()}) {
        MSG enter{page, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(CDialog::RouteMessage(enter));
    }
    ::SendMessageW(Main(), WM_BOX_SETUPSTEP, 0, 0);
    // Both staged files survive, the prompt still shows the download, and next stays disabled.
    EXPECT_TRUE(FileExists(target + L"update\\item.bin1"));
    EXPECT_TRUE(FileExists(target + L"data\\update.xml"));
    EXPECT_EQ(m_box->TopPanel().m_strPrompt, L"正在下载必要的组件，请稍候......");
    EXPECT_FALSE(::IsWindowEnabled(m_box->BottomPanel().GetItem(IDC_NEXT)));
    // The service itself starts once, too.
    EXPECT_TRUE(m_box->TileList().StartService());
    EXPECT_TRUE(FileExists(target + L"update\\item.bin1"));
}

// Enter and Escape, each on the main window and on the minimise button: all four are consumed by
// the routing, and the box stays visible.
TEST_F(Box, EnterAndEscapeNeverCloseTheBox) {
    Open(true);
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
        for (HWND target : {Main(), m_box->TitleButton(IDC_BTN_MIN)}) {
            MSG msg{target, WM_KEYDOWN, key, 0, 0, {}};
            EXPECT_TRUE(CDialog::RouteMessage(msg));
        }
    }
    PumpPending();
    EXPECT_TRUE(::IsWindowVisible(Main()));
}

TEST_F(Box, TrayMenuTextFollowsVisibility) {
    Open(true);
    auto itemText = [&] {
        // The menu is built fresh on each call, so its text reflects the box's visibility at that
        // moment.
        UniqueMenu menu = m_box->BuildTrayMenu();
        wchar_t text[32] = {};
        ::GetMenuStringW(::GetSubMenu(menu.get(), 0), ID_TRAY_SHOWHIDE, text, 31, MF_BYCOMMAND);
        return std::wstring(text);
    };
    EXPECT_EQ(itemText(), L"隐藏");
    m_box->HideToTray();
    EXPECT_EQ(itemText(), L"显示");

    // A left click on the icon brings it back, another hides it again.
    ::SendMessageW(Main(), WM_BOX_TRAYICON, kTrayIconId, WM_LBUTTONUP);
    EXPECT_TRUE(::IsWindowVisible(Main()));
    ::SendMessageW(Main(), WM_BOX_TRAYICON, kTrayIconId, WM_LBUTTONUP);
    EXPECT_FALSE(::IsWindowVisible(Main()));
    ::SendMessageW(Main(), WM_COMMAND, ID_TRAY_SHOWHIDE, 0);
    EXPECT_TRUE(::IsWindowVisible(Main()));
}

// Both title buttons hide the box without destroying it or asking to quit. The show-hide command
// then brings it back, so the next button starts from a visible box.
TEST_F(Box, CloseAndMinHideButNeverExit) {
    Open(true);
    for (int id : {IDC_BTN_CLOSE, IDC_BTN_MIN}) {
        ::SendMessageW(m_box->TitleButton(id), BM_CLICK, 0, 0);
        PumpPending();
        EXPECT_TRUE(m_box->IsWindow());
        EXPECT_FALSE(::IsWindowVisible(Main()));
        MSG quit;
        EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
        ::SendMessageW(Main(), WM_COMMAND, ID_TRAY_SHOWHIDE, 0);
    }
}

TEST_F(Box, SetToTopTwiceReturnsToTheFirstState) {
    Open(true);
    HWND button = m_box->TitleButton(IDC_BTN_SETTOTOP);
    // FromHandle maps the button's window back to the framework object behind it, so the latch
    // state can be read.
    auto* skin = static_cast<CSkinButton*>(CWindowBase::FromHandle(button));
    ASSERT_NE(skin, nullptr);
    EXPECT_FALSE(IsTopMost(Main()));
    EXPECT_FALSE(skin->IsLatched());
    ::SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsTopMost(Main()));
    EXPECT_TRUE(skin->IsLatched());
    ::SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsTopMost(Main()));
    EXPECT_FALSE(skin->IsLatched());
}

// Moving the box to (120, 60) carries the visible companions along at their usual offsets. The
// hidden bottom panel stays where it was.
TEST_F(Box, MovingDragsOnlyVisibleCompanions) {
    Open(true);
    HWND top = m_box->TopPanel().GetHwnd();
    HWND bottom = m_box->BottomPanel().GetHwnd();
    HWND progress = m_box->TileList().ProgressWindow().GetHwnd();
    ::ShowWindow(bottom, SW_HIDE);
    ::ShowWindow(progress, SW_SHOWNOACTIVATE);
    const RECT bottomBefore = WindowRect(bottom);

    ::SetWindowPos(Main(), nullptr, 120, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // 120 + 7 and 60 + 27: the same offsets as in NormalModeLayout.
    EXPECT_EQ(WindowRect(top).left, 127);
    EXPECT_EQ(WindowRect(top).top, 87);
    EXPECT_EQ(WindowRect(bottom).left, bottomBefore.left);
    EXPECT_EQ(WindowRect(bottom).top, bottomBefore.top);
    const RECT strip = WindowRect(progress);
    EXPECT_EQ(strip.left, 127);
    // 60 + 171 = 231, so the strip takes the bottom panel's place.
    EXPECT_EQ(strip.top, 231);
    EXPECT_EQ(strip.right - strip.left, 336);
    EXPECT_EQ(strip.bottom - strip.top, 27);
    EXPECT_TRUE(IsTopMost(progress));
}

// The percentage arrives in lParam. The status text is shown for values between 0 and 100 and
// hidden at both ends.
TEST_F(Box, ProgressTextShowsAndHidesAtOneHundred) {
    Open(true);
    HWND status = m_box->BottomPanel().GetItem(IDC_STATUSTEXT);
    ::SendMessageW(Main(), WM_BOX_PROGRESS, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(status));
    ::SendMessageW(Main(), WM_BOX_PROGRESS, 0, 42);
    EXPECT_TRUE(::IsWindowVisible(status));
    EXPECT_EQ(WindowText(status), L"同步数据文件:42%");
    ::SendMessageW(Main(), WM_BOX_PROGRESS, 0, 100);
    EXPECT_FALSE(::IsWindowVisible(status));
}

// Windows broadcasts this registered message when the taskbar is recreated. The box answers with
// exactly one new NIM_ADD.
TEST_F(Box, TaskbarRestartAddsTheTrayIconAgain) {
    Open(true);
    g_trayCalls.clear();
    ::SendMessageW(Main(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    ASSERT_EQ(g_trayCalls.size(), 1u);
    EXPECT_EQ(g_trayCalls[0], static_cast<DWORD>(NIM_ADD));
}

// Points the user's "Desktop" and "Programs" shell folders at other folders
// while it lives. Both keys are set: the shell rewrites "Shell Folders" from
// "User Shell Folders" whenever any process of the prefix looks a folder up,
// so overriding only the first would let such a look-up undo it midway.
class ShellFoldersOverride {
public:
    // For each key, and for each of the two names, the constructor saves the current value and its
    // type, then writes the test folder.
    ShellFoldersOverride(const std::wstring& desktop, const std::wstring& programs) {
        const std::wstring values[] = {desktop, programs};
        for (size_t k = 0; k < 2; ++k) {
            ::RegCreateKeyExW(HKEY_CURRENT_USER, kKeys[k], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_keys[k].put(),
                              nullptr);
            for (size_t i = 0; i < 2; ++i) {
                Saved& saved = m_saved[k][i];
                wchar_t text[MAX_PATH] = {};
                // The size leaves room for one character, so the buffer keeps its terminator even
                // when the stored value fills it.
                DWORD size = sizeof(text) - sizeof(wchar_t);
                saved.present = ::RegQueryValueExW(m_keys[k].get(), kNames[i], nullptr, &saved.type,
                                                   reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
                // When the value was absent, `text` stays empty. `present` is what tells the two
                // cases apart.
                saved.value = text;
                // "Shell Folders" gets REG_SZ and "User Shell Folders" gets REG_EXPAND_SZ.
                Write(k, kNames[i], k == 0 ? REG_SZ : REG_EXPAND_SZ, values[i]);
            }
        }
    }
    // Values that did not exist before are deleted. The others are rewritten with their saved type
    // and text.
    ~ShellFoldersOverride() {
        // "User Shell Folders" first, so a rewrite in between brings back
        // the user's own folders.
        for (size_t k = 2; k-- > 0;) {
            for (size_t i = 0; i < 2; ++i) {
                const Saved& saved = m_saved[k][i];
                if (!saved.present)
                    ::RegDeleteValueW(m_keys[k].get(), kNames[i]);
                else
                    Write(k, kNames[i], saved.type, saved.value);
            }
        }
    }
    ShellFoldersOverride(const ShellFoldersOverride&) = delete;
    ShellFoldersOverride& operator=(const ShellFoldersOverride&) = delete;

private:
    struct Saved {
        bool present = false;
        DWORD type = REG_SZ;
        std::wstring value;
    };
    static constexpr const wchar_t* kKeys[2] = {
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"};
    static constexpr const wchar_t* kNames[2] = {L"Desktop", L"Programs"};
    // The byte count includes the terminator: a four-character value is written as 10 bytes.
    void Write(size_t key, const wchar_t* name, DWORD type, const std::wstring& value) {
        ::RegSetValueExW(m_keys[key].get(), name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    // Index 0 is "Shell Folders" and index 1 is "User Shell Folders", matching kKeys.
    UniqueKey m_keys[2];
    // Indexed first by key, then by value name, in the order of kKeys and kNames.
    Saved m_saved[2][2];
};

// What the box had done at the moment it added its tray icon.
struct TrayMoment {
    bool called = false;
    bool painted = false;  // no part of the box was still waiting for its paint
    bool desktopLink = false;
    bool programsLink = false;
    bool serviceStarted = false;
};
// Reset to all false before the start-up test creates its box.
TrayMoment g_trayMoment;
std::wstring g_desktopFolder;
std::wstring g_programsFolder;
// Set only while the start-up test runs, so the hook can ask the box whether its service has
// started.
CBoxMainDlg* g_startingBox = nullptr;

// Only the first NIM_ADD that comes with data is recorded. Later calls are still answered, but
// they change nothing.
BOOL WINAPI RecordTrayMoment(DWORD message, PNOTIFYICONDATAW data) {
    if (message == NIM_ADD && data && !g_trayMoment.called) {
        RECT pending{};
        g_trayMoment.called = true;
        // GetUpdateRect returns zero when the icon's window has no pending update region, which is
        // what counts as already painted.
        g_trayMoment.painted = !::GetUpdateRect(data->hWnd, &pending, FALSE);
        g_trayMoment.desktopLink = FileExists(g_desktopFolder + L"VEXA Box.lnk");
        g_trayMoment.programsLink = FileExists(g_programsFolder + L"VEXA Box.lnk");
        g_trayMoment.serviceStarted = g_startingBox && g_startingBox->TileList().Service().IsStarted();
    }
    return data != nullptr;
}

// The box comes up painted first; the rest of the start-up follows in its
// own order: the two shortcuts, then the tray icon, then the service.
TEST_F(Box, ShortcutsTrayIconAndServiceFollowTheFirstPaintInTheirOrder) {
    // This test does not use Open, because it has to install its own hook and shell folders before
    // the box exists.
    m_server = StartQuietContentServer();
    ASSERT_TRUE(m_server->IsRunning()) << "the built-in content port is taken";
    // With the skin present, the box starts in normal mode.
    ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\default.zss").c_str(), (GetModulePath() + L"default.zss").c_str(), FALSE));
    g_desktopFolder = FreshTestFolder(L"StartDesktop");
    g_programsFolder = FreshTestFolder(L"StartPrograms");
    // The trailing separator of each folder is dropped for the registry. The link is then expected
    // at folder + link name.
    ShellFoldersOverride folders(g_desktopFolder.substr(0, g_desktopFolder.size() - 1),
                                 g_programsFolder.substr(0, g_programsFolder.size() - 1));
    g_trayMoment = TrayMoment{};
    m_box = std::make_unique<CBoxMainDlg>();
    g_startingBox = m_box.get();
    m_box->SetTrayFunction(RecordTrayMoment);
    // Just after Create, only the window and its buttons exist. The checks below confirm that
    // nothing else has happened yet.
    ASSERT_TRUE(m_box->Create(nullptr));

    // The box is up with its picture and buttons; nothing else has happened.
    EXPECT_TRUE(::IsWindowVisible(Main()));
    EXPECT_NE(m_box->TitleButton(IDC_BTN_CLOSE), nullptr);
    EXPECT_FALSE(g_trayMoment.called);
    EXPECT_FALSE(FileExists(g_desktopFolder + L"VEXA Box.lnk"));
    EXPECT_FALSE(m_box->TileList().Service().IsStarted());

    // Start-up finishes while messages are pumped. The top panel appearing marks that point.
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(m_box->TopPanel().GetHwnd()) != FALSE; }));
    g_startingBox = nullptr;
    EXPECT_TRUE(g_trayMoment.called);
    EXPECT_TRUE(g_trayMoment.painted);
    EXPECT_TRUE(g_trayMoment.desktopLink);
    EXPECT_TRUE(g_trayMoment.programsLink);
    // The service was still stopped when the icon was added, yet it is running now. So it starts
    // after the icon.
    EXPECT_FALSE(g_trayMoment.serviceStarted);
    EXPECT_TRUE(m_box->TileList().Service().IsStarted());
    // The feed timer is set once start-up has finished.
    EXPECT_TRUE(::KillTimer(Main(), kTimerStartFeeds));
}

// Destroying the window ends with NIM_DELETE as the very last tray call.
TEST_F(Box, DestroyingRemovesTheTrayIconAndTheMarker) {
    Open(true);
    g_trayCalls.clear();
    HWND main = Main();
    ::DestroyWindow(main);
    ASSERT_FALSE(g_trayCalls.empty());
    EXPECT_EQ(g_trayCalls.back(), static_cast<DWORD>(NIM_DELETE));
    EXPECT_FALSE(::IsWindow(main));
}

// At both sizes, the top-left and bottom-right pixels lie outside the region, while (6, 0) and the
// centre lie inside. At 400 by 300, for example, (399, 299) is cut away.
TEST_F(Box, RegionHasRoundedCornersAfterEverySizeChange) {
    Open(true);
    for (const SIZE size : {SIZE{351, 281}, SIZE{400, 300}}) {
        ::SetWindowPos(Main(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
        // ERROR would mean the window has no region at all.
        ASSERT_NE(::GetWindowRgn(Main(), region.get()), ERROR);
        EXPECT_FALSE(::PtInRegion(region.get(), 0, 0));
        EXPECT_FALSE(::PtInRegion(region.get(), size.cx - 1, size.cy - 1));
        EXPECT_TRUE(::PtInRegion(region.get(), 6, 0));
        EXPECT_TRUE(::PtInRegion(region.get(), size.cx / 2, size.cy / 2));
    }
}

// The strip is layered with a constant alpha of 180 out of 255, at 336 by 27 pixels.
TEST_F(Box, ProgressStripIsTranslucentAndLetsGoOfTopMost) {
    Open(true);
    CUpdateProgressDlg& strip = m_box->TileList().ProgressWindow();
    EXPECT_TRUE(strip.IsTranslucent());
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(strip.GetHwnd(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 180);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    const RECT rc = WindowRect(strip.GetHwnd());
    EXPECT_EQ(rc.right - rc.left, 336);
    EXPECT_EQ(rc.bottom - rc.top, 27);

    // The user activates the strip, then switches to another window.
    ::SetWindowPos(strip.GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetActiveWindow(strip.GetHwnd());
    // Registers the class that PlainWindow is created with.
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaOtherWindow"));
    PlainWindow other;
    ASSERT_TRUE(other.Create(L"VexaOtherWindow", L"other", WS_POPUP | WS_VISIBLE, 0, 400, 600, 50, 100, nullptr));
    ::SetActiveWindow(other.GetHwnd());
    // Once another window is active, the strip drops its topmost state within five seconds, and it
    // stays at the same x position.
    EXPECT_TRUE(PumpUntil([&] { return !IsTopMost(strip.GetHwnd()); }, 5000));
    EXPECT_EQ(WindowRect(strip.GetHwnd()).left, rc.left);
}

// While an update runs, the hiding tick leaves the panels alone and a click starts nothing. Once
// the update is over, a click hides the panels, and the show message brings them back.
TEST_F(Box, PanelsHideOnTheTimerUnlessAnUpdateRuns) {
    Open(true);
    HWND top = m_box->TopPanel().GetHwnd();
    HWND bottom = m_box->BottomPanel().GetHwnd();
    auto bothVisible = [&] { return ::IsWindowVisible(top) && ::IsWindowVisible(bottom); };
    auto bothHidden = [&] { return !::IsWindowVisible(top) && !::IsWindowVisible(bottom); };

    // During an update the 5-second tick leaves the panels and keeps running,
    // and a click on a panel starts no early hiding.
    m_box->TileList().m_bUpdating = true;
    ::SendMessageW(Main(), WM_TIMER, kTimerHidePanels, 0);
    PumpPending();
    EXPECT_TRUE(bothVisible());
    // TRUE here means the tick left its timer running. This call also stops it.
    EXPECT_TRUE(::KillTimer(Main(), kTimerHidePanels));
    ::SendMessageW(m_box->TopPanel().GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The timer was stopped just above, so FALSE shows the click did not set it again during the
    // update.
    EXPECT_FALSE(::KillTimer(Main(), kTimerHidePanels));

    // Once the update is over a click hides them shortly.
    m_box->TileList().m_bUpdating = false;
    ::SendMessageW(m_box->TopPanel().GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(PumpUntil(bothHidden, 5000));
    // Only the panels go away; the tile list stays.
    EXPECT_TRUE(::IsWindowVisible(m_box->TileList().GetHwnd()));

    // The tile list showing update progress brings them back.
    ::SendMessageW(Main(), WM_BOX_SHOWPANELS, 0, 0);
    EXPECT_TRUE(PumpUntil(bothVisible, 5000));
}

// The slides run on the box's own thread (a slide from another thread would
// end the test program), and of a show and a hide of the same panel the
// later one wins.
TEST_F(Box, PanelSlidesTakeTheirTimeAndTheLaterRequestWins) {
    Open(true);
    HWND top = m_box->TopPanel().GetHwnd();
    HWND bottom = m_box->BottomPanel().GetHwnd();
    // The true and false arguments select one panel each. The slides are settled once neither is
    // moving.
    auto settled = [&] { return !m_box->IsPanelSliding(true) && !m_box->IsPanelSliding(false); };
    // GetWindowRgn returns ERROR when a window has no region. A region therefore means a slide is
    // clipping the panel.
    auto clipped = [](HWND panel) {
        UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
        return ::GetWindowRgn(panel, region.get()) != ERROR;
    };

    // Hiding takes its second; the bottom one ends with timer 103.
    const ULONGLONG hideStart = ::GetTickCount64();
    ::SendMessageW(Main(), WM_TIMER, kTimerHidePanels, 0);
    EXPECT_TRUE(m_box->IsPanelSliding(true) && m_box->IsPanelSliding(false));
    ASSERT_TRUE(PumpUntil([&] { return settled() && !::IsWindowVisible(top) && !::IsWindowVisible(bottom); }, 5000));
    // A hide lasts at least 900 ms measured from the tick.
    EXPECT_GE(::GetTickCount64() - hideStart, 900u);
    // Once a slide has finished, it leaves no region behind.
    EXPECT_FALSE(clipped(top) || clipped(bottom));

    // A show while the hide is on its way: the panels end shown.
    ::SendMessageW(Main(), WM_BOX_SHOWPANELS, 0, 0);
    ASSERT_TRUE(PumpUntil(settled, 5000));
    ::SendMessageW(Main(), WM_TIMER, kTimerHidePanels, 0);
    ASSERT_TRUE(PumpUntil([&] { return clipped(top); }, 5000));
    // Half way out: the panels have slid part of the way and show the rest.
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(top).top < 27 - 40; }, 5000));
    FlushPainting(::GetCurrentProcessId());
    CaptureWindow(Main(), BuildPath(L"screenshot-panels-sliding.png"));
    ::SendMessageW(Main(), WM_BOX_SHOWPANELS, 0, 0);
    ASSERT_TRUE(PumpUntil(settled, 5000));
    EXPECT_TRUE(::IsWindowVisible(top) && ::IsWindowVisible(bottom));
    EXPECT_FALSE(clipped(top) || clipped(bottom));
    const RECT rc = WindowRect(top);
    // The show restores the resting position of (7, 27) from NormalModeLayout.
    EXPECT_EQ(rc.left, 7);
    EXPECT_EQ(rc.top, 27);

    // A hide while the show is on its way: the panels end hidden.
    ::SendMessageW(Main(), WM_TIMER, kTimerHidePanels, 0);
    ASSERT_TRUE(PumpUntil(settled, 5000));
    ::SendMessageW(Main(), WM_BOX_SHOWPANELS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return clipped(bottom); }, 5000));
    ::SendMessageW(Main(), WM_TIMER, kTimerHidePanels, 0);
    ASSERT_TRUE(PumpUntil(settled, 5000));
    EXPECT_FALSE(::IsWindowVisible(top) || ::IsWindowVisible(bottom));
}

// The system menu carries the About item. Choosing it opens a modal dialog, which a second thread
// inspects and closes.
TEST_F(Box, SystemMenuOpensTheAboutBox) {
    Open(true);
    wchar_t item[64] = {};
    ::GetMenuStringW(::GetSystemMenu(Main(), FALSE), IDM_ABOUTBOX, item, 63, MF_BYCOMMAND);
    EXPECT_STREQ(item, L"关于 VEXABOX(&A)...");

    bool sawVersion = false;
    const DWORD uiThread = ::GetCurrentThreadId();
    // The About box runs a modal loop on this thread, so only another thread can find it and press
    // its button.
    std::thread closer([&] {
        WindowQuery query;
        query.pid = ::GetCurrentProcessId();
        query.title = L"关于 VEXABOX";
        query.visibleOnly = true;
        HWND about = WaitForWindow(query, 10000);
        if (!about) {
            ::PostThreadMessageW(uiThread, WM_QUIT, 0, 0);  // end the modal run so the test can fail
            return;
        }
        // The version line is a static control, matched by its exact text.
        sawVersion = ::FindWindowExW(about, nullptr, L"Static", L"VEXABOX 1.0 版") != nullptr;
        FlushPainting(::GetCurrentProcessId());
        CaptureWindow(about, BuildPath(L"screenshot-about.png"));
        PressDialogButton(about, IDOK);
    });
    // Returns when the modal About box has been closed.
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // The join comes after SendMessage returns, which happens only once the dialog has closed.
    closer.join();
    MSG quit;
    // PM_REMOVE also takes away the quit the closer may have posted, so it cannot end a later
    // pump.
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the About box never showed";
    EXPECT_TRUE(sawVersion);
    // Ending the modal dialog enables the main window again.
    EXPECT_TRUE(::IsWindowEnabled(Main()));
}

// The data folder is removed so the tiles come from the served tree. The scripted version file
// replaces the one in the tree.
TEST_F(Box, ShowsTheServersTilesUnderTheSkinnedScrollBar) {
    // The published demo tree, with a version file that asks for nothing.
    DeleteTree(GetModulePath() + L"data");
    m_server = StartQuietContentServer();
    ASSERT_TRUE(ServeFolder(*m_server, BuildPath(L"server\\")));
    HttpReply quiet;
    quiet.body = "no range";
    m_server->Script("/vexabox/versionnumber.txt", quiet);
    Open(true);

    CTileListDlg& list = m_box->TileList();
    ASSERT_TRUE(PumpUntil([&] {
        // Exactly 12 tiles are expected, and each must have its picture before the test continues.
        if (list.TileCount() != 12) return false;
        for (size_t i = 0; i < 12; ++i)
            if (!list.Tile(i)->HasPicture()) return false;
        return true;
    }, 20000));
    // The panels slide away; the grid is what remains.
    ::SendMessageW(Main(), WM_BOX_HIDEPANELS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(m_box->BottomPanel().GetHwnd()); }, 5000));
    CSkinScrollFrame* frame = m_box->ContentView().ScrollFrame();
    ASSERT_NE(frame, nullptr);
    // The skinned bar selected by `true` is visible over the tile grid.
    EXPECT_TRUE(::IsWindowVisible(frame->GetBar(true).GetHwnd()));

    // Hover the sixth tile the way a pointer does.
    HWND hovered = list.Tile(5)->GetHwnd();
    RECT rc{};
    ::GetWindowRect(hovered, &rc);
    ::SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::SendMessageW(hovered, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
    // After the cursor moves onto the sixth tile and a mouse move is sent to it, the tile reports
    // being hovered.
    EXPECT_TRUE(list.Tile(5)->IsHovered());
    FlushPainting(::GetCurrentProcessId());
    EXPECT_TRUE(CaptureWindow(Main(), BuildPath(L"screenshot-tiles.png")));
}

// Code pages 936 and 950 get their own tooltip texts. Every other code page shown falls back to
// the button's name, as with 1252 and 437.
TEST(TitleButtonTooltip, FollowsTheCodePage) {
    struct Case { UINT cp; const wchar_t* name; const wchar_t* text; };
    const Case cases[] = {
        {936, L"Min", L"最小化"}, {936, L"SetToTop", L"窗口置顶"}, {936, L"Close", L"关闭"},
        {950, L"Min", L"最小化"}, {950, L"SetToTop", L"視窗置頂"}, {950, L"Close", L"關閉"},
        {1252, L"Min", L"Min"}, {1252, L"SetToTop", L"SetToTop"}, {437, L"Close", L"Close"},
    };
    for (const Case& c : cases) EXPECT_STREQ(TitleButtonTooltip(c.cp, c.name), c.text) << c.cp;
}

// --- the progress bar widget ---------------------------------------------------------

class ProgressOwner : public CWindow {
public:
    // Each WM_BOX_PROGRESS lParam, in the order it arrived.
    std::vector<LPARAM> percents;

protected:
    // Only WM_BOX_PROGRESS is handled. Every other message is declined.
    bool HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) override {
        if (msg != WM_BOX_PROGRESS) return false;
        percents.push_back(lParam);
        result = 0;
        return true;
    }
};

// A range of 0 to 1000 over 336 pixels. Positions 1 and 2 stay at width 0, 500 gives 168 pixels,
// which is 50%, and 501 also rounds down to 168. So only three notifications arrive.
TEST(ProgressBar, NotifiesOnlyWhenTheDrawnWidthChanges) {
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaProgressOwner"));
    ProgressOwner owner;
    ASSERT_TRUE(owner.Create(L"VexaProgressOwner", L"", WS_POPUP, 0, 0, 0, 400, 100, nullptr));
    // The control has the same size as the progress strip, 336 by 27 pixels.
    HWND control = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 336, 27,
                                     owner.GetHwnd(), nullptr, nullptr, nullptr);
    CProgressBar bar;
    ASSERT_TRUE(bar.Attach(control));
    bar.SetNotifyWindow(owner.GetHwnd());
    bar.SetRange(0, 1000);

    bar.SetPos(0);     // first drawing: width 0
    bar.SetPos(1);     // 0.336 px: still 0
    bar.SetPos(2);     // still 0
    bar.SetPos(500);   // 168 px
    bar.SetPos(501);   // 168 px
    bar.SetPos(1000);  // 336 px
    EXPECT_EQ(owner.percents, (std::vector<LPARAM>{0, 50, 100}));

    CProgressBar detached;
    // Without an attached control, SetPos returns -1.
    EXPECT_EQ(detached.SetPos(5), -1);
}

TEST(ProgressBar, PalettesAndText) {
    CProgressBar bar;
    // The default palette, before any switch.
    EXPECT_EQ(bar.GetBarColour(), RGB(213, 127, 125));
    EXPECT_EQ(bar.GetRestColour(), RGB(180, 26, 24));
    EXPECT_EQ(bar.GetBarTextColour(), RGB(29, 152, 12));
    EXPECT_EQ(bar.GetRestTextColour(), RGB(0, 0, 0));
    // After the switch, the bar colour is the same blue that the setup-mode window paints.
    bar.UseSetupPalette();
    EXPECT_EQ(bar.GetBarColour(), RGB(24, 116, 239));
    EXPECT_EQ(bar.GetRestColour(), RGB(0, 0, 0));
    EXPECT_EQ(bar.GetBarTextColour(), RGB(255, 255, 255));
    EXPECT_EQ(bar.GetRestTextColour(), RGB(255, 255, 255));
}

// --- shortcuts -----------------------------------------------------------------------

class Shortcuts : public ::testing::Test {
protected:
    // `loaded` stays false when any step of reading fails, and the strings are then empty.
    struct Link {
        bool loaded = false;
        std::wstring path, folder, description;
    };
    static Link ReadLink(const std::wstring& file) {
        Link link;
        // COM is initialised only for the length of this call.
        ComInit com;
        ComPtr<IShellLinkW> shell;
        ComPtr<IPersistFile> persist;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      shell.put_void())) ||
            FAILED(shell.As(persist)) || FAILED(persist->Load(file.c_str(), STGM_READ)))
            return link;
        // One buffer serves all three reads, and each call overwrites it.
        wchar_t text[MAX_PATH] = {};
        // SLGP_RAWPATH returns the target as stored, without expanding environment variables.
        shell->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        link.path = text;
        shell->GetWorkingDirectory(text, MAX_PATH);
        link.folder = text;
        shell->GetDescription(text, MAX_PATH);
        link.description = text;
        link.loaded = true;
        return link;
    }

    // Removes one pair of quotes, and only when they enclose the whole string. For example,
    // "\"C:\\a.exe\"" becomes C:\a.exe, while a lone quote character is left as it is.
    static std::wstring Unquoted(std::wstring path) {
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
        return path;
    }
};

// Both links are written into the overridden folders. Each one names the running program as its
// target and the program's folder as its working folder.
TEST_F(Shortcuts, BothLinksPointAtTheRunningProgram) {
    const std::wstring desktop = FreshTestFolder(L"ShortcutDesktop");
    const std::wstring programs = FreshTestFolder(L"ShortcutPrograms");
    // The trailing separator is dropped for the registry, just as in the start-up test.
    ShellFoldersOverride folders(desktop.substr(0, desktop.size() - 1), programs.substr(0, programs.size() - 1));
    WriteBoxShortcut(nullptr, L"Desktop");
    WriteBoxShortcut(nullptr, L"Programs");
    for (const std::wstring& folder : {desktop, programs}) {
        const Link link = ReadLink(folder + L"VEXA Box.lnk");
        ASSERT_TRUE(link.loaded);
        // Wine's shell link drops the quotes the target is given with (the
        // fields themselves are checked below); the program is the same.
        const std::wstring program = GetModuleFilePath();
        // Only the quotes are removed before comparing. ShortcutFields below checks the quoted
        // form itself.
        EXPECT_EQ(Unquoted(link.path), program);
        EXPECT_EQ(link.folder, GetModulePath());
        EXPECT_EQ(link.description, L"VEXA Box");
    }
}

// The target is always quoted, and the working folder is the program's folder with its trailing
// separator. For example, E:\vexabox.exe gives E:\.
TEST(ShortcutFields, TheTargetIsQuotedEvenWithoutBlanks) {
    const struct {
        const wchar_t* program;
        const wchar_t* target;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\vexabox\\vexabox.exe", L"\"C:\\vexabox\\vexabox.exe\"", L"C:\\vexabox\\"},
        {L"D:\\My Apps\\VEXA\\vexabox.exe", L"\"D:\\My Apps\\VEXA\\vexabox.exe\"", L"D:\\My Apps\\VEXA\\"},
        {L"E:\\vexabox.exe", L"\"E:\\vexabox.exe\"", L"E:\\"},
    };
    for (const auto& c : cases) {
        // Computes the fields purely from the given path, without writing any link.
        const ShortcutFields fields = BoxShortcutFields(c.program);
        EXPECT_EQ(fields.target, c.target);
        EXPECT_EQ(fields.workingFolder, c.folder);
        EXPECT_EQ(fields.description, L"VEXA Box");
    }
}

// With no "Programs" value, the Programs link cannot be written. The Desktop link that follows
// must still be written.
TEST_F(Shortcuts, MissingProgramsValueStillWritesTheDesktopLink) {
    const std::wstring desktop = FreshTestFolder(L"ShortcutDesktopOnly");
    const std::wstring programs = FreshTestFolder(L"ShortcutProgramsGone");
    ShellFoldersOverride folders(desktop.substr(0, desktop.size() - 1), programs.substr(0, programs.size() - 1));
    // The key is opened with set rights only, just enough to delete the value.
    UniqueKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              0, KEY_SET_VALUE, key.put()),
              ERROR_SUCCESS);
    ::RegDeleteValueW(key.get(), L"Programs");
    // The Programs link is asked for first, so a failure there is shown not to stop the Desktop
    // link.
    WriteBoxShortcut(nullptr, L"Programs");
    WriteBoxShortcut(nullptr, L"Desktop");
    EXPECT_TRUE(FileExists(desktop + L"VEXA Box.lnk")) << desktop;
    // The Desktop link exists, and it also loads as a valid shell link.
    EXPECT_TRUE(ReadLink(desktop + L"VEXA Box.lnk").loaded);
    // No stray link where the missing folder would have put it.
    EXPECT_FALSE(FileExists(L"\\VEXA Box.lnk"));
}

}  // namespace
}  // namespace vexa::test
