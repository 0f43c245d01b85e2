// The content tiles in this process: the grid's geometry, the content
// thread against a loopback server, and clicks on real tile windows that
// start stand-in programs.
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "service/ContentService.h"
#include "service/TileListDlg.h"
#include "launcher/LaunchActions.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/service/ContentTilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

TEST(TileGrid, Geometry) {
    struct Case {
        size_t items;
        int height;
    };
    for (const Case c : {Case{0, 2}, Case{1, 84}, Case{4, 84}, Case{5, 166}, Case{12, 248}})
        EXPECT_EQ(TileGridHeight(c.items), c.height) << c.items;
    const POINT fourth = TilePosition(4, 80);
    EXPECT_EQ(fourth.x, 0);
    EXPECT_EQ(fourth.y, 84);
    const POINT third = TilePosition(3, 80);
    EXPECT_EQ(third.x, 240);
    EXPECT_EQ(third.y, 2);
}

TEST(TileGrid, PictureFileNames) {
    const std::wstring folder = L"C:\\box\\";
    EXPECT_EQ(TileImageFile(folder, "http://h/p/pic.gif?x=1"), L"C:\\box\\data\\pic.gif");
    EXPECT_EQ(TileImageFile(folder, "pic.jpg?v=2"), L"C:\\box\\data\\pic.jpg");
    EXPECT_EQ(TileImageFile(folder, "http://h/pics/a.bmp"), L"C:\\box\\data\\a.bmp");
    EXPECT_EQ(TileImageFile(folder, "http://h/pics/"), L"");
    EXPECT_EQ(TileImageFile(folder, "http://h/..%5c..\\evil.gif"), L"");
}

TEST_F(ContentTiles, NewContentBringsPicturesAndTiles) {
    Serve(ContentXml("2026 1", "no", Tiles(5)), 5);
    RunContentThread();
    ASSERT_EQ(m_tiles->TileCount(), 5u);
    EXPECT_EQ(m_tiles->TotalHeight(), 166);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(FileExists(m_folder + L"data\\t" + std::to_wstring(i) + L".gif"));
        EXPECT_TRUE(m_tiles->Tile(i)->HasPicture());
    }
    RECT rc{};
    ::GetWindowRect(m_tiles->Tile(4)->GetHwnd(), &rc);
    ::MapWindowPoints(nullptr, m_tiles->GetHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 84);
    EXPECT_EQ(m_tiles->Tile(2)->Name(), L"tile2");
    EXPECT_EQ(m_tiles->Tile(2)->Description(), L"about 2");
    EXPECT_FALSE(m_tiles->Tile(2)->ClickCountOn());
}

TEST_F(ContentTiles, NewContentIsCountedOnce) {
    // Click counts always go to port 80 of the address the file names.
    CTcpRecorder counter("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here: the count itself cannot be checked";
    Serve(ContentXml("2026 1", "127.0.0.1", Tiles(5)), 5);
    RunContentThread();
    // The content thread sends the count itself, waiting for the answer.
    ASSERT_TRUE(PumpUntil([&] { return !counter.Received().empty(); }, 5000));
    ASSERT_EQ(counter.Received().size(), 1u) << "one count for the new file, not one per tile";
    EXPECT_EQ(counter.Received()[0], "GET /?links_url=20261 HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(m_tiles->TileCount(), 5u);
    EXPECT_TRUE(m_tiles->Tile(2)->ClickCountOn());
}

TEST_F(ContentTiles, NoCountWhenTheFileSwitchesItOff) {
    // A recorder on port 80 would see a count sent there anyway.
    CTcpRecorder counter("HTTP/1.1 200 OK\r\n\r\n", false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here: a stray count could not be seen";
    Serve(ContentXml("2026-2", "no", Tiles(1)), 1);
    RunContentThread();
    ASSERT_EQ(m_tiles->TileCount(), 1u);
    EXPECT_FALSE(m_tiles->Tile(0)->ClickCountOn());
    EXPECT_TRUE(counter.Received().empty());
}

struct VersionCase {
    const char* local;
    const char* remote;
    bool downloads;
    size_t requests;  // for the content file: reading the server's version, then the download
};

class ContentVersions : public ContentTiles, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ContentVersions, OnlyANewerServerFileIsDownloaded) {
    const VersionCase& c = GetParam();
    WriteLocal(ContentXml(c.local, "no", Tiles(2)));
    Serve(ContentXml(c.remote, "no", Tiles(3)), 3);
    RunContentThread();
    EXPECT_EQ(m_tiles->TileCount(), c.downloads ? 3u : 2u);
    EXPECT_EQ(m_server.RequestCount("/vexabox/content.xml"), c.requests);
    EXPECT_EQ(m_server.RequestCount("/pics/t2.gif") > 0, c.downloads);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentVersions,
                         ::testing::Values(VersionCase{"2026-1", "2026-1", false, 1},
                                           VersionCase{"2008-2", "2008-10", false, 1},
                                           VersionCase{"2008-1", "2008-2", true, 2},
                                           // without a local version the file is fetched at once
                                           VersionCase{"", "2008-1", true, 1}));

TEST_F(ContentTiles, FailedDownloadKeepsTheOldTiles) {
    WriteLocal(ContentXml("1", "no", Tiles(3)));
    HttpReply failure;
    failure.status = 500;
    m_server.Script("/vexabox/content.xml", failure);
    RunContentThread();
    EXPECT_EQ(m_tiles->TileCount(), 3u);
    EXPECT_NE(::GetFileAttributesW((m_folder + L"data\\content.xml").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ContentTiles, ScrollsByLinesPagesTheThumbAndTheWheel) {
    WriteLocal(ContentXml("1", "no", Tiles(20)));  // five rows: 412 pixels over a page of 248
    ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_SHOWBAR, 0, 0);
    ASSERT_EQ(m_tiles->TotalHeight(), 412);
    HWND list = m_tiles->GetHwnd();
    // range 164: a line is 8 pixels, a page 16.
    struct Step {
        WPARAM message;
        int position;
    };
    const Step steps[] = {
        {SB_LINEDOWN, 8},   {SB_PAGEDOWN, 24}, {SB_LINEUP, 16},
        {MAKEWPARAM(SB_THUMBTRACK, 160), 160}, {SB_PAGEDOWN, 164},  // the last page stops at the end
        {SB_LINEDOWN, 164}, {MAKEWPARAM(SB_THUMBPOSITION, 0), 0}, {SB_LINEUP, 0},
    };
    for (const Step& step : steps) {
        ::SendMessageW(list, WM_VSCROLL, step.message, 0);
        EXPECT_EQ(m_tiles->ScrollPosition(), step.position) << LOWORD(step.message);
    }
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 3)), 0);
    EXPECT_EQ(m_tiles->ScrollPosition(), 8);  // one line whatever the distance
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(m_tiles->ScrollPosition(), 0);
    // The tiles moved with the content: the first row is back at the top.
    RECT rc{};
    ::GetWindowRect(m_tiles->Tile(0)->GetHwnd(), &rc);
    ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.top, 2);
}

// --- clicks ------------------------------------------------------------------------

TEST_F(TileClicks, FlashTileStartsTheProjectorWithItsUrl) {
    Show({{"任意", "5", "http://example/olympics", "", ""}});
    Click(0);
    ASSERT_TRUE(PumpUntil([&] { return Log(m_folder).size() >= 3; }, 10000));
    const auto log = Log(m_folder);
    EXPECT_NE(log[1].find(L"http://example/olympics"), std::wstring::npos) << WideToUtf8(log[1]);
    std::wstring folder = log[2];
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    EXPECT_EQ(folder, m_folder);
}

TEST_F(TileClicks, EachLaunchIsCountedWithItsRowsKey) {
    CTcpRecorder counter("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here";
    // The other tile opens a program of its own (no browser gets started).
    const std::string other = WideToUtf8(m_folder + L"tv\\player.exe");
    WriteLocal(ContentXml("1", "127.0.0.1", {{"任意", "5", "http://example/olympics", "", ""},
                                             {"新闻", "20", other, "", ""}}));
    ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_SHOWBAR, 0, 0);
    ASSERT_EQ(m_tiles->TileCount(), 2u);
    ASSERT_TRUE(m_tiles->Tile(0)->ClickCountOn());
    // Confirmed clicks, so the two launches do not wait for each other.
    for (size_t i = 0; i < 2; ++i)
        ::SendMessageW(m_tiles->Tile(i)->GetHwnd(), WM_LBUTTONDOWN, CContentTile::kConfirmedClick | MK_LBUTTON, 0);
    ASSERT_TRUE(PumpUntil([&] { return counter.Received().size() == 2; }, 15000));
    std::vector<std::string> requests = counter.Received();
    std::sort(requests.begin(), requests.end());
    // A tile outside the table is counted under its url.
    EXPECT_EQ(requests[0], "GET /?links_url=" + WideToAnsi(Utf8ToWide(other)) +
                               " HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(requests[1], "GET /?links_url=nettv HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST_F(TileClicks, GameNamedTileWithId1RunsTheLivePlayerRow) {
    Show({{"游戏", "1", WideToUtf8(m_folder + L"tv\\player.exe"), "", ""}});
    Click(0);
    const std::wstring tv = m_folder + L"tv\\";
    ASSERT_TRUE(PumpUntil([&] { return Log(tv).size() >= 3; }, 10000));
    const auto log = Log(tv);
    EXPECT_NE(log[1].find(L"NULL"), std::wstring::npos) << WideToUtf8(log[1]);
    std::wstring folder = log[2];
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    EXPECT_EQ(folder, tv);
}

TEST_F(TileClicks, DoubleClickLaunchesNothing) {
    Show({{"a", "5", "http://example/double", "", ""}, {"b", "5", "http://example/single", "", ""}});
    ::SendMessageW(m_tiles->Tile(0)->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageW(m_tiles->Tile(0)->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    // A single click on the other tile, pressed later, launches later: once
    // its program ran, the double-clicked tile had its chance and took none.
    Click(1);
    ASSERT_TRUE(PumpUntil([&] { return Log(m_folder).size() >= 3; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !m_tiles->Tile(1)->IsLaunching(); }, 10000));
    const auto log = Log(m_folder);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find(L"single"), std::wstring::npos);
}

TEST_F(TileClicks, MissingPlayerAsksAndYesStartsTheUpdate) {
    ASSERT_NO_FATAL_FAILURE(StartServiceWithLocalTiles({{"直播电视", "1", "tv\\missing.exe", "", ""}}));
    Click(0);
    HWND box = WaitForMessageBox(::GetCurrentProcessId(), 10000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"文件不存在，是否下载?");
    EXPECT_EQ(WindowText(box), L"提示");
    // A click confirmed while the question is open is dropped.
    EXPECT_TRUE(m_tiles->Tile(0)->IsLaunching());
    ::SendMessageW(m_tiles->Tile(0)->GetHwnd(), WM_LBUTTONDOWN, CContentTile::kConfirmedClick | MK_LBUTTON, 0);
    PressDialogButton(box, IDYES);
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/vexabox/update.xml") > 0; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !m_tiles->Tile(0)->IsLaunching(); }, 10000));
    // The update found nothing to do and asks whether to update anyway;
    // the dropped click asked nothing more.
    MessageBoxAnswerer answerer(IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return !m_tiles->Service().m_bUpdating; }, 10000));
    for (const std::wstring& text : answerer.Texts()) EXPECT_NE(text, L"文件不存在，是否下载?");
}

}  // namespace
}  // namespace vexa::test
