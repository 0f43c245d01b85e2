// The channel panel in process: the player window with the real stand-in
// player control, its panel, the channel list fed by a loopback content
// server, the web view's navigations, and the slide of a panel of its own.
#include "player/PlayerDlg.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "player/ChannelRules.h"
#include "tools/demo_feeds/LiveChannels.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/MjpegFeed.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::HttpReply;
using test::PumpUntil;
using test::ReadLogText;

constexpr int kToggle = 1001;
constexpr int kHotNews = 1003;
constexpr int kProgramList = 1004;
constexpr int kChat = 1005;
constexpr int kSchedule = 1006;

// A 24-bit bottom-up BMP of one colour: the channel pictures.
std::string Bitmap(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    const int stride = (width * 3 + 3) & ~3;
    const int imageSize = stride * height;
    std::string bmp(54 + imageSize, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<uint32_t>(imageSize));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + static_cast<size_t>(y * stride + x * 3);
            bmp[at] = static_cast<char>(b);
            bmp[at + 1] = static_cast<char>(g);
            bmp[at + 2] = static_cast<char>(r);
        }
    return bmp;
}

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

HttpReply Reply(const std::string& body, const char* type) {
    HttpReply reply;
    reply.body = body;
    reply.contentType = type;
    return reply;
}

HttpReply Page(const std::string& title) {
    HttpReply reply;
    reply.body = "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + title +
                 "</body></html>";
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

class ChannelPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterPlayerStandIns(), S_OK); }
    static void TearDownTestSuite() { test::UnregisterPlayerStandIns(); }

    void SetUp() override {
        ASSERT_TRUE(m_server.IsRunning());
        m_folder = test::FreshTestFolder(Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(::CopyFileW((GetModulePath() + L"default.zss").c_str(), (m_folder + L"default.zss").c_str(), FALSE));
        m_playerLog = m_folder + L"player.log";
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", m_playerLog.c_str());
        ::SetEnvironmentVariableW(L"VEXA_FLASH_LOG", (m_folder + L"flash.log").c_str());
        test::PointLiveServerAt();
        m_ole.Start();
        for (const char* page : {"/vexa_hot/hot.html", "/vexa_hot/table.html", "//vexa_hot/help.html",
                                 "/ClientHtmlSrc/TimeXml/list2.html", "/list/1.html", "/list/2.html",
                                 "/list/3.html", "/chat/1.html", "/chat/2.html", "/chat/default.html"})
            m_server.Script(page, Page(page));
        m_server.Script("/pic/a.jpg", Reply(Bitmap(73, 17, 200, 40, 40), "image/bmp"));
        m_server.Script("/pic/b.jpg", Reply(Bitmap(73, 17, 40, 200, 40), "image/bmp"));
        m_server.Script("/pic/c.jpg", Reply(Bitmap(73, 17, 40, 40, 200), "image/bmp"));
    }
    void TearDown() override {
        if (m_dialog && m_dialog->IsWindow()) ::DestroyWindow(m_dialog->GetHwnd());
        m_dialog.reset();
        ::SetEnvironmentVariableW(L"VEXA_PLAYER_LOG", nullptr);
        ::SetEnvironmentVariableW(L"VEXA_FLASH_LOG", nullptr);
        test::ForgetLiveServer();
    }

    // Three channels: one on the air with a chat room, one off the air with
    // a chat room, one on the air without. `nullChatRoom` null: the first
    // child is an item instead (never a channel).
    std::string ChannelFile(const char* nullChatRoom) const {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--2-->\n<channels>\n";
        if (nullChatRoom)
            xml += std::string("<nullchatroom>") + nullChatRoom + "</nullchatroom>\n";
        else
            xml += "<item><name>never shown</name><playid>vexa00</playid></item>\n";
        auto item = [&](const char* name, const char* id, const char* picture, const char* playId, bool chat) {
            xml += std::string("<item><name>") + name + "</name><id>" + id + "</id><imageurl>" +
                   m_server.Url(std::string("/pic/") + picture) + "</imageurl><playid>" + playId +
                   "</playid><listurl>" + m_server.Url(std::string("/list/") + id + ".html") + "</listurl>";
            if (chat) xml += "<chatroomurl>" + m_server.Url(std::string("/chat/") + id + ".html") + "</chatroomurl>";
            xml += "</item>\n";
        };
        item("新闻频道", "1", "a.jpg?x=1", "vexa01", true);
        item("停播频道", "2", "b.jpg", "vexa02-offair", true);
        item("电影频道", "3", "c.jpg", "vexa03", false);
        return xml + "</channels>\n";
    }

    void Publish(const char* nullChatRoom) {
        m_server.Script("/vexachannels/channelvn.txt", Reply("1\r\n2\r\n", "text/plain"));
        const std::string package =
            Text(test::ZipBuilder().Add("channel.xml", test::Bytes(ChannelFile(nullChatRoom))).Build());
        m_server.Script("/vexachannels/channel.zip", Reply(package, "application/zip"));
    }

    // The player window with its panel, once the list has its rows and its
    // update thread has ended.
    void OpenPlayer() {
        m_dialog = std::make_unique<CPlayerDlg>();
        m_dialog->SetCommandLine(L"VEXAPlayer.exe NULL");
        m_dialog->SetContentServer(m_server.Address());
        m_dialog->SetProgramFolder(m_folder);
        ASSERT_TRUE(m_dialog->Create(nullptr));
        ASSERT_TRUE(PumpUntil([&] { return m_dialog->HasPanel(); }, 10000));
        ASSERT_TRUE(PumpUntil([&] { return !List().IsUpdateRunning() && List().RowCount() == 3; }, 20000))
            << List().RowCount();
    }

    CChannelPanel& Panel() { return m_dialog->Panel(); }
    CListDlg& List() { return m_dialog->Panel().List(); }
    CChannelBar& Row(size_t i) { return *List().RowAt(i); }
    std::string Log() const { return ReadLogText(m_playerLog); }
    void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }
    void PanelCommand(int id) {
        ::SendMessageW(Panel().GetHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Panel().Button(id).GetHwnd()));
    }
    bool Requested(const std::string& path) { return m_server.RequestCount(path) > 0; }

    test::CTestHttpServer m_server;
    OleInit m_ole;
    std::wstring m_folder;
    std::wstring m_playerLog;
    std::unique_ptr<CPlayerDlg> m_dialog;
};

TEST_F(ChannelPanel, TheListShowsTheServersChannelsWithTheirPicturesNamesAndButtons) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    // The package and the pictures (the query left off the name) are kept.
    EXPECT_NE(::GetFileAttributesW((m_folder + L"data\\channel.data").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW((m_folder + L"data\\a.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(PumpUntil([&] { return Row(0).HasPicture() && Row(1).HasPicture() && Row(2).HasPicture(); }));
    EXPECT_EQ(Row(0).PictureSize().cx, 73);

    const wchar_t* names[] = {L"新闻频道", L"停播频道", L"电影频道"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CChannelBar& row = Row(i);
        EXPECT_EQ(::GetDlgCtrlID(row.GetHwnd()), static_cast<int>(10 + i));
        RECT rc{};
        ::GetWindowRect(row.GetHwnd(), &rc);
        EXPECT_EQ(rc.right - rc.left, 99);
        EXPECT_EQ(rc.bottom - rc.top, 43);
        EXPECT_EQ(row.Name(), names[i]);
        EXPECT_EQ(row.ToolTip().GetText(), names[i]);
        EXPECT_EQ(::GetDlgCtrlID(row.PlayButton().GetHwnd()), 50);
        EXPECT_EQ(::GetDlgCtrlID(row.ChatButton().GetHwnd()), 51);
        // The play button waits for the availability check.
        EXPECT_FALSE(::IsWindowVisible(row.PlayButton().GetHwnd()));
    }
    // A row without a chat room has no chat button.
    EXPECT_TRUE(::IsWindowVisible(Row(0).ChatButton().GetHwnd()));
    EXPECT_FALSE(::IsWindowVisible(Row(2).ChatButton().GetHwnd()));
}

TEST_F(ChannelPanel, ThreeRowsScrollOnlyOnceTheUpdateHasSetThePageToNothing) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    HWND list = List().GetHwnd();
    // The update thread ended with WM_SIZE 0/0: page 0, range 129.
    SCROLLINFO info = List().ScrollState();
    EXPECT_EQ(info.nMax, 129);
    EXPECT_EQ(info.nPage, 0u);
    ::SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(List().ScrollState().nPos, 129);
    RECT first{};
    ::GetWindowRect(Row(0).GetHwnd(), &first);
    POINT top{first.left, first.top};
    ::ScreenToClient(list, &top);
    EXPECT_EQ(top.y, -129);

    // With the 162-pixel page the panel gives, the 129 pixels of rows fit.
    ::SendMessageW(list, WM_SIZE, 0, MAKELPARAM(119, 162));
    EXPECT_EQ(List().ScrollState().nPos, 0);
    for (int code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM}) {
        ::SendMessageW(list, WM_VSCROLL, code, 0);
        EXPECT_EQ(List().ScrollState().nPos, 0) << code;
    }
}

TEST_F(ChannelPanel, ASingleClickSelectsTheRowAndShowsItsProgrammeList) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    HWND row = Row(1).GetHwnd();
    ::PostMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::PostMessageW(row, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // Selected only once the double-click time has passed.
    ASSERT_TRUE(PumpUntil([&] { return Row(1).IsSelected(); }));
    EXPECT_FALSE(Row(0).IsSelected());
    EXPECT_EQ(Panel().SelectedTab(), kProgramList);
    EXPECT_EQ(Panel().ProgramListUrl(), Utf8ToWide(m_server.Url("/list/2.html")));
    EXPECT_EQ(Panel().ShownUrl(), Panel().ProgramListUrl());
    EXPECT_TRUE(PumpUntil([&] { return Requested("/list/2.html"); }, 10000));
    EXPECT_TRUE(Panel().Button(kProgramList).IsLatched());
    EXPECT_FALSE(Panel().Button(kHotNews).IsLatched());
    EXPECT_FALSE(Row(1).IsPlaying());
}

TEST_F(ChannelPanel, ADoubleClickPlaysTheChannelAndMovesThePlayingMark) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    ASSERT_TRUE(PumpUntil([&] { return Log().find("Name List OK!") != std::string::npos; }, 10000));

    for (size_t index : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(index);
        const size_t before = Log().size();
        HWND row = Row(index).GetHwnd();
        ::SendMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        ::SendMessageW(row, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        ::SendMessageW(row, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
        const std::string playId = WideToUtf8(Row(index).PlayId());
        const std::string log = Log();
        const size_t stop = log.find("call 13", before);
        const size_t prepare = log.find("call 27", stop == std::string::npos ? before : stop);
        const size_t play = log.find("call 12 \"" + playId + "\" -> true", prepare == std::string::npos ? before : prepare);
        EXPECT_NE(stop, std::string::npos) << log.substr(before);
        EXPECT_NE(prepare, std::string::npos) << log.substr(before);
        EXPECT_NE(play, std::string::npos) << log.substr(before);
        EXPECT_EQ(List().PlayId(), Row(index).PlayId());
        EXPECT_TRUE(Row(index).IsPlaying());
        EXPECT_FALSE(::IsWindowVisible(Row(index).PlayButton().GetHwnd()));
        // The double click never became a select: the click timer's tick,
        // given now, finds no click waiting and posts none.
        ::SendMessageW(row, WM_TIMER, CChannelBar::kTimerClick, 0);
        test::PumpPending();
        EXPECT_FALSE(Row(index).IsSelected());
    }
    // The mark moved: the first row plays no more and offers its button.
    EXPECT_FALSE(Row(0).IsPlaying());
    EXPECT_TRUE(::IsWindowVisible(Row(0).PlayButton().GetHwnd()));
}

TEST_F(ChannelPanel, TheAvailabilityCheckMarksTheOffAirRowAndHidesItsPlayButton) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    ASSERT_TRUE(PumpUntil([&] { return Panel().IsNameListReceived(); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !Row(1).IsAvailable(); }));
    EXPECT_FALSE(::IsWindowVisible(Row(1).PlayButton().GetHwnd()));
    EXPECT_EQ(Row(1).Number(), 0);
    for (size_t i : {size_t{0}, size_t{2}}) {
        EXPECT_TRUE(Row(i).IsAvailable()) << i;
        EXPECT_TRUE(::IsWindowVisible(Row(i).PlayButton().GetHwnd())) << i;
        EXPECT_GE(Row(i).Number(), 1000) << i;
    }
    // An unavailable row does not play on a double click.
    const size_t before = Log().size();
    ::SendMessageW(Row(1).GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_FALSE(Row(1).IsPlaying());
    EXPECT_EQ(Log().find("call 12", before), std::string::npos);
}

TEST_F(ChannelPanel, TheNameListOpensThePanelUnderTheWindow) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    // The control's name list opens the panel by itself.
    ASSERT_TRUE(PumpUntil([&] { return Panel().IsOpen() && !Panel().IsSliding(); }, 15000));
    RECT window{};
    ::GetWindowRect(m_dialog->GetHwnd(), &window);
    RECT panel{};
    ::GetWindowRect(Panel().GetHwnd(), &panel);
    ASSERT_TRUE(PumpUntil([&] {
        ::GetWindowRect(Panel().GetHwnd(), &panel);
        return panel.top == window.bottom - 55;
    }));
    EXPECT_EQ(panel.left, window.left + (528 - 506) / 2);

    // A channel selected, another playing, as a person would leave it.
    ::SendMessageW(Row(1).GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil([&] { return Row(1).IsSelected(); }));
    ::SendMessageW(Row(0).GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil([&] { return Row(0).HasPicture() && Row(2).HasPicture(); }));
    ::RedrawWindow(Panel().GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::PumpPending();
    RECT both{window.left, window.top, window.right, panel.bottom};
    EXPECT_TRUE(test::CaptureScreenRect(both, test::BuildPath(L"screenshot-player-panel.png")));
}

struct ChatCase {
    const char* name;
    const char* nullChatRoom;  // null: no nullchatroom element
    std::string defaultRoom;   // path on the server, or empty
};

class ChannelPanelChat : public ChannelPanel, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChannelPanelChat, ChatButtonsAreExclusiveAndSwitchingOffShowsTheDefaultRoom) {
    const ChatCase& c = GetParam();
    const std::string defaultUrl = c.defaultRoom.empty() ? std::string() : m_server.Url(c.defaultRoom);
    Publish(c.nullChatRoom ? defaultUrl.c_str() : nullptr);
    OpenPlayer();

    Click(Row(0).ChatButton().GetHwnd());
    EXPECT_TRUE(Row(0).IsChatOn());
    EXPECT_TRUE(Row(0).ChatButton().IsLatched());
    EXPECT_EQ(Panel().SelectedTab(), kChat);
    EXPECT_EQ(Panel().ChatUrl(), Utf8ToWide(m_server.Url("/chat/1.html")));
    EXPECT_EQ(Panel().ShownUrl(), Panel().ChatUrl());

    // The second row's chat switches the first one's off.
    Click(Row(1).ChatButton().GetHwnd());
    EXPECT_TRUE(Row(1).IsChatOn());
    EXPECT_FALSE(Row(0).IsChatOn());
    EXPECT_FALSE(Row(0).ChatButton().IsLatched());
    EXPECT_EQ(Panel().ChatUrl(), Utf8ToWide(m_server.Url("/chat/2.html")));

    // Off again: the channel file's default chat room.
    Click(Row(1).ChatButton().GetHwnd());
    EXPECT_FALSE(Row(1).IsChatOn());
    EXPECT_FALSE(Row(1).ChatButton().IsLatched());
    EXPECT_EQ(Panel().SelectedTab(), kChat);
    EXPECT_EQ(Panel().ChatUrl(), Utf8ToWide(defaultUrl));
    EXPECT_TRUE(PumpUntil([&] { return Requested("/chat/2.html"); }, 10000));
    if (!c.defaultRoom.empty()) {
        EXPECT_TRUE(PumpUntil([&] { return Requested(c.defaultRoom); }, 10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, ChannelPanelChat,
                         ::testing::Values(ChatCase{"WithDefaultRoom", "", "/chat/default.html"},
                                           ChatCase{"EmptyDefaultRoom", "", ""},
                                           ChatCase{"NoDefaultRoom", nullptr, ""}),
                         [](const ::testing::TestParamInfo<ChatCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelPanel, TheTabsShowTheirPages) {
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    // At start: hot news.
    EXPECT_EQ(Panel().SelectedTab(), kHotNews);
    EXPECT_EQ(Panel().ShownUrl(), Utf8ToWide(m_server.Url("/vexa_hot/hot.html")));
    EXPECT_TRUE(PumpUntil([&] { return Requested("/vexa_hot/hot.html"); }, 10000));

    struct TabCase {
        int tab;
        std::string url;
        std::string path;
    };
    const TabCase cases[] = {
        {kProgramList, m_server.Url("/ClientHtmlSrc/TimeXml/list2.html?vexa01"), "/ClientHtmlSrc/TimeXml/list2.html"},
        {kChat, m_server.Url("//vexa_hot/help.html"), "//vexa_hot/help.html"},
        {kSchedule, m_server.Url("/vexa_hot/table.html"), "/vexa_hot/table.html"},
        {kHotNews, m_server.Url("/vexa_hot/hot.html"), "/vexa_hot/hot.html"},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.tab);
        const size_t before = m_server.RequestCount(c.path);
        PanelCommand(c.tab);
        EXPECT_EQ(Panel().SelectedTab(), c.tab);
        EXPECT_EQ(Panel().ShownUrl(), Utf8ToWide(c.url));
        for (int other : {kHotNews, kProgramList, kChat, kSchedule})
            EXPECT_EQ(Panel().Button(other).IsLatched(), other == c.tab) << other;
        EXPECT_TRUE(PumpUntil([&] { return m_server.RequestCount(c.path) > before; }, 10000));
    }
    // Esc and F5 never reach the panel's dialog handling.
    MSG esc{Panel().GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(CDialog::RouteMessage(esc));
    EXPECT_TRUE(Panel().IsWindow());
}

TEST_F(ChannelPanel, AMissingPictureIsAskedAboutOnlyAFewTimes) {
    Publish("http://127.0.0.1:1/unused");
    // The picture of the second channel is gone from the server. The user
    // says Retry every time: the list gives up after a few questions.
    HttpReply gone = Reply("gone", "text/plain");
    gone.status = 404;
    m_server.Script("/pic/b.jpg", gone);
    test::MessageBoxAnswerer answerer(IDRETRY);
    OpenPlayer();
    EXPECT_EQ(List().PictureQuestionsAsked(), CListDlg::kMaxPictureQuestions);
    const std::vector<std::wstring> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), static_cast<size_t>(CListDlg::kMaxPictureQuestions));
    for (const std::wstring& text : texts) EXPECT_EQ(text, L"图片没下载成功，是否重试！");
    // The first try, then one after each question; the other pictures came.
    EXPECT_EQ(m_server.RequestCount("/pic/b.jpg"), 1u + 1u + CListDlg::kMaxPictureQuestions);
    EXPECT_FALSE(Row(1).HasPicture());
    EXPECT_TRUE(PumpUntil([&] { return Row(0).HasPicture() && Row(2).HasPicture(); }));
}

TEST_F(ChannelPanel, ClosingThePlayerStopsTheListsUpdateInTheMiddleOfADownload) {
    // The package download hangs until the test ends.
    UniqueHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_server.Script("/vexachannels/channelvn.txt", Reply("2", "text/plain"));
    HttpReply held = Reply("never sent", "application/zip");
    held.holdUntil = never.get();
    m_server.Script("/vexachannels/channel.zip", held);

    m_dialog = std::make_unique<CPlayerDlg>();
    m_dialog->SetCommandLine(L"VEXAPlayer.exe NULL");
    m_dialog->SetContentServer(m_server.Address());
    m_dialog->SetProgramFolder(m_folder);
    ASSERT_TRUE(m_dialog->Create(nullptr));
    ASSERT_TRUE(PumpUntil([&] { return Requested("/vexachannels/channel.zip"); }, 15000));
    ASSERT_TRUE(List().IsUpdateRunning());

    const ULONGLONG start = ::GetTickCount64();
    ::DestroyWindow(m_dialog->GetHwnd());
    const ULONGLONG spent = ::GetTickCount64() - start;
    // The download was cancelled: the thread ended by itself, at once, and
    // nothing half-downloaded became the local package.
    EXPECT_LT(spent, 3000u);
    EXPECT_FALSE(List().IsUpdateRunning());
    EXPECT_EQ(List().UpdateExitCode(), 0u);
    EXPECT_EQ(::GetFileAttributesW((m_folder + L"data\\channel.data").c_str()), INVALID_FILE_ATTRIBUTES);
}

// --- the slide, on a panel of its own --------------------------------------------------

RECT RegionBox(HWND hwnd) {
    RECT box{};
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (::GetWindowRgn(hwnd, region.get()) != ERROR) ::GetRgnBox(region.get(), &box);
    return box;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class OwnerWindow : public CWindow {
protected:
    bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

TEST_F(ChannelPanel, ThePanelSlidesOpenAndShutOnlyAfterTheNameList) {
    Publish("http://127.0.0.1:1/unused");
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaPanelTestOwner"));
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create(L"VexaPanelTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 100, 528, 372, nullptr));
    CChannelPanel panel;
    panel.SetServer(m_server.Address());
    panel.SetProgramFolder(m_folder);
    ASSERT_TRUE(panel.Create(owner.GetHwnd()));
    HWND hwnd = panel.GetHwnd();
    panel.ClipToRows(CChannelPanel::kTravel);
    ::SetWindowPos(hwnd, nullptr, 11, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(hwnd, SW_SHOWNA);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 506);
    EXPECT_EQ(rc.bottom - rc.top, 180);
    // Closed: only the rail at the bottom shows.
    const RECT closed{0, 169, 506, 180};
    EXPECT_TRUE(SameRect(RegionBox(hwnd), closed));

    // Inert before the name list: the button and the message alike.
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kToggle, BN_CLICKED), 0);
    ::SendMessageW(hwnd, WM_PANEL_TOGGLE, 0, 0);
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_FALSE(panel.IsSliding());
    EXPECT_EQ(panel.Button(kToggle).GetToolTip().GetText(), L"下拉");

    panel.SetNameListReceived();
    ::SendMessageW(hwnd, WM_PANEL_TOGGLE, 0, 0);
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_TRUE(panel.IsSliding());
    // The owner cannot start another toggle while the panel moves.
    EXPECT_FALSE(::IsWindowEnabled(owner.GetHwnd()));
    EXPECT_EQ(panel.Button(kToggle).GetToolTip().GetText(), L"收起");
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsSliding(); }));
    EXPECT_TRUE(::IsWindowEnabled(owner.GetHwnd()));
    const RECT open{0, 0, 506, 180};
    EXPECT_TRUE(SameRect(RegionBox(hwnd), open));
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.top, 200 + CChannelPanel::kTravel);
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kToggle, BN_CLICKED), 0);
    EXPECT_FALSE(panel.IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsSliding(); }));
    EXPECT_TRUE(SameRect(RegionBox(hwnd), closed));
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.top, 200);
    EXPECT_EQ(panel.Button(kToggle).GetToolTip().GetText(), L"下拉");
    ::DestroyWindow(hwnd);
}

// --- the live server ---------------------------------------------------------------

// The player against a live server whose channel list, not the play ids'
// names, says what is on the air: the second channel plays despite its
// name, the third is off the air.
class LiveChannelPanel : public ChannelPanel {
protected:
    void SetUp() override {
        ChannelPanel::SetUp();
        m_server.Script("/vexalive/channels.txt",
                        Reply("vexa01\tlive\t101\nvexa02-offair\tlive\t102\nvexa03\toffair\t103\n", "text/plain"));
        test::PointLiveServerAt(m_server.Address());
    }
    RECT WindowRect() const {
        RECT rc{};
        ::GetWindowRect(m_dialog->GetHwnd(), &rc);
        return rc;
    }
    // Every eighth pixel of the control's window as it is on the screen.
    std::vector<COLORREF> VideoPixels() const {
        const HWND video = m_dialog->Player().GetHwnd();
        RECT rc{};
        ::GetClientRect(video, &rc);
        WindowDC dc(video);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < rc.bottom; y += 8)
            for (int x = 0; x < rc.right; x += 8) pixels.push_back(::GetPixel(dc.get(), x, y));
        return pixels;
    }
};

TEST_F(LiveChannelPanel, TheServersListMarksTheRowsAndADoubleClickPlaysTheStream) {
    // The first channel streams the demo's news clip (320 x 240).
    std::vector<unsigned char> clip;
    ASSERT_TRUE(ReadFileBytes(test::BuildPath(L"server\\vexalive\\vexa-news.mjpg"), clip, 32 << 20));
    std::vector<std::string> jpegs;
    std::string error;
    ASSERT_TRUE(SplitLiveClip(std::string(clip.begin(), clip.end()), jpegs, error)) << error;
    test::CMjpegFeed feed(jpegs);
    m_server.Script("/vexalive/vexa01.mjpg", feed.Reply());
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    ASSERT_TRUE(PumpUntil([&] { return Panel().IsNameListReceived(); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !Row(2).IsAvailable() && Row(0).IsAvailable() && Row(1).IsAvailable(); }, 15000))
        << Log();
    EXPECT_EQ(Row(0).Number(), 101);
    EXPECT_EQ(Row(1).Number(), 102);
    EXPECT_FALSE(::IsWindowVisible(Row(2).PlayButton().GetHwnd()));

    ::SendMessageW(Row(0).GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil([&] { return Log().find("event 1 \"Play!\"") != std::string::npos; }, 10000)) << Log();
    // The window fits the stream's 320 x 240 once the control shows it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const RECT rc = WindowRect();
            return rc.right - rc.left == 528 && rc.bottom - rc.top == 468;
        },
        20000))
        << WindowRect().right - WindowRect().left << " x " << WindowRect().bottom - WindowRect().top;
    EXPECT_GE(m_server.RequestCount("/vexalive/vexa01.mjpg"), 1u);
    EXPECT_EQ(m_server.RequestCount("/vexalive/vexa03.mjpg"), 0u);

    // The picture moves (its ball and frame counter), with the panel open
    // under the window.
    ASSERT_TRUE(PumpUntil([&] { return Panel().IsOpen() && !Panel().IsSliding(); }, 15000));
    const std::vector<COLORREF> before = VideoPixels();
    EXPECT_TRUE(PumpUntil([&] { return VideoPixels() != before; }, 10000));
    RECT panel{};
    ::GetWindowRect(Panel().GetHwnd(), &panel);
    const RECT window = WindowRect();
    ::RedrawWindow(m_dialog->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ::RedrawWindow(Panel().GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::PumpPending();
    EXPECT_TRUE(test::CaptureScreenRect(RECT{window.left, window.top, window.right, panel.bottom},
                                        test::BuildPath(L"screenshot-player-live.png")));
}

TEST_F(LiveChannelPanel, AStreamRefusedInTheRegionIsToldInItsOwnBox) {
    HttpReply refused;
    refused.status = 451;
    refused.body = "unavailable in your region";
    m_server.Script("/vexalive/vexa02-offair.mjpg", refused);
    Publish("http://127.0.0.1:1/unused");
    OpenPlayer();
    ASSERT_TRUE(PumpUntil([&] { return Row(1).IsAvailable(); }, 15000));
    test::MessageBoxAnswerer answerer;
    ::SendMessageW(Row(1).GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil([&] { return !answerer.Texts().empty(); }, 10000));
    EXPECT_EQ(answerer.Texts()[0], L"对不起，你所在的地域不允许观看此频道，请更换其它频道进行观看！");
    EXPECT_EQ(m_server.RequestCount("/vexalive/vexa02-offair.mjpg"), 1u);
}

}  // namespace
}  // namespace vexa
