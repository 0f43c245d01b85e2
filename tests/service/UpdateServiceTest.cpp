// The update service in this process against loopback servers: when it
// asks, what it fetches, what it installs, and how it fails.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "launcher/Messages.h"
#include "service/TileListDlg.h"
#include "service/UpdateService.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/service/UpdateServiceFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

const std::vector<Item> kRelease = {
    {"a.txt", "1", "", "1.0.0.2", std::string(3000, 'a')},
    {"b.dat", "2", "sub\\", "1.0.0.2", std::string(70000, 'b')},
};

TEST_F(UpdateService, FirstInstallRunsWithoutAskingAndInstallsEveryItem) {
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", kRelease);
    // The second item is held back until the progress strip is up: the
    // strip comes 10 ms after the downloads start, and loopback downloads
    // can be over before that.
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    HttpReply held;
    held.body = kRelease[1].body;
    held.holdUntil = release.get();
    // /files/2 is scripted again after Publish, so this held reply is the one served for b.dat. It
    // blocks until the manual-reset event is set.
    m_primary.Script("/files/" + kRelease[1].id, held);
    MessageBoxAnswerer answerer(IDNO);
    Start();
    const bool shown = PumpUntil([&] { return m_box.received[WM_BOX_SHOWPANELS] == 1; }, 20000);
    ::SetEvent(release.get());
    EXPECT_TRUE(shown) << "the progress strip was shown";
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Local(L"a.txt"), kRelease[0].body);
    EXPECT_EQ(Local(L"sub\\b.dat"), kRelease[1].body);
    EXPECT_TRUE(FileExists(m_folder + L"data\\update.xml"));
    EXPECT_FALSE(FileExists(m_folder + L"data\\update.xml.new"));  // the new manifest is in its place
    EXPECT_FALSE(FileExists(m_folder + L"update\\a.txt1"));  // staging copies are gone
    EXPECT_EQ(m_box.received[WM_BOX_SHOWPANELS], 1);       // shown once
    EXPECT_GE(m_box.received[WM_BOX_PROGRESS], 1);
    EXPECT_TRUE(answerer.Texts().empty());
}

// Older copies exist but there is no local manifest. The old b.dat has 90000 bytes, more than the
// new 70000, so the equality check also proves that no stale tail was left behind.
TEST_F(UpdateService, OlderInstalledFilesAreReplacedAndNoStagingCopyStays) {
    ASSERT_TRUE(CreateFolderChain(m_folder + L"sub\\"));
    ASSERT_TRUE(WriteFileBytes(WideToAnsi(m_folder + L"a.txt"), Bytes("the old a")));
    ASSERT_TRUE(WriteFileBytes(WideToAnsi(m_folder + L"sub\\b.dat"), Bytes(std::string(90000, 'o'))));
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", kRelease);
    MessageBoxAnswerer answerer(IDNO);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
    EXPECT_TRUE(WaitIdle());
    EXPECT_TRUE(answerer.Texts().empty());
    EXPECT_EQ(Local(L"a.txt"), kRelease[0].body);
    EXPECT_EQ(Local(L"sub\\b.dat"), kRelease[1].body);
    for (const wchar_t* staging : {L"update\\a.txt1", L"update\\b.dat2"})
        EXPECT_FALSE(FileExists(m_folder + staging)) << staging;
}

// An empty version makes Manifest leave out the version comment. The update is expected to go
// ahead straight from update.xml, and versionnumber.txt is never requested.
TEST_F(UpdateService, ManifestWithoutVersionUpdatesWithoutTheVersionFile) {
    WriteLocalManifest("", {});
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", kRelease);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
    EXPECT_EQ(m_primary.RequestCount("/vexabox/versionnumber.txt"), 0u);
    EXPECT_EQ(Local(L"a.txt"), kRelease[0].body);
}

// The version file has a VL line but no VH line. The service is expected to stop after reading it,
// with no manifest fetch and with m_bUpdating never left raised.
TEST_F(UpdateService, VersionFileWithOnlyALowEndRequestsNothing) {
    WriteLocalManifest("1.0.0.1", {});
    Publish(m_primary, "VL:1.0.0.1\r\n", "1.0.0.2", kRelease);
    Start();
    ASSERT_TRUE(PumpUntil([&] {
        return m_primary.RequestCount("/vexabox/versionnumber.txt") > 0 && !Service().IsCheckingVersion();
    }));
    // This flushes messages still queued after the version check, so a late start of the update
    // would show up in the checks below.
    PumpPending();
    EXPECT_FALSE(Service().m_bUpdating);
    EXPECT_EQ(m_primary.RequestCount("/vexabox/update.xml"), 0u);
}

// The answer is given to every message box. The installs field says whether that answer should
// lead to the release being installed.
struct AskCase {
    const char* what;
    int answer;
    bool installs;
};

class UpdateServiceAsks : public UpdateService, public ::testing::WithParamInterface<AskCase> {};

TEST_P(UpdateServiceAsks, InsideTheRangeTheUserDecides) {
    const std::vector<Item> installed = {{"a.txt", "1", "", "1.0.0.1", "old"}};
    WriteLocalManifest("1.0.0.1", installed);
    const std::string before = Local(L"data\\update.xml");
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.5\r\n", "1.0.0.2", kRelease);
    MessageBoxAnswerer answerer(GetParam().answer);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return !answerer.Texts().empty(); }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return m_primary.RequestCount("/vexabox/update.xml") == 1 && !Service().m_bUpdating; },
                          20000));
    EXPECT_EQ(answerer.Texts()[0], L"有最新文件，是否要同步？");
    if (GetParam().installs) {
        ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 20000));
        EXPECT_EQ(Local(L"a.txt"), kRelease[0].body);
    } else {
        // After a no, no item is downloaded and the local manifest still names 1.0.0.1. The check
        // on before confirms that the fixture did write that manifest.
        EXPECT_EQ(m_primary.RequestCount("/files/1"), 0u);
        EXPECT_EQ(m_primary.RequestCount("/files/2"), 0u);
        EXPECT_NE(Local(L"data\\update.xml").find("1.0.0.1"), std::string::npos) << "the old manifest stays";
        EXPECT_FALSE(before.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UpdateServiceAsks,
                         ::testing::Values(AskCase{"no", IDNO, false}, AskCase{"yes", IDYES, true}));

// The manifest claims 2999 bytes but the body has 3000. The mismatch fails /files/1 five times and
// /files/2 is never tried. The fallback's version file has VL only, so the update ends there, with
// nothing installed and no message.
TEST_F(UpdateService, ItemOfTheWrongSizeFailsAfterFiveTriesAndFallsBackOnce) {
    std::vector<Item> items = kRelease;
    items[0].claimedSize = 2999;  // the server sends 3000
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", items);
    Publish(m_fallback, "VL:1.0.0.9\r\n", "1.0.0.2", items);  // no range: nothing more
    MessageBoxAnswerer answerer(IDOK);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_fallback.RequestCount("/vexabox/versionnumber.txt") > 0; }, 20000));
    EXPECT_EQ(m_primary.RequestCount("/files/1"), 5u);
    EXPECT_EQ(m_primary.RequestCount("/files/2"), 0u);  // later items are not tried
    EXPECT_FALSE(FileExists(m_folder + L"data\\update.xml"));
    EXPECT_FALSE(FileExists(m_folder + L"a.txt"));
    EXPECT_TRUE(answerer.Texts().empty());
}

// Both version files answer 404. The single message appears only after the fallback has failed as
// well.
TEST_F(UpdateService, SecondNetworkFailureTellsTheUser) {
    // Neither server publishes anything: both version files answer 404.
    MessageBoxAnswerer answerer(IDOK);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return answerer.Texts().size() == 1; }, 20000));
    EXPECT_EQ(answerer.Texts()[0], L"更新文件失败！请检查网络连接是否正确！");
    EXPECT_GT(m_primary.RequestCount("/vexabox/versionnumber.txt"), 0u);
    EXPECT_GT(m_fallback.RequestCount("/vexabox/versionnumber.txt"), 0u);
}

TEST_F(UpdateService, InvalidManifestsNeverReplaceTheLocalOne) {
    const std::vector<Item> installed = {{"a.txt", "1", "", "1.0.0.1", "old"}};
    WriteLocalManifest("1.0.0.1", installed);
    Publish(m_primary, "VL:1.0.0.2\r\nVH:1.0.0.5\r\n", "1.0.0.2", kRelease);
    HttpReply broken;
    broken.body = "<update><item>";
    m_primary.Script("/vexabox/update.xml", broken);
    Publish(m_fallback, "no markers", "1.0.0.2", {});
    MessageBoxAnswerer answerer(IDOK);
    Start();
    const bool fellBack = PumpUntil([&] { return m_fallback.RequestCount("/vexabox/versionnumber.txt") > 0; }, 30000);
    ASSERT_TRUE(fellBack);
    EXPECT_EQ(m_primary.RequestCount("/vexabox/update.xml"), 5u);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(answerer.Texts()[0], L"更新的XML有错,更新失败!");
    EXPECT_NE(Local(L"data\\update.xml").find("<vn>1.0.0.1</vn>"), std::string::npos);
}

TEST_F(UpdateService, FileInUseOffersRetryAndCancelGivesUp) {
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", kRelease);
    ASSERT_TRUE(WriteFileBytes(WideToAnsi(m_folder + L"a.txt"), Bytes("in use")));
    // Share mode 0 keeps a.txt open exclusively, so the install cannot replace it. IDCANCEL
    // answers the retry prompt and then the closing message, which is two texts in all.
    UniqueFile lock(::CreateFileW((m_folder + L"a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    MessageBoxAnswerer answerer(IDCANCEL);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return answerer.Texts().size() == 2; }, 20000));
    EXPECT_EQ(answerer.Texts()[0], m_folder + L"a.txt\r\n当前文件可能打开正在使用,请关闭文件并点击重试!");
    EXPECT_EQ(answerer.Texts()[1], L"升级没有成功，有可能程序不能正常使用。请尽快正常升级！");
    EXPECT_TRUE(WaitIdle());
    EXPECT_FALSE(FileExists(m_folder + L"data\\update.xml"));  // everything counts as new next time
    EXPECT_EQ(m_box.received[WM_BOX_HIDEPANELS], 0);
}

TEST_F(UpdateService, ItemAimedOutsideTheProgramFolderWritesNothing) {
    const std::wstring outside = m_folder.substr(0, m_folder.size() - 1) + L"-outside.txt";
    ::DeleteFileW(outside.c_str());
    std::vector<Item> items = kRelease;
    items.push_back({"escape.txt", "3", "..\\", "1.0.0.2", "x"});
    items.push_back({"..\\..\\evil.txt", "4", "", "1.0.0.2", "x"});
    Publish(m_primary, "VL:1.0.0.1\r\nVH:1.0.0.2\r\n", "1.0.0.2", items);
    MessageBoxAnswerer answerer(IDOK);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return answerer.Texts().size() == 1; }, 20000));
    EXPECT_EQ(answerer.Texts()[0], L"升级没有成功，有可能程序不能正常使用。请尽快正常升级！");
    EXPECT_TRUE(WaitIdle());
    for (const char* path : {"/files/1", "/files/2", "/files/3", "/files/4"}) EXPECT_EQ(m_primary.RequestCount(path), 0u);
    EXPECT_FALSE(FileExists(m_folder + L"a.txt"));
    EXPECT_FALSE(FileExists(m_folder.substr(0, m_folder.rfind(L'\\', m_folder.size() - 2) + 1) + L"escape.txt"));
}

TEST_F(UpdateService, StopsItsWorkersPromptlyWhenTheWindowGoes) {
    HttpReply slow;
    slow.body = "VL:1.0.0.1\r\nVH:1.0.0.2\r\n";
    // The version file is held for 20 seconds, so the worker is still waiting on the network when
    // the window goes.
    slow.delayMs = 20000;
    m_primary.Script("/vexabox/versionnumber.txt", slow);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_primary.RequestCount("/vexabox/versionnumber.txt") > 0; }));
    const ULONGLONG start = ::GetTickCount64();
    m_tiles->EndDialog(0);  // destroys the window: the service shuts down
    // Destroying the window must return within 3 seconds, well short of the 20 second delay, so
    // shutdown does not wait for the pending request.
    EXPECT_LT(::GetTickCount64() - start, 3000u);
}

}  // namespace
}  // namespace vexa::test
