// The launcher's feed reader as a whole program: the demo's own copy (its
// reader starts 3 s after the box opens) against a loopback content server
// with a subscription list and two feeds. Notices rise one after another
// for the items newer than the server's date, the shown record keeps their
// keys, and a restart shows none of them again.
#include "feeds/FeedKeys.h"
#include "framework/FileBytes.h"
#include "framework/Text.h"
#include "launcher/resource.h"
#include "tests/launcher/LauncherDriving.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

const char kServerDate[] = "Sat, 01 Jan 2033 00:00:00 GMT";

struct DemoItem {
    std::string title;
    std::string pubDate;
};

std::string Feed(const std::string& channel, const std::vector<DemoItem>& items) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + channel +
                       "</title>";
    for (const DemoItem& item : items)
        text += "<item><title>" + item.title + "</title><link>http://127.0.0.1:1/item</link><description>" +
                item.title + " description</description><pubDate>" + item.pubDate +
                "</pubDate><displaytime>1</displaytime></item>";
    return text + "</channel></rss>\n";
}

HttpReply Dated(const std::string& body) {
    HttpReply reply;
    reply.body = body;
    reply.contentType = "text/xml";
    reply.headers = {{"Date", kServerDate}};
    return reply;
}

// The notices of `pid` that are up: visible dialogs of the notice's size.
std::set<HWND> VisibleNotices(DWORD pid) {
    WindowQuery query;
    query.pid = pid;
    query.className = L"#32770";
    std::set<HWND> notices;
    for (HWND hwnd : FindTopWindows(query)) {
        RECT rc{};
        ::GetWindowRect(hwnd, &rc);
        if (::IsWindowVisible(hwnd) && rc.right - rc.left == 242) notices.insert(hwnd);
    }
    return notices;
}

std::string ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1 << 24)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

class FeedNotices : public ::testing::Test {
protected:
    void SetUp() override {
        WindowQuery query;
        query.property = L"vexabox";
        ASSERT_TRUE(FindTopWindows(query).empty()) << "a launcher from an earlier test still runs";
        m_server = StartQuietContentServer();
        ASSERT_TRUE(m_server->IsRunning()) << "the built-in content port is taken";
        m_folder = FreshTestFolder(L"FeedNotices");
        ASSERT_TRUE(::CopyFileW(BuildPath(L"demo-dist\\vexabox.exe").c_str(), (m_folder + L"vexabox.exe").c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\default.zss").c_str(), (m_folder + L"default.zss").c_str(), FALSE));
        const std::string opml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.1--><opml><head>") +
                                 "<clickcountip>127.0.0.1</clickcountip></head><body>" +
                                 "<outline title=\"a\" xmlUrl=\"" + m_server->Url("/rss/a.xml") + "\" refreshminute=\"1\"/>" +
                                 "<outline title=\"b\" xmlUrl=\"" + m_server->Url("/rss/b.xml") + "\" refreshminute=\"5\"/>" +
                                 "</body></opml>\n";
        m_server->Script("/rss/vexabox.opml", Dated(opml));
        m_server->Script("/rss/a.xml", Dated(Feed("频道甲", {m_items[0], m_items[1], {"stale", "Fri, 31 Dec 2032 00:00:00 GMT"}})));
        m_server->Script("/rss/b.xml", Dated(Feed("频道乙", {m_items[2]})));
    }

    // Runs the launcher until `enough` holds for the notices seen so far (or
    // a deadline passes), then quits it; returns every notice seen.
    std::set<HWND> Run(const std::function<bool(const std::set<HWND>&, size_t most)>& enough, DWORD timeoutMs) {
        TestProcess launcher;
        EXPECT_TRUE(launcher.Start(m_folder + L"vexabox.exe", L"", m_folder));
        WindowQuery query;
        query.pid = launcher.Pid();
        query.property = L"vexabox";
        HWND box = WaitForWindow(query, 15000);
        EXPECT_NE(box, nullptr);
        std::set<HWND> seen;
        size_t most = 0;
        PumpUntil(
            [&] {
                const std::set<HWND> up = VisibleNotices(launcher.Pid());
                most = std::max(most, up.size());
                seen.insert(up.begin(), up.end());
                return enough(seen, most);
            },
            timeoutMs);
        m_most = most;
        EXPECT_TRUE(QuitStartedBox(box));
        return seen;
    }

    std::unique_ptr<CTestHttpServer> m_server;
    std::wstring m_folder;
    size_t m_most = 0;
    const std::vector<DemoItem> m_items = {{"第一条", "Sat, 01 Jan 2033 01:00:00 GMT"},
                                           {"second", "Sat, 01 Jan 2033 02:00:00 GMT"},
                                           {"third", "Sat, 01 Jan 2033 03:00:00 GMT"}};
};

TEST_F(FeedNotices, NewItemsRiseOneAfterAnotherAndARestartShowsNoneAgain) {
    // Three notices of about two seconds each, after a 3 s start.
    const std::set<HWND> first = Run([](const std::set<HWND>& seen, size_t) { return seen.size() >= 3; }, 60000);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(m_most, 1u) << "two notices were up at once";
    EXPECT_GE(m_server->RequestCount("/rss/a.xml"), 1u);
    EXPECT_GE(m_server->RequestCount("/rss/b.xml"), 1u);

    const std::string record = ReadAll(m_folder + L"rss\\poped.xml");
    for (const DemoItem& item : m_items) {
        // Titles are UTF-8 in the feed; the key reads them in the system
        // code page, as the record files have always held them.
        const std::string key = WideToAnsi(ItemKey(item.title, item.pubDate));
        EXPECT_NE(record.find("<id>" + key + "</id>"), std::string::npos) << item.title << "\n" << record;
    }

    // The second run fetches both feeds again and shows nothing.
    const size_t fetchedA = m_server->RequestCount("/rss/a.xml");
    const size_t fetchedB = m_server->RequestCount("/rss/b.xml");
    const std::set<HWND> second = Run(
        [&](const std::set<HWND>& seen, size_t) {
            return !seen.empty() || (m_server->RequestCount("/rss/a.xml") > fetchedA &&
                                     m_server->RequestCount("/rss/b.xml") > fetchedB);
        },
        30000);
    EXPECT_TRUE(second.empty());
    EXPECT_GT(m_server->RequestCount("/rss/b.xml"), fetchedB);
}

}  // namespace
}  // namespace vexa::test
