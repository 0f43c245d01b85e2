// VEXAPlayer as a whole program under Wine: the argument it insists on, the
// registration of its control (with and without the registration program),
// a missing skin, and the power settings it switches off while it runs.
#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "launcher/LaunchActions.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <vector>
#include <string>

namespace vexa::test {
namespace {

class PlayerStart : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring name = Name();
        m_folder = FreshTestFolder(name);
        for (const wchar_t* file : {L"VEXAPlayer.exe", L"VEXAPlayer.ocx", L"default.zss"})
            ASSERT_TRUE(::CopyFileW(BuildPath(std::wstring(L"dist\\tv\\") + file).c_str(), (m_folder + file).c_str(),
                                    FALSE))
                << file;
        m_log = m_folder + L"control.log";
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", m_log.c_str());
        // The players started inherit this: no live server, the test card.
        PointLiveServerAt();
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", nullptr);
        ForgetLiveServer();
        // Leave the class as the other tests expect to find it: registered
        // from the release folder.
        CallServerExport(m_folder + L"VEXAPlayer.ocx", "DllUnregisterServer");
    }
    static std::wstring Name() {
        const char* n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return std::wstring(n, n + strlen(n));
    }
    void Register() { ASSERT_EQ(CallServerExport(m_folder + L"VEXAPlayer.ocx", "DllRegisterServer"), S_OK); }
    void Unregister() { CallServerExport(m_folder + L"VEXAPlayer.ocx", "DllUnregisterServer"); }

    // Starts the player and expects exactly one message box with `text`,
    // then the process ends with code 0.
    void ExpectOnlyMessage(const std::wstring& arguments, const std::wstring& text) {
        TestProcess player;
        ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", arguments, m_folder));
        HWND box = WaitForMessageBox(player.Pid(), 20000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), text);
        PressDialogButton(box, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(player.WaitExit(20000, &code));
        EXPECT_EQ(code, 0u);
    }

    HWND WaitForPlayerWindow(DWORD pid) {
        WindowQuery query;
        query.pid = pid;
        query.title = L"VEXA Live";
        query.visibleOnly = true;
        return WaitForWindow(query, 30000);
    }

    std::wstring m_folder;
    std::wstring m_log;
};

TEST_F(PlayerStart, WithoutAnArgumentItOnlySaysSo) {
    Register();
    ExpectOnlyMessage(L"", L"不允许用这种方式打开");
    // The control was never made.
    EXPECT_EQ(ReadLogText(m_log), "");
}

TEST_F(PlayerStart, NullOpensTheWindowAndPlaysNothing) {
    Register();
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"NULL", m_folder));
    HWND window = WaitForPlayerWindow(player.Pid());
    ASSERT_NE(window, nullptr);
    RECT rc{};
    ::GetWindowRect(window, &rc);
    EXPECT_EQ(rc.right - rc.left, 528);
    EXPECT_EQ(rc.bottom - rc.top, 372);
    // The control is up: it said "Login..." and then had its name list.
    ASSERT_TRUE(PumpUntil([&] { return ReadLogText(m_log).find("Name List OK!") != std::string::npos; }, 15000));
    EXPECT_EQ(ReadLogText(m_log).find("call 12"), std::string::npos) << ReadLogText(m_log);
    // Closing stops the control and ends the process.
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    DWORD code = 1;
    ASSERT_TRUE(player.WaitExit(15000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_NE(ReadLogText(m_log).find("call 13"), std::string::npos);
}

// The power and screen-saver time-outs are back once the window has closed.
TEST_F(PlayerStart, TheScreenSaverTimeOutIsBackAfterTheWindowCloses) {
    Register();
    UINT saved = 0;
    ::SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &saved, 0);
    ::SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, 840, nullptr, 0);
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"NULL", m_folder));
    HWND window = WaitForPlayerWindow(player.Pid());
    ASSERT_NE(window, nullptr);
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    ASSERT_TRUE(player.WaitExit(15000));
    UINT after = 0;
    ::SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &after, 0);
    ::SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, saved, nullptr, 0);
    EXPECT_EQ(after, 840u);
}

TEST_F(PlayerStart, AQuotedArgumentKeepsItsQuotesAndPlaysAtOnce) {
    Register();
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"\"cctv 1\"", m_folder));
    ASSERT_NE(WaitForPlayerWindow(player.Pid()), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ReadLogText(m_log).find("call 12") != std::string::npos; }, 15000));
    EXPECT_NE(ReadLogText(m_log).find("call 12 \"\\\"cctv 1\\\"\" -> true"), std::string::npos) << ReadLogText(m_log);
    player.Kill();
}

TEST_F(PlayerStart, PlayingFitsTheWindowToTheVideoAndMiniModeShrinksIt) {
    Register();
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"cctv1", m_folder));
    HWND window = WaitForPlayerWindow(player.Pid());
    ASSERT_NE(window, nullptr);
    // The control comes on show 5 s after play; the window then fits the
    // 320 x 240 video: 528 x 468.
    RECT rc{};
    ASSERT_TRUE(PumpUntil(
        [&] {
            ::GetWindowRect(window, &rc);
            return rc.right - rc.left == 528 && rc.bottom - rc.top == 468;
        },
        20000))
        << rc.right - rc.left << " x " << rc.bottom - rc.top;
    FlushPainting(player.Pid());
    CaptureWindow(window, BuildPath(L"screenshot-player.png"));

    // Mini mode: 256 x (240 x 240 / 320 + 69) = 256 x 249, centred.
    const POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), 0);
    RECT mini{};
    ASSERT_TRUE(PumpUntil(
        [&] {
            ::GetWindowRect(window, &mini);
            return mini.right - mini.left == 256;
        },
        10000));
    EXPECT_EQ(mini.bottom - mini.top, 249);
    EXPECT_EQ(mini.left, centre.x - 128);
    EXPECT_EQ(mini.top, centre.y - 124);
    FlushPainting(player.Pid());
    CaptureWindow(window, BuildPath(L"screenshot-player-mini.png"));
    // And back.
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            RECT back{};
            ::GetWindowRect(window, &back);
            return back.left == rc.left && back.top == rc.top && back.right == rc.right && back.bottom == rc.bottom;
        },
        10000));
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    EXPECT_TRUE(player.WaitExit(15000));
}

struct PanelSearch {
    HWND owner;
    HWND found = nullptr;
};

// The player's channel panel: the pop-up its window owns, with the
// open/close button.
BOOL CALLBACK FindPanel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<PanelSearch*>(param);
    if (::GetWindow(hwnd, GW_OWNER) == search->owner && ::GetDlgItem(hwnd, 1001)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CountRows(HWND hwnd, LPARAM param) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    if (wcscmp(name, L"VexaChannelBar") == 0) ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// The height of the part of `hwnd` its window region shows; 0 without one.
int ShownHeight(HWND hwnd) {
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    RECT box{};
    if (::GetWindowRgn(hwnd, region.get()) == ERROR || ::GetRgnBox(region.get(), &box) == ERROR) return 0;
    return box.bottom - box.top;
}

// The launcher's Live TV tile starts "tv\VEXAPlayer.exe NULL" from the
// program folder's "tv\". The player's list comes from the content server
// built into it, here the published demo tree, and its panel opens once the
// control has its name list.
TEST_F(PlayerStart, TheLaunchersLiveTvTileStartsThePlayer) {
    CTestHttpServer server(BuiltInContentPort());
    ASSERT_TRUE(server.IsRunning()) << "the built-in content port is taken";
    ASSERT_TRUE(ServeFolder(server, BuildPath(L"server\\")));
    // The control's live server is the built-in content server too.
    ForgetLiveServer();
    Register();
    const std::wstring program = FreshTestFolder(L"LiveTvTile");
    ASSERT_TRUE(::CreateDirectoryW((program + L"tv").c_str(), nullptr));
    for (const wchar_t* file : {L"VEXAPlayer.exe", L"VEXAPlayer.ocx", L"default.zss"})
        ASSERT_TRUE(::CopyFileW((m_folder + file).c_str(), (program + L"tv\\" + file).c_str(), FALSE));
    LaunchRequest request;
    request.name = L"直播电视";
    request.id = L"1";
    request.url = L"tv\\VEXAPlayer.exe";
    request.programFolder = program;
    RunLaunchAction(request);

    WindowQuery query;
    query.title = L"VEXA Live";
    query.visibleOnly = true;
    HWND window = WaitForWindow(query, 30000);
    ASSERT_NE(window, nullptr);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(process);
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    ASSERT_TRUE(::QueryFullProcessImageNameW(process.get(), 0, image, &size));
    EXPECT_EQ(_wcsicmp(image, (program + L"tv\\VEXAPlayer.exe").c_str()), 0) << image;
    // "NULL": the control comes up and plays nothing.
    ASSERT_TRUE(PumpUntil([&] { return ReadLogText(m_log).find("Name List OK!") != std::string::npos; }, 15000));
    EXPECT_EQ(ReadLogText(m_log).find("call 12"), std::string::npos);

    // The channel package came from the server and its eight channels are
    // rows of the list; the panel has slid open on the hot news.
    PanelSearch search{window};
    ASSERT_TRUE(PumpUntil([&] {
        ::EnumWindows(FindPanel, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, 15000));
    int rows = 0;
    EXPECT_TRUE(PumpUntil([&] {
        rows = 0;
        ::EnumChildWindows(search.found, CountRows, reinterpret_cast<LPARAM>(&rows));
        return rows == 8;
    }, 20000)) << rows;
    EXPECT_TRUE(PumpUntil([&] { return ShownHeight(search.found) == 180; }, 15000)) << ShownHeight(search.found);
    EXPECT_NE(::GetFileAttributesW((program + L"tv\\data\\channel.data").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(server.RequestCount("/vexachannels/channel.zip"), 1u);
    EXPECT_TRUE(PumpUntil([&] { return server.RequestCount("/vexa_hot/hot.html") > 0; }, 15000));
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }, 15000));
}

TEST_F(PlayerStart, AnUnregisteredControlWithoutItsRegistrationProgramStops) {
    Unregister();
    ExpectOnlyMessage(L"NULL", L"请下载VEXAPlayerOcxReg.exe进行注册");
}

TEST_F(PlayerStart, TheRegistrationProgramRegistersTheControl) {
    Unregister();
    ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\tv\\VEXAPlayerOcxReg.exe").c_str(),
                            (m_folder + L"VEXAPlayerOcxReg.exe").c_str(), FALSE));
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"NULL", m_folder));
    HWND window = WaitForPlayerWindow(player.Pid());
    ASSERT_NE(window, nullptr);
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    EXPECT_TRUE(player.WaitExit(15000));
}

TEST_F(PlayerStart, AFailingRegistrationProgramRunsOnceAndThePlayerStops) {
    Unregister();
    ASSERT_TRUE(::CopyFileW(BuildPath(L"components\\VEXAPlayerOcxReg-fails.exe").c_str(),
                            (m_folder + L"VEXAPlayerOcxReg.exe").c_str(), FALSE));
    const std::wstring runs = m_folder + L"registrar.log";
    ::SetEnvironmentVariableW(L"VEXA_REGISTRAR_LOG", runs.c_str());
    ExpectOnlyMessage(L"NULL", L"The VEXAZepPlayer.ocx \n have not been registed!");
    ::SetEnvironmentVariableW(L"VEXA_REGISTRAR_LOG", nullptr);
    EXPECT_EQ(ReadLogText(runs), "run\r\n");
}

TEST_F(PlayerStart, AMissingSkinIsToldAndThePlayerEnds) {
    Register();
    ASSERT_TRUE(::DeleteFileW((m_folder + L"default.zss").c_str()));
    TestProcess player;
    ASSERT_TRUE(player.Start(m_folder + L"VEXAPlayer.exe", L"NULL", m_folder));
    for (const wchar_t* text : {L"Default.zss File Can't Finded!", L"Init Error, Exit!"}) {
        HWND box = WaitForMessageBox(player.Pid(), 20000);
        ASSERT_NE(box, nullptr) << text;
        EXPECT_EQ(MessageBoxText(box), text);
        PressDialogButton(box, IDOK);
        ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(box); }, 5000));
    }
    DWORD code = 1;
    ASSERT_TRUE(player.WaitExit(20000, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace vexa::test
