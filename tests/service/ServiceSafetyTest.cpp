// What the update service and the tiles must never do, tried against
// loopback servers: let an interrupted update look applied, turn an update
// the user asked for into a question, leave the progress strip up, fill the
// disk with an item longer than announced, follow a link while emptying
// "update\", fetch on the window thread, write a picture over the service's
// own files, hand the shell anything but web pages and program-folder files,
// or cut a launch short when the tiles are rebuilt.
#include "framework/FileOps.h"
#include "tests/service/ContentTilesFixture.h"
#include "tests/service/UpdateServiceFixture.h"
#include "tests/support/Links.h"
#include "tests/support/MessageBoxAnswerer.h"

#include <gtest/gtest.h>

namespace vexa::test {
namespace {

// --- the update service ---------------------------------------------------------------

const std::vector<Item> kInstalled = {{"a.txt", "1", "", "1.0.0.1", "old"}};
const std::vector<Item> kNewer = {{"a.txt", "1", "", "1.0.0.2", std::string(4000, 'n')}};
// The installed version is below the range: the update runs without asking.
const char kBelowTheRange[] = "VL:1.0.0.2\r\nVH:1.0.0.5\r\n";

TEST_F(UpdateService, AnUpdateCutShortAfterItsManifestIsFoundAgainAtTheNextStart) {
    WriteLocalManifest("1.0.0.1", kInstalled);
    const std::string installed = Local(L"data\\update.xml");
    std::vector<Item> slow = kNewer;
    slow[0].delayMs = 20000;
    Publish(m_primary, kBelowTheRange, "1.0.0.2", slow);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_primary.RequestCount("/files/1") > 0; }, 20000));
    // The launcher goes away while the item is on its way.
    m_tiles->EndDialog(0);
    m_tiles.reset();
    EXPECT_EQ(Local(L"data\\update.xml"), installed);

    Publish(m_primary, kBelowTheRange, "1.0.0.2", kNewer);
    MessageBoxAnswerer answerer(IDCANCEL);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
    EXPECT_EQ(Local(L"a.txt"), kNewer[0].body);
    EXPECT_NE(Local(L"data\\update.xml").find("<vn>1.0.0.2</vn>"), std::string::npos);
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST_F(UpdateService, AnUpdateTheUserAskedForIsNeverTurnedIntoAQuestion) {
    WriteLocalManifest("1.0.0.1", kInstalled);
    // The version file asks for nothing; the manifest takes a moment.
    Publish(m_primary, "no range", "1.0.0.2", kNewer);
    HttpReply manifest;
    manifest.body = Manifest("1.0.0.2", kNewer, m_primary.Url(""));
    manifest.delayMs = 1000;
    m_primary.Script("/vexabox/update.xml", manifest);
    MessageBoxAnswerer answerer(IDNO);
    Start();
    ASSERT_TRUE(PumpUntil([&] {
        return m_primary.RequestCount("/vexabox/versionnumber.txt") > 0 && !Service().IsCheckingVersion();
    }));
    static const char kUpdate[] = "update";
    ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_STARTUPDATE, 0, reinterpret_cast<LPARAM>(kUpdate));
    // A verdict of a version check arriving while the run fetches its manifest.
    Service().m_bAskUser = true;
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
    EXPECT_EQ(Local(L"a.txt"), kNewer[0].body);
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST_F(UpdateService, TheProgressStripNeverShowsAfterTheDownloadsEnded) {
    Publish(m_primary, "no range", "1.0.0.2", {});
    Start();
    HWND list = m_tiles->GetHwnd();
    HWND strip = m_tiles->ProgressWindow().GetHwnd();
    // Downloads that end before the strip's timer comes round.
    ::SendMessageW(list, WM_TILES_ARMPROGRESS, 0, 0);
    ::SendMessageW(list, WM_TILES_ENDPROGRESS, 0, 0);
    EXPECT_FALSE(::KillTimer(list, kTimerShowProgress)) << "the timer was left to show the strip";
    // A timer message already queued finds no update running.
    ::SendMessageW(list, WM_TIMER, kTimerShowProgress, 0);
    EXPECT_FALSE(::IsWindowVisible(strip));
    EXPECT_EQ(m_box.received[WM_BOX_SHOWPANELS], 0);
}

TEST_F(UpdateService, AnItemLongerThanItsManifestSaysIsCutOff) {
    std::vector<Item> items = kNewer;
    items[0].body = std::string(4 << 20, 'x');  // 4 MiB where 1000 bytes were announced
    items[0].claimedSize = 1000;
    Publish(m_primary, kBelowTheRange, "1.0.0.2", items);
    Publish(m_fallback, "no range", "1.0.0.2", {});
    MessageBoxAnswerer answerer(IDOK);
    long long largest = 0;
    Start();
    ASSERT_TRUE(PumpUntil([&] {
        largest = std::max(largest, FileSize(m_folder + L"update\\a.txt1"));
        return m_fallback.RequestCount("/vexabox/versionnumber.txt") > 0;
    }, 20000));
    EXPECT_EQ(m_primary.RequestCount("/files/1"), 5u);
    EXPECT_LE(largest, 1001);
    EXPECT_FALSE(FileExists(m_folder + L"update\\a.txt1"));
    EXPECT_FALSE(FileExists(m_folder + L"a.txt"));
}

TEST_F(UpdateService, StartingLeavesWhatALinkInTheStagingFolderPointsAt) {
    const std::wstring precious = FreshTestFolder(L"LinkTarget");
    ASSERT_TRUE(WriteWholeFile(precious + L"keep.txt", "keep"));
    ASSERT_TRUE(CreateFolderChain(m_folder + L"update"));
    ASSERT_TRUE(MakeDirectoryLink(m_folder + L"update\\link", precious.substr(0, precious.size() - 1)));
    Publish(m_primary, "no range", "1.0.0.2", {});
    Start();
    EXPECT_TRUE(FileExists(precious + L"keep.txt"));
}

// --- the tiles ----------------------------------------------------------------------

TEST_F(ContentTiles, MissingPicturesAreFetchedByTheContentThreadNotTheWindow) {
    const std::vector<Tile> tiles = Tiles(2);
    WriteLocal(ContentXml("1", "no", tiles));
    Serve(ContentXml("1", "no", tiles), 2);
    // Built on this thread: nothing is fetched here.
    ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_SHOWBAR, 0, 0);
    ASSERT_EQ(m_tiles->TileCount(), 2u);
    EXPECT_EQ(m_server.RequestCount("/pics/t0.gif"), 0u);
    EXPECT_FALSE(m_tiles->Tile(0)->HasPicture());
    // The content thread brings them, and the tiles show them.
    RunContentThread();
    EXPECT_EQ(m_server.RequestCount("/pics/t0.gif"), 1u);
    ASSERT_EQ(m_tiles->TileCount(), 2u);
    EXPECT_TRUE(m_tiles->Tile(0)->HasPicture());
    EXPECT_TRUE(m_tiles->Tile(1)->HasPicture());
}

TEST_F(ContentTiles, PicturesNeverLandOnTheServicesOwnFiles) {
    for (const char* name : {"update.xml", "CONTENT.XML", "update.xml.new", "x.tmp", "pic.gif.TMP"})
        EXPECT_EQ(TileImageFile(m_folder, std::string("http://h/") + name), L"") << name;
    ASSERT_TRUE(WriteWholeFile(m_folder + L"data\\update.xml", "<update/>"));
    std::vector<Tile> tiles = Tiles(1);
    tiles[0].image = m_server.Url("/pics/update.xml");
    m_server.Script("/pics/update.xml", m_picture);
    WriteLocal(ContentXml("1", "no", tiles));
    Serve(ContentXml("1", "no", tiles), 0);
    RunContentThread();
    EXPECT_EQ(m_server.RequestCount("/pics/update.xml"), 0u);
    std::vector<unsigned char> kept;
    ASSERT_TRUE(ReadFileBytes(m_folder + L"data\\update.xml", kept, 100));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "<update/>");
}

TEST_F(TileClicks, OnlyWebPagesAndProgramFolderFilesReachTheShell) {
    // A stand-in program outside the program folder, which must never run.
    const std::wstring outside = FreshTestFolder(L"OutsideProgram");
    ASSERT_TRUE(::CopyFileW(BuildPath(L"tools\\vexa_standin.exe").c_str(), (outside + L"x.exe").c_str(), FALSE));
    const std::string target = WideToUtf8(outside + L"x.exe");
    std::string fileUrl = "file:///" + target;
    std::replace(fileUrl.begin(), fileUrl.end(), '\\', '/');
    const std::vector<Tile> refused = {
        {"任意", "20", target, "", ""},                          // another folder, absolute
        {"任意", "21", fileUrl, "", ""},                         // a file: address
        {"直播电视", "1", target, "", ""},                        // the player row
        {"卸载", "100", "..\\..\\OutsideProgram\\x.exe", "", ""},  // out of the folder
        {"网络奥运台", "5", fileUrl, "", ""},                      // the projector gets web pages only
        // A relative program path inside the folder still starts.
        {"任意", "22", "tv\\player.exe", "", ""},
    };
    Show(refused);
    for (size_t i = 0; i < refused.size(); ++i)
        ::SendMessageW(m_tiles->Tile(i)->GetHwnd(), WM_LBUTTONDOWN, CContentTile::kConfirmedClick | MK_LBUTTON, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_tiles->Launches().RunningCount() == 0; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return Log(m_folder + L"tv\\").size() >= 3; }, 10000));
    // Nothing else started: not the program outside, nor the projector.
    EXPECT_TRUE(Log(outside).empty());
    EXPECT_TRUE(Log(m_folder).empty());
    EXPECT_EQ(Log(m_folder + L"tv\\").size(), 3u);  // one start of the player
}

TEST_F(TileClicks, ALaunchRunsToItsEndWhenTheTilesAreRebuilt) {
    // A running service, so the question's Yes has an update to start.
    ASSERT_NO_FATAL_FAILURE(StartServiceWithLocalTiles({{"直播电视", "1", "tv\\missing.exe", "", ""}}));
    Click(0);
    HWND box = WaitForMessageBox(::GetCurrentProcessId(), 10000);
    ASSERT_NE(box, nullptr);
    // The tiles are rebuilt under the open question; the old tile is gone.
    HWND oldTile = m_tiles->Tile(0)->GetHwnd();
    ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_SHOWBAR, 0, 0);
    EXPECT_FALSE(::IsWindow(oldTile));
    // A launch cut short by the rebuild would have taken its question along.
    ASSERT_TRUE(::IsWindow(box));
    MessageBoxAnswerer later(IDCANCEL);  // the update then finds nothing new
    PressDialogButton(box, IDYES);
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/vexabox/update.xml") > 0; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return m_tiles->Launches().RunningCount() == 0; }, 10000));
}

}  // namespace
}  // namespace vexa::test
