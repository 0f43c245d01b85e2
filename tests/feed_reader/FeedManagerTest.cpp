// The feed manager with real windows against a loopback content server: the
// schedule, which items become notices, the queue that shows them one at a
// time, the shown record across a restart, feeds that keep failing, a prompt
// stop, and a program folder that cannot be made.
#include "feeds/RssDlg.h"

#include "feeds/FeedKeys.h"
#include "feeds/FeedResources.h"
#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "framework/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::CTestHttpServer;
using test::HttpReply;
using test::PumpUntil;

// The server's clock, after 2038 so that the times must be 64-bit.
const char kServerDate[] = "Sat, 01 Jan 2033 00:00:00 GMT";

std::string Item(const std::string& title, const std::string& pubDate, const std::string& extra = "") {
    std::string text = "<item>";
    if (!title.empty()) text += "<title>" + title + "</title>";
    text += "<link>http://127.0.0.1:1/" + std::to_string(title.size()) + "</link>";
    text += "<description>about " + title + "</description>";
    text += "<pubDate>" + pubDate + "</pubDate><displaytime>1</displaytime>" + extra + "</item>";
    return text;
}

std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Channel</title>" + items +
           "</channel></rss>\n";
}

std::string Opml(const CTestHttpServer& server, size_t outlines, const std::vector<std::string>& paths) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.1--><opml><head>"
                       "<clickcountip>127.0.0.1</clickcountip></head><body>";
    for (size_t i = 0; i < outlines; ++i) {
        const std::string path = i < paths.size() ? paths[i] : "/unused" + std::to_string(i) + ".xml";
        text += "<outline title=\"f\" xmlUrl=\"" + server.Url(path) + "\" refreshminute=\"1\"/>";
    }
    return text + "</body></opml>\n";
}

HttpReply Dated(std::string body, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "text/xml";
    reply.headers = {{"Date", kServerDate}};
    return reply;
}

std::string ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1 << 24)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

BOOL CALLBACK CountVisibleDialog(HWND hwnd, LPARAM param) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    if (::IsWindowVisible(hwnd) && std::wstring(name) == L"#32770") ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// Visible dialog windows of this thread: the notices that are up.
int VisibleNotices() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountVisibleDialog, reinterpret_cast<LPARAM>(&count));
    return count;
}

std::string KeyOf(const std::string& title, const std::string& pubDate) {
    return WideToAnsi(ItemKey(title, pubDate));
}

class FeedManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.IsRunning());
        m_folder = test::FreshTestFolder(L"feed_manager");
    }

    std::unique_ptr<CRssDlg> StartReader(uint32_t minuteMs) {
        auto reader = std::make_unique<CRssDlg>(IDD_RSS);
        reader->SetServerAddress(m_server.Address());
        reader->SetMinuteLength(minuteMs);
        EXPECT_TRUE(reader->Create(nullptr));
        EXPECT_FALSE(::IsWindowVisible(reader->GetHwnd()));
        EXPECT_TRUE(reader->Start(m_folder));
        return reader;
    }

    CTestHttpServer m_server;
    std::wstring m_folder;
};

const char kHourAfter[] = "Sat, 01 Jan 2033 01:00:00 GMT";
const char kTwoHoursAfter[] = "Sat, 01 Jan 2033 02:00:00 GMT";
const char kDayBefore[] = "Fri, 31 Dec 2032 00:00:00 GMT";
const char kDayAfter[] = "Sun, 02 Jan 2033 00:00:00 GMT";

TEST_F(FeedManager, ShowsNewItemsOneAtATimeAndNeverAgainAfterARestart) {
    m_server.Script("/rss/vexabox.opml", Dated(Opml(m_server, 2, {"/a.xml", "/b.xml"})));
    m_server.Script("/a.xml", Dated(Feed(Item("new", kHourAfter) + Item("old", kDayBefore) +
                                         Item("kept", kDayBefore, std::string("<endDate>") + kDayAfter + "</endDate>") +
                                         Item("", kTwoHoursAfter))));
    // The second feed always fails: after three failures it leaves the
    // schedule, while the first keeps its period.
    m_server.Script("/b.xml", Dated("", 500));
    {
        auto reader = StartReader(200);
        int most = 0;
        std::set<CPopMsgDlg*> seen;
        ASSERT_TRUE(PumpUntil(
            [&] {
                most = std::max(most, VisibleNotices());
                if (CPopMsgDlg* head = reader->HeadNotice()) seen.insert(head);
                return seen.size() >= 3 && reader->PendingCount() == 0 && reader->Schedule().size() == 1;
            },
            60000));
        EXPECT_EQ(most, 1);
        const std::vector<std::string> shown = reader->ShownRecord().Entries();
        // Newest first; the title-less item has no key and is not recorded.
        EXPECT_EQ(shown, (std::vector<std::string>{KeyOf("kept", kDayBefore), KeyOf("new", kHourAfter)}));
        const std::vector<CRssDlg::FeedState> schedule = reader->Schedule();
        ASSERT_EQ(schedule.size(), 1u);
        EXPECT_EQ(schedule[0].url, m_server.Url("/a.xml"));
        EXPECT_EQ(schedule[0].period, 200u);
        EXPECT_GE(m_server.RequestCount("/b.xml"), 3u);
        // The first feed goes on being fetched on its period.
        const size_t fetched = m_server.RequestCount("/a.xml");
        EXPECT_TRUE(PumpUntil([&] { return m_server.RequestCount("/a.xml") >= fetched + 2; }, 20000));
        EXPECT_EQ(reader->PendingCount(), 0u);
        ::DestroyWindow(reader->GetHwnd());
    }
    const std::string record = ReadAll(m_folder + L"rss\\poped.xml");
    EXPECT_NE(record.find("<ids>"), std::string::npos) << record;
    EXPECT_NE(record.find(KeyOf("new", kHourAfter)), std::string::npos) << record;
    EXPECT_NE(record.find(KeyOf("kept", kDayBefore)), std::string::npos) << record;

    // A new run: the recorded items stay quiet, and the old one is still old.
    // The title-less item has no key: only the feed's last time, which a new
    // run starts again from the server date, would keep it back, so it is
    // shown once more.
    const size_t before = m_server.RequestCount("/a.xml");
    auto reader = StartReader(200);
    std::set<CPopMsgDlg*> seen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (CPopMsgDlg* head = reader->HeadNotice()) seen.insert(head);
            return m_server.RequestCount("/a.xml") >= before + 3 && reader->PendingCount() == 0;
        },
        30000));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(reader->ShownRecord().Entries().size(), 2u);
}

TEST_F(FeedManager, FeedTimersNeverShareAnIdWhateverTheListsLength) {
    m_server.Script("/rss/vexabox.opml", Dated(Opml(m_server, 200, {})));
    // A long period: only the first pass would fetch, a second apart.
    auto reader = StartReader(60000);
    ASSERT_TRUE(PumpUntil([&] { return reader->Schedule().size() == 200; }, 20000));
    std::set<unsigned> ids;
    for (const CRssDlg::FeedState& feed : reader->Schedule()) {
        EXPECT_NE(feed.timerId, 333u);
        EXPECT_NE(feed.timerId, 444u);
        ids.insert(feed.timerId);
    }
    EXPECT_EQ(ids.size(), 200u);
    const ULONGLONG start = ::GetTickCount64();
    ::DestroyWindow(reader->GetHwnd());
    // The start-up worker is between two first downloads: it stops at once.
    EXPECT_LT(::GetTickCount64() - start, 3000u);
}

TEST_F(FeedManager, StopsPromptlyWhileADownloadHangs) {
    UniqueHandle hold(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_server.Script("/rss/vexabox.opml", Dated(Opml(m_server, 1, {"/slow.xml"})));
    HttpReply slow = Dated(Feed(Item("late", kHourAfter)));
    slow.holdUntil = hold.get();
    m_server.Script("/slow.xml", slow);
    auto reader = StartReader(60000);
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/slow.xml") >= 1; }, 20000));
    const ULONGLONG start = ::GetTickCount64();
    ::DestroyWindow(reader->GetHwnd());
    EXPECT_LT(::GetTickCount64() - start, 3000u);
    EXPECT_EQ(reader->PendingCount(), 0u);
}

TEST_F(FeedManager, ASaveThatFailsLeavesTheOldRecordWhole) {
    // No subscription list: only the record is at work.
    ASSERT_TRUE(::CreateDirectoryW((m_folder + L"rss").c_str(), nullptr));
    const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<ids>\n    "
                            "<id>0123456789abcdef0123456789abcdef</id>\n</ids>\n";
    FILE* file = _wfopen((m_folder + L"rss\\poped.xml").c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(old.data(), 1, old.size(), file);
    std::fclose(file);
    {
        auto reader = StartReader(60000);
        EXPECT_EQ(reader->ShownRecord().Entries(), std::vector<std::string>{"0123456789abcdef0123456789abcdef"});
        reader->ShownRecord().Add("fedcba9876543210fedcba9876543210");
        // The save is written beside the record first; with that place taken
        // it fails, and the record must still be the old one, whole.
        ASSERT_TRUE(::CreateDirectoryW((m_folder + L"rss\\poped.xml.tmp").c_str(), nullptr));
        ::DestroyWindow(reader->GetHwnd());
    }
    EXPECT_EQ(ReadAll(m_folder + L"rss\\poped.xml"), old);
    // Once the place is free the next save goes through.
    ASSERT_TRUE(::RemoveDirectoryW((m_folder + L"rss\\poped.xml.tmp").c_str()));
    {
        auto reader = StartReader(60000);
        reader->ShownRecord().Add("fedcba9876543210fedcba9876543210");
        ::DestroyWindow(reader->GetHwnd());
    }
    const std::string record = ReadAll(m_folder + L"rss\\poped.xml");
    EXPECT_NE(record.find("fedcba9876543210fedcba9876543210"), std::string::npos) << record;
    EXPECT_NE(record.find("0123456789abcdef0123456789abcdef"), std::string::npos) << record;
}

TEST_F(FeedManager, AFolderThatCannotBeMadeLeavesTheReaderOff) {
    test::MessageBoxAnswerer answerer;
    CRssDlg reader(IDD_RSS);
    reader.SetServerAddress(m_server.Address());
    ASSERT_TRUE(reader.Create(nullptr));
    // A file stands where the data folder must go.
    const std::wstring folder = m_folder + L"blocked\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = ::CreateFileW((folder + L"data").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    EXPECT_FALSE(reader.Start(folder));
    EXPECT_EQ(answerer.Texts(), (std::vector<std::wstring>{folder + L"\n 请确认文件路径输入是否正确及对此文件夹的操作权限！"}));
    EXPECT_EQ(m_server.RequestCount("/rss/vexabox.opml"), 0u);
    ::DestroyWindow(reader.GetHwnd());
}

}  // namespace
}  // namespace vexa
