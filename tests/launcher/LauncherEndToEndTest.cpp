// vexabox as a whole program under Wine: single instance, -d: and -c:,
// setup mode without a skin, and screenshots of both looks.
#include "framework/ModulePath.h"
#include "launcher/resource.h"
#include "tests/launcher/LauncherDriving.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

class Launcher : public ::testing::Test {
protected:
    // A fresh install folder holding the launcher (and the skin unless told).
    std::wstring Install(bool withSkin = true) {
        const std::wstring name = AnsiToWideName(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::wstring folder = FreshTestFolder(name);
        EXPECT_TRUE(::CopyFileW(BuildPath(L"dist\\vexabox.exe").c_str(), (folder + L"vexabox.exe").c_str(), FALSE));
        if (withSkin) {
            EXPECT_TRUE(::CopyFileW(BuildPath(L"dist\\default.zss").c_str(), (folder + L"default.zss").c_str(), FALSE));
        }
        return folder;
    }
    static std::wstring AnsiToWideName(const char* s) { return std::wstring(s, s + strlen(s)); }

    static HWND WaitForBox(DWORD pid, DWORD timeoutMs = 15000) {
        WindowQuery query;
        query.pid = pid;
        query.property = L"vexabox";
        return WaitForWindow(query, timeoutMs);
    }
    static size_t BoxCount() {
        WindowQuery query;
        query.property = L"vexabox";
        return FindTopWindows(query).size();
    }
    // Ends a launcher the way a user does: the tray menu's exit command.
    static bool Quit(TestProcess& process, HWND box) {
        ::PostMessageW(box, WM_COMMAND, ID_TRAY_EXIT, 0);
        DWORD code = 1;
        return process.WaitExit(10000, &code) && code == 0;
    }

    void SetUp() override {
        ASSERT_EQ(BoxCount(), 0u) << "a launcher from an earlier test still runs";
        // Launchers check the built-in server at start: answer them quietly.
        m_server = StartQuietContentServer();
        ASSERT_TRUE(m_server->IsRunning()) << "the built-in content port is taken";
    }

    std::unique_ptr<CTestHttpServer> m_server;
};

TEST_F(Launcher, SecondStartActivatesTheFirstAndLeaves) {
    const std::wstring folder = Install();
    TestProcess first;
    ASSERT_TRUE(first.Start(folder + L"vexabox.exe", L"", folder));
    HWND box = WaitForBox(first.Pid());
    ASSERT_NE(box, nullptr);
    ::ShowWindow(box, SW_HIDE);  // as if hidden to the tray

    TestProcess second;
    ASSERT_TRUE(second.Start(folder + L"vexabox.exe", L"", folder));
    DWORD code = 1;
    ASSERT_TRUE(second.WaitExit(15000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(BoxCount(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(box) != FALSE; }, 5000));
    EXPECT_TRUE(Quit(first, box));
}

TEST_F(Launcher, DeleteOptionRemovesTheFileAndStartsNormally) {
    const std::wstring folder = Install();
    const std::wstring doomed = folder + L"old.tmp";
    const std::wstring kept = folder + L"kept.tmp";
    for (const std::wstring& path : {doomed, kept}) {
        FILE* f = _wfopen(path.c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    TestProcess launcher;
    ASSERT_TRUE(launcher.Start(folder + L"vexabox.exe", L"-d:\"" + doomed + L"\" -d:\"" + kept, folder));
    HWND box = WaitForBox(launcher.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(FileExists(doomed));
    EXPECT_TRUE(FileExists(kept));  // no closing quote: ignored
    EXPECT_TRUE(Quit(launcher, box));
}

TEST_F(Launcher, ReplaceOptionCopiesItselfOverTheTargetAndStartsIt) {
    const std::wstring installed = Install();
    const std::wstring staging = FreshTestFolder(L"ReplaceStaging");
    ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\vexabox.exe").c_str(), (staging + L"vexabox.exe").c_str(), FALSE));
    // The installed file is something else until the hand-off replaces it.
    FILE* f = _wfopen((installed + L"vexabox.exe").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fputs("old", f);
    fclose(f);

    TestProcess copy;
    ASSERT_TRUE(copy.Start(staging + L"vexabox.exe", L"-c:\"" + installed + L"vexabox.exe\"", staging));
    DWORD code = 1;
    ASSERT_TRUE(copy.WaitExit(15000, &code));
    EXPECT_EQ(code, 0u);

    HWND box = WaitForStartedBox(copy.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(QuitStartedBox(box));
    std::vector<unsigned char> head(2);
    FILE* check = _wfopen((installed + L"vexabox.exe").c_str(), L"rb");
    ASSERT_NE(check, nullptr);
    fread(head.data(), 1, 2, check);
    fclose(check);
    EXPECT_EQ(head[0], 'M');
    EXPECT_EQ(head[1], 'Z');
}

TEST_F(Launcher, LockedTargetGivesUpAndRunsWithoutTheLock) {
    const std::wstring folder = Install();
    const std::wstring staging = FreshTestFolder(L"LockedStaging");
    ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\vexabox.exe").c_str(), (staging + L"vexabox.exe").c_str(), FALSE));
    UniqueFile lock(::CreateFileW((folder + L"vexabox.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);

    const ULONGLONG start = ::GetTickCount64();
    TestProcess copy;
    ASSERT_TRUE(copy.Start(staging + L"vexabox.exe", L"-c:\"" + folder + L"vexabox.exe\"", staging));
    HWND box = WaitForBox(copy.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_GE(::GetTickCount64() - start, 1900u);  // twenty tries, 100 ms apart
    lock.reset();

    // It holds no lock: a normal start runs beside it.
    TestProcess normal;
    ASSERT_TRUE(normal.Start(folder + L"vexabox.exe", L"", folder));
    HWND second = WaitForBox(normal.Pid());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Quit(normal, second));
    EXPECT_TRUE(Quit(copy, box));
}

TEST_F(Launcher, MissingOrDamagedSkinStartsSetupMode) {
    for (const bool damaged : {false, true}) {
        const std::wstring folder = Install(false);
        if (damaged) {
            FILE* f = _wfopen((folder + L"default.zss").c_str(), L"wb");
            ASSERT_NE(f, nullptr);
            fputs("PK\x03\x04 not really an archive", f);
            fclose(f);
        }
        TestProcess launcher;
        ASSERT_TRUE(launcher.Start(folder + L"vexabox.exe", L"", folder));
        HWND box = WaitForBox(launcher.Pid());
        ASSERT_NE(box, nullptr);
        HWND edit = nullptr, next = nullptr;
        ASSERT_TRUE(WaitForSetupPages(launcher.Pid(), edit, next));
        EXPECT_EQ(WindowText(edit), folder + L"vexabox\\");
        EXPECT_EQ(::GetDlgItem(box, IDC_BTN_CLOSE), nullptr);  // no skin, no title-bar buttons
        if (!damaged) {
            FlushPainting(launcher.Pid());
            CaptureWindow(box, BuildPath(L"screenshot-setup-mode.png"));
        }
        EXPECT_TRUE(Quit(launcher, box));
    }
}

TEST_F(Launcher, SetupStartsAnAlreadyInstalledCopyAndLeaves) {
    const std::wstring setupFolder = Install(false);
    const std::wstring installed = FreshTestFolder(L"AlreadyInstalled");
    for (const wchar_t* name : {L"vexabox.exe", L"default.zss"})
        ASSERT_TRUE(::CopyFileW(BuildPath(std::wstring(L"dist\\") + name).c_str(), (installed + name).c_str(), FALSE));

    TestProcess setup;
    ASSERT_TRUE(setup.Start(setupFolder + L"vexabox.exe", L"", setupFolder));
    HWND edit = nullptr, next = nullptr;
    ASSERT_TRUE(WaitForSetupPages(setup.Pid(), edit, next));
    // The folder is typed without its trailing backslash.
    InstallInto(edit, next, installed.substr(0, installed.size() - 1));

    DWORD code = 1;
    ASSERT_TRUE(setup.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
    HWND box = WaitForStartedBox(setup.Pid());
    ASSERT_NE(box, nullptr);
    // The installed copy has its skin: normal mode, with title-bar buttons.
    EXPECT_TRUE(PumpUntil([&] { return ::GetDlgItem(box, IDC_BTN_CLOSE) != nullptr; }, 10000));
    EXPECT_TRUE(QuitStartedBox(box));
}

TEST_F(Launcher, NormalModeShowsTheSkinnedBox) {
    const std::wstring folder = Install();
    TestProcess launcher;
    ASSERT_TRUE(launcher.Start(folder + L"vexabox.exe", L"", folder));
    HWND box = WaitForBox(launcher.Pid());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ::GetDlgItem(box, IDC_BTN_CLOSE) != nullptr; }, 10000));
    HWND edit = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (edit = PanelItem(launcher.Pid(), IDC_INSTALLFOLDER)) != nullptr; }, 10000));
    EXPECT_FALSE(::IsWindowVisible(edit));
    EXPECT_EQ(WindowText(edit), folder);
    RECT rc{};
    ::GetWindowRect(box, &rc);
    EXPECT_EQ(rc.right - rc.left, 351);
    EXPECT_EQ(rc.bottom - rc.top, 281);
    // The panels are placed over the content by a short timer after start.
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(::GetParent(edit)) != FALSE; }, 5000));
    FlushPainting(launcher.Pid());
    CaptureWindow(box, BuildPath(L"screenshot-normal-mode.png"));
    EXPECT_TRUE(Quit(launcher, box));
}

}  // namespace
}  // namespace vexa::test
