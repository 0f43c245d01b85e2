// The player window in process, hosting the real stand-in player control
// and the Flash stand-in (both registered in the test prefix): the order of
// the calls of a play, the Flash movies, the control coming on show, the
// window fitting the video, maximise and restore, the control's events,
// volume and mute, Enter and Esc, the title, and the border grips.
#include "player/PlayerDlg.h"

#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "player/resource.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::PumpUntil;
using test::ReadLogText;
// Position of `line` in the log at or after `from`; npos when missing.
size_t Find(const std::string& log, const std::string& line, size_t from = 0) { return log.find(line, from); }

RECT WindowRect(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterPlayerStandIns(), S_OK); }
    static void TearDownTestSuite() { test::UnregisterPlayerStandIns(); }

    void SetUp() override {
        m_folder = test::FreshTestFolder(L"player_window");
        m_playerLog = m_folder + L"player.log";
        m_flashLog = m_folder + L"flash.log";
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", m_playerLog.c_str());
        ::SetEnvironmentVariableW(L"VEXA_FLASH_LOG", m_flashLog.c_str());
        test::PointLiveServerAt();
        m_ole.Start();
        m_dialog = std::make_unique<CPlayerDlg>();
        m_dialog->SetCommandLine(L"VEXAPlayer.exe NULL");
        ASSERT_TRUE(m_dialog->Create(nullptr));
        m_hwnd = m_dialog->GetHwnd();
        // The control is up once it has its name list.
        ASSERT_TRUE(PumpUntil([&] { return Log().find("Name List OK!") != std::string::npos; }, 10000));
    }
    void TearDown() override {
        if (m_dialog && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
        m_dialog.reset();
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", nullptr);
        ::SetEnvironmentVariableW(L"VEXA_FLASH_LOG", nullptr);
        test::ForgetLiveServer();
    }

    std::string Log() const { return ReadLogText(m_playerLog); }
    std::string FlashLog() const { return ReadLogText(m_flashLog); }
    void Command(int id) { ::SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void PlayAndWaitForFit(const std::wstring& id, int width, int height) {
        m_dialog->SetPlayId(id);
        Command(IDC_BTN_PLAY);
        ASSERT_TRUE(PumpUntil(
            [&] {
                const RECT rc = WindowRect(m_hwnd);
                return rc.right - rc.left == width && rc.bottom - rc.top == height;
            },
            15000))
            << "window " << WindowRect(m_hwnd).right - WindowRect(m_hwnd).left << " x "
            << WindowRect(m_hwnd).bottom - WindowRect(m_hwnd).top;
    }

    OleInit m_ole;
    std::wstring m_folder;
    std::wstring m_playerLog;
    std::wstring m_flashLog;
    std::unique_ptr<CPlayerDlg> m_dialog;
    HWND m_hwnd = nullptr;
};

TEST_F(PlayerWindow, APlayStopsPreparesAndPlaysThenShowsTheControlFiveSecondsLater) {
    EXPECT_FALSE(m_dialog->Player().IsVisible());
    // At start the Flash control shows the sponsor's logo movie.
    const std::wstring folder = GetModulePath();
    const std::string logo = "LoadMovie 0 " + WideToUtf8(folder + L"VEXAOlympicsLive_NorvelLogo.swf");
    EXPECT_NE(FlashLog().find(logo), std::string::npos) << FlashLog();

    m_dialog->SetPlayId(L"cctv1");
    const size_t before = Log().size();
    const ULONGLONG start = ::GetTickCount64();
    Command(IDC_BTN_PLAY);
    const std::string log = Log();
    const size_t stop = Find(log, "call 13", before);
    const size_t prepare = Find(log, "call 27", stop);
    const size_t play = Find(log, "call 12 \"cctv1\" -> true", prepare);
    EXPECT_NE(stop, std::string::npos) << log;
    EXPECT_NE(prepare, std::string::npos) << log;
    EXPECT_NE(play, std::string::npos) << log;
    EXPECT_TRUE(m_dialog->PlayId().empty());
    // The Flash control plays the channel's intro and then the logo, both
    // at layer 0, while the player control stays hidden.
    const std::string flash = FlashLog();
    const size_t intro = flash.rfind("LoadMovie 0 " + WideToUtf8(folder + L"VEXALive.swf"));
    ASSERT_NE(intro, std::string::npos) << flash;
    EXPECT_NE(flash.find(logo, intro), std::string::npos) << flash;
    EXPECT_FALSE(m_dialog->Player().IsVisible());
    EXPECT_TRUE(m_dialog->Flash().IsVisible());
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Player().IsVisible(); }, 10000));
    EXPECT_GE(::GetTickCount64() - start, 4900u);
    EXPECT_FALSE(m_dialog->Flash().IsVisible());
}

TEST_F(PlayerWindow, TheWindowFitsTheVideosSize) {
    const struct {
        const wchar_t* id;
        int width;
        int height;
    } cases[] = {
        {L"cctv1", 528, 468},
        {L"cctv2@640x480", 656, 564},
        {L"cctv3@176x144", 528, 502},
        {L"cctv4@720x576", 736, 660},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PlayAndWaitForFit(c.id, c.width, c.height);
    }
}

TEST_F(PlayerWindow, MaximiseFillsTheWorkAreaAndRestoreGivesTheOldRectangleBack) {
    const RECT before = WindowRect(m_hwnd);
    Command(IDC_BTN_MAXIMIZE);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT maximised = WindowRect(m_hwnd);
    EXPECT_TRUE(::EqualRect(&maximised, &work));
    EXPECT_TRUE(m_dialog->IsMaximized());
    EXPECT_FALSE(::IsWindowEnabled(m_dialog->Button(IDC_BTN_MINIMODE).GetHwnd()));
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(::IsWindowEnabled(m_dialog->GripAt(i).GetHwnd())) << i;
    EXPECT_EQ(m_dialog->Button(IDC_BTN_MAXIMIZE).GetToolTip().GetText(), L"还原");
    Command(IDC_BTN_MAXIMIZE);
    const RECT after = WindowRect(m_hwnd);
    EXPECT_TRUE(::EqualRect(&before, &after));
    EXPECT_TRUE(::IsWindowEnabled(m_dialog->Button(IDC_BTN_MINIMODE).GetHwnd()));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(::IsWindowEnabled(m_dialog->GripAt(i).GetHwnd())) << i;
    EXPECT_EQ(m_dialog->Button(IDC_BTN_MAXIMIZE).GetToolTip().GetText(), L"最大化");
}

TEST_F(PlayerWindow, TheControlsEventsAreTakenOnce) {
    // The control's own "Name List OK!" came at start.
    EXPECT_EQ(m_dialog->AvailabilityChecks(), 1);
    EXPECT_EQ(m_dialog->Buffer().GetValue(), 100);
    EXPECT_FALSE(m_dialog->Buffer().IsBusy());
    m_dialog->HandleControlEvent(L"Name List OK!");
    EXPECT_EQ(m_dialog->AvailabilityChecks(), 1);
    // A second "Login..." no longer makes the indicator busy.
    m_dialog->HandleControlEvent(L"Login...");
    EXPECT_FALSE(m_dialog->Buffer().IsBusy());
}

TEST_F(PlayerWindow, ARegionRefusalIsToldInItsOwnBox) {
    test::MessageBoxAnswerer answerer;
    m_dialog->SetPlayId(L"area51");
    Command(IDC_BTN_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return !answerer.Texts().empty(); }, 10000));
    EXPECT_EQ(answerer.Texts()[0], L"对不起，你所在的地域不允许观看此频道，请更换其它频道进行观看！");
}

TEST_F(PlayerWindow, VolumeAndMuteReachTheControl) {
    size_t before = Log().size();
    int value = 70;
    ::SendMessageW(m_hwnd, WM_PLAYER_VOLUME, 0, reinterpret_cast<LPARAM>(&value));
    std::string log = Log();
    const size_t volume = Find(log, "call 14 70", before);
    EXPECT_NE(volume, std::string::npos) << log;
    EXPECT_NE(Find(log, "call 15 0", volume), std::string::npos) << log;

    before = log.size();
    Command(IDC_BTN_MUTE);
    EXPECT_TRUE(m_dialog->IsMute());
    EXPECT_NE(Find(Log(), "call 15 1", before), std::string::npos);
    EXPECT_EQ(m_dialog->Button(IDC_BTN_MUTE).GetToolTip().GetText(), L"取消静音");
    // The slider keeps the mute.
    before = Log().size();
    value = 40;
    ::SendMessageW(m_hwnd, WM_PLAYER_VOLUME, 0, reinterpret_cast<LPARAM>(&value));
    log = Log();
    EXPECT_NE(Find(log, "call 15 1", Find(log, "call 14 40", before)), std::string::npos) << log;
    Command(IDC_BTN_MUTE);
    EXPECT_EQ(m_dialog->Button(IDC_BTN_MUTE).GetToolTip().GetText(), L"静音");
}

TEST_F(PlayerWindow, EnterNeverClosesAndEscOnlyLeavesFullScreen) {
    auto key = [&](WPARAM vk) {
        ::PostMessageW(m_hwnd, WM_KEYDOWN, vk, 0);
        ::PostMessageW(m_hwnd, WM_KEYUP, vk, 0);
        PumpUntil([] { return false; }, 100);
    };
    key(VK_RETURN);
    EXPECT_TRUE(::IsWindow(m_hwnd));
    EXPECT_TRUE(::IsWindowVisible(m_hwnd));
    size_t before = Log().size();
    key(VK_ESCAPE);
    EXPECT_TRUE(::IsWindow(m_hwnd));
    EXPECT_EQ(Find(Log(), "call 19 0", before), std::string::npos);

    Command(IDC_BTN_FULLSCREEN);
    ASSERT_TRUE(m_dialog->Player().IsFullScreen());
    before = Log().size();
    key(VK_ESCAPE);
    EXPECT_NE(Find(Log(), "call 19 0", before), std::string::npos) << Log();
    EXPECT_FALSE(m_dialog->Player().IsFullScreen());
    EXPECT_TRUE(::IsWindow(m_hwnd));
}

TEST_F(PlayerWindow, TheSystemMenuOpensTheAboutBox) {
    // The box runs modally inside the command; a helper reads and closes it.
    std::atomic<bool> found{false};
    std::wstring version;
    std::thread closer([&] {
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        while (::GetTickCount64() < deadline) {
            // Read once it is shown: before that its controls may not all exist.
            HWND box = ::FindWindowW(L"#32770", L"关于 VEXAPlayer");
            if (box && ::IsWindowVisible(box)) {
                wchar_t text[64] = {};
                for (HWND item = ::GetWindow(box, GW_CHILD); item; item = ::GetWindow(item, GW_HWNDNEXT)) {
                    ::GetWindowTextW(item, text, 64);
                    if (std::wstring(text).find(L"VEXAPlayer") != std::wstring::npos) version = text;
                }
                found = true;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            ::Sleep(20);
        }
    });
    ::SendMessageW(m_hwnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    closer.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(version, L"VEXAPlayer 1.0 版");
}

TEST_F(PlayerWindow, TheTitleGrowsItsVersionAt350Pixels) {
    const RECT rc = WindowRect(m_hwnd);
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 349, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(m_dialog->TitleText(), L"VEXALive");
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 350, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(m_dialog->TitleText(), L"VEXALive 2008 Beta1");
}

TEST_F(PlayerWindow, TheGripsMoveTheirEdgesAndHoldTheMinimum) {
    ::SetWindowPos(m_hwnd, nullptr, 100, 100, 528, 372, SWP_NOZORDER);
    const struct {
        Grip grip;
        int dx;
        int dy;
        RECT expected;
    } cases[] = {
        {Grip::TopLeft, -20, -10, {80, 90, 628, 472}},
        {Grip::Top, 0, -10, {100, 90, 628, 472}},
        {Grip::TopRight, 30, -10, {100, 90, 658, 472}},
        {Grip::Right, 30, 0, {100, 100, 658, 472}},
        {Grip::BottomRight, 30, 20, {100, 100, 658, 492}},
        {Grip::Bottom, 0, 20, {100, 100, 628, 492}},
        {Grip::BottomLeft, -20, 20, {80, 100, 628, 492}},
        {Grip::Left, -20, 0, {80, 100, 628, 472}},
        // Inward: narrower than 528 or lower than 204 is refused.
        {Grip::Left, 50, 0, {100, 100, 628, 472}},
        {Grip::Right, -50, 0, {100, 100, 628, 472}},
        {Grip::Bottom, 0, -200, {100, 100, 628, 472}},
        {Grip::Top, 0, 100, {100, 200, 628, 472}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.grip));
        ::SetWindowPos(m_hwnd, nullptr, 100, 100, 528, 372, SWP_NOZORDER);
        HWND grip = m_dialog->GripAt(static_cast<int>(c.grip)).GetHwnd();
        RECT g = WindowRect(grip);
        // Press on the grip, move the pointer by the offset, release.
        const POINT at{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
        ::SendMessageW(grip, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        // The window's edges follow the pointer itself, not the grip's centre.
        const RECT before = WindowRect(m_hwnd);
        POINT target{};
        target.x = (c.grip == Grip::Left || c.grip == Grip::TopLeft || c.grip == Grip::BottomLeft ? before.left
                    : c.grip == Grip::Right || c.grip == Grip::TopRight || c.grip == Grip::BottomRight ? before.right
                                                                                                        : at.x) +
                   c.dx;
        target.y = (c.grip == Grip::Top || c.grip == Grip::TopLeft || c.grip == Grip::TopRight ? before.top
                    : c.grip == Grip::Bottom || c.grip == Grip::BottomLeft || c.grip == Grip::BottomRight
                        ? before.bottom
                        : at.y) +
                   c.dy;
        ::SetCursorPos(target.x, target.y);
        ::SendMessageW(grip, WM_MOUSEMOVE, MK_LBUTTON, 0);
        ::SendMessageW(grip, WM_LBUTTONUP, 0, 0);
        const RECT after = WindowRect(m_hwnd);
        EXPECT_TRUE(::EqualRect(&after, &c.expected))
            << after.left << "," << after.top << "," << after.right << "," << after.bottom;
    }
}

UINT Query(UINT action) {
    UINT value = 0;
    ::SystemParametersInfoW(action, 0, &value, 0);
    return value;
}

// The power and screen-saver time-outs are off while the player runs and
// come back when it goes, also when its window closes.
TEST(PowerSettings, AreSwitchedOffForTheSessionAndWrittenBack) {
    const UINT actions[][2] = {{SPI_GETLOWPOWERTIMEOUT, SPI_SETLOWPOWERTIMEOUT},
                               {SPI_GETPOWEROFFTIMEOUT, SPI_SETPOWEROFFTIMEOUT},
                               {SPI_GETSCREENSAVETIMEOUT, SPI_SETSCREENSAVETIMEOUT}};
    const UINT values[] = {300, 600, 900};
    UINT saved[3] = {};
    // Wine keeps only the screen saver's time-out (the two power time-outs
    // always read 0 there); each value is checked where the system keeps it.
    bool kept[3] = {};
    for (int i = 0; i < 3; ++i) {
        saved[i] = Query(actions[i][0]);
        ::SystemParametersInfoW(actions[i][1], values[i], nullptr, 0);
        kept[i] = Query(actions[i][0]) == values[i];
    }
    ASSERT_TRUE(kept[2]) << "the screen saver's time-out cannot be set here";
    {
        CPowerSettings power;
        power.SwitchOff();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Query(actions[i][0]), 0u) << i;
        power.Restore();
        for (int i = 0; i < 3; ++i) {
            if (kept[i]) {
                EXPECT_EQ(Query(actions[i][0]), values[i]) << i;
            }
        }
        // Restoring twice changes nothing; the destructor restores too.
        power.SwitchOff();
    }
    for (int i = 0; i < 3; ++i) {
        if (kept[i]) {
            EXPECT_EQ(Query(actions[i][0]), values[i]) << i;
        }
    }
    for (int i = 0; i < 3; ++i) ::SystemParametersInfoW(actions[i][1], saved[i], nullptr, 0);
}

TEST_F(PlayerWindow, ThePowerSettingsComeBackWhenTheWindowCloses) {
    EXPECT_TRUE(m_dialog->PowerSettings().IsSwitchedOff());
    EXPECT_EQ(Query(SPI_GETSCREENSAVETIMEOUT), 0u);
    ::DestroyWindow(m_hwnd);
    EXPECT_FALSE(m_dialog->PowerSettings().IsSwitchedOff());
}

TEST_F(PlayerWindow, LoginMakesTheBufferIndicatorBusyUntilTheNameListComes) {
    // A new window: its control says "Login..." first.
    ::DestroyWindow(m_hwnd);
    m_dialog = std::make_unique<CPlayerDlg>();
    m_dialog->SetCommandLine(L"VEXAPlayer.exe NULL");
    const size_t before = Log().size();
    ASSERT_TRUE(m_dialog->Create(nullptr));
    m_hwnd = m_dialog->GetHwnd();
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Login...", before) != std::string::npos; }, 10000));
    PumpUntil([] { return false; }, 50);
    // The name list follows a second later.
    if (Log().find("Name List OK!", before) == std::string::npos) {
        EXPECT_TRUE(m_dialog->Buffer().IsBusy());
    }
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Name List OK!", before) != std::string::npos; }, 10000));
    PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(m_dialog->Buffer().IsBusy());
    EXPECT_EQ(m_dialog->Buffer().GetValue(), 100);
}

}  // namespace
}  // namespace vexa
