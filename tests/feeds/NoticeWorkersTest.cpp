// The notice's workers in this process: clicks that open the link through
// the shell (a recording stand-in browser) and count it on port 80, links
// that must not reach the shell, pictures from a loopback server into the
// picture cache, and picture workers that outlive their notice.
#include "framework/FileBytes.h"
#include "service/ClickRequest.h"
#include "tests/feeds/NoticeFixture.h"
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <iterator>

namespace vexa::test {
namespace {

// The reply the recorder on port 80 sends back for each request it takes: a 200 with an empty
// body.
constexpr char kCountReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

std::string CountRequest(const std::wstring& link) {
    return "GET /?links_url=" + WideToAnsi(link) + " HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: 127.0.0.1\r\n\r\n";
}

// Counts only entries equal to `one` in every byte, so a request differing by one byte counts as
// none.
size_t Occurrences(const std::vector<std::string>& all, const std::string& one) {
    return static_cast<size_t>(std::count(all.begin(), all.end(), one));
}

// The test JPEG from the build tree, read up to 1 MiB. A failed read is recorded as a failure of
// the calling test, but an empty-bodied reply is still returned.
HttpReply PictureReply() {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadFileBytes(BuildPath(L"tests\\feeds\\pictures\\notice.jpg"), bytes, 1 << 20));
    HttpReply reply;
    reply.body.assign(bytes.begin(), bytes.end());
    reply.contentType = "image/jpeg";
    return reply;
}

// --- rules -------------------------------------------------------------------------

TEST(NoticeRules, PictureNamesStayInsideTheCache) {
    // Each URL and the cache file name it may give. An empty name means nothing is fetched.
    struct Case {
        const wchar_t* url;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"http://h/p/pic.gif?x=1", L"pic.gif"},
        {L"http://h/p/pic.gif", L"pic.gif"},
        {L"pic.jpg", L"pic.jpg"},
        {L"http://h/p/b.png?x=1?y=2", L""},  // what is left before the last "?" holds another
        {L"http://h/", L""},
        {L"http://h/p/?x=1", L""},
        {L"http://h/..", L""},
        {L"http://h/.", L""},
        {L"http://h/a\\..\\..\\evil.gif", L""},
        {L"http://h/a:stream.gif", L""},
        {L"http://h/con.gif", L""},
        {L"http://h/NUL", L""},
        {L"http://h/lpt1.jpg?x=2", L""},
        {L"http://h/name.", L""},
        {L"http://h/name.gif ", L""},
        {L"http://h/a*b.gif", L""},
    };
    // Names that could leave the cache folder, name a device or stream, or hold characters a file
    // name cannot have all give an empty name.
    for (const Case& c : cases) EXPECT_EQ(NoticePictureName(c.url), c.name) << WideToUtf8(c.url);
    // A name of 200 characters plus its extension is refused for its length alone.
    EXPECT_EQ(NoticePictureName(L"http://h/" + std::wstring(200, L'a') + L".gif"), L"");
}

// Only http and https links, in any letter case, may be handed to the shell.
TEST(NoticeRules, OnlyWebLinksReachTheShell) {
    struct Case {
        const wchar_t* link;
        bool openable;
    };
    const Case cases[] = {
        {L"http://127.0.0.1/a", true},
        {L"https://example.com/a?b=1&c=2", true},
        {L"HTTP://EXAMPLE.COM/", true},
        {L"hTTpS://example.com/", true},
        {L"", false},
        {L"file:///C:/windows/win.ini", false},
        {L"javascript:alert(1)", false},
        {L"JavaScript:alert(1)", false},
        {L"mailto:news@example.com", false},
        {L"httpx://example.com/", false},
        {L"C:\\windows\\notepad.exe", false},
        {L"\\\\server\\share\\x.exe", false},
        {L" http://example.com/", false},  // blanks are trimmed before, not here
        {L"http://example.com/\" --flag", false},
        {L"http://example.com/\r\nx", false},
    };
    // No trimming happens inside IsOpenableNoticeLink, so a leading blank, a quote or a line break
    // refuses the link.
    for (const Case& c : cases) EXPECT_EQ(IsOpenableNoticeLink(c.link), c.openable) << WideToUtf8(c.link);
    // About 3000 characters is refused even with a web scheme.
    EXPECT_FALSE(IsOpenableNoticeLink(L"http://h/" + std::wstring(3000, L'a')));
    // Tabs, blanks, CR and LF go from both ends only; the blank inside the link stays.
    EXPECT_EQ(TrimNoticeLink(L"\r\n\t  http://h/a b \r\n"), L"http://h/a b");
    // A link of blanks only trims to empty, which is not openable.
    EXPECT_EQ(TrimNoticeLink(L" \n "), L"");
}

// --- clicks --------------------------------------------------------------------------

TEST_F(NoticeTest, AClickOpensTheLinkOnceAndCountsIt) {
    StandInBrowser browser(m_folder);
    ASSERT_TRUE(browser.Ok());
    // The count is sent to port 80 of the click-count address. The port cannot be chosen, so the
    // test skips when another program holds it.
    CTcpRecorder counter(kCountReply, false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here: the count cannot be checked";

    struct Case {
        const char* link;     // as the feed has it
        const wchar_t* opened;  // what reaches the shell and the count
        bool doubleClick;     // else a click on the title
    };
    // The second case shows the scheme's letter case kept as the feed has it. The third shows the
    // feed's line breaks and indent trimmed before the shell or the count sees the link.
    const Case cases[] = {
        {"http://127.0.0.1/news?id=7&t=1", L"http://127.0.0.1/news?id=7&t=1", true},
        {"HTTPS://127.0.0.1/news?id=8", L"HTTPS://127.0.0.1/news?id=8", false},
        {"\n    http://127.0.0.1/news/9.html\n  ", L"http://127.0.0.1/news/9.html", true},
    };
    // How many closing messages the owner should have had so far: one more per case.
    int closed = 0;
    for (const Case& c : cases) {
        CPopMsgDlg* notice = Build(Item("点击", c.link), "127.0.0.1");
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(ShowAndRise(notice));
        HWND hwnd = notice->GetHwnd();
        // Both click paths, one after the other: one opening, one count.
        if (c.doubleClick) {
            ::SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, 100));
            ::SendMessageW(hwnd, kLinkLabelClickMessage, 0, 0);
        } else {
            ::SendMessageW(hwnd, kLinkLabelClickMessage, 0, 0);
            ::SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, 100));
        }
        // Set by whichever click path came first; the second path must add no opening and no
        // count.
        EXPECT_TRUE(notice->IsClicked());
        // Hidden at once by its worker, then closed once the link is out.
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); }, 10000));
        // The notice is gone only after its worker has passed the link on, so the waits below come
        // after it.
        ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd); }, 20000));
        ++closed;
        // The owner hears of each notice once, whichever way it was clicked.
        ASSERT_TRUE(PumpUntil([&] { return m_owner.closed == closed; }, 5000));
        ASSERT_TRUE(PumpUntil([&] { return browser.Opened(c.opened) >= 1; }, 20000)) << WideToUtf8(c.opened);
        // Exactly one count, even though both click paths were sent.
        EXPECT_EQ(Occurrences(counter.Received(), CountRequest(c.opened)), 1u) << WideToUtf8(c.opened);
        // Freed only after the window is gone, as the owner does.
        Free(notice);
    }
    // Once no worker runs, a late second opening would already be in the log.
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
    for (const Case& c : cases) EXPECT_EQ(browser.Opened(c.opened), 1u) << WideToUtf8(c.opened);
    // One count per case in all, and nothing else on the port.
    EXPECT_EQ(counter.Received().size(), std::size(cases));
}

// Refused links still close the notice, but reach neither the shell nor the count.
TEST_F(NoticeTest, OtherLinksOpenNothingAndCountNothing) {
    StandInBrowser browser(m_folder);
    ASSERT_TRUE(browser.Ok());
    CTcpRecorder counter(kCountReply, false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here: a stray count could not be seen";

    // Each of these fails IsOpenableNoticeLink. The last holds a quote, which would end the quoted
    // "%1" of the registered command and add arguments of its own.
    const char* links[] = {
        "",
        "file:///C:/windows/win.ini",
        "javascript:alert(document.cookie)",
        "mailto:news@example.com",
        "C:\\windows\\system32\\calc.exe",
        "http://127.0.0.1/a\" --new-window \"http://elsewhere/",
    };
    for (const char* link : links) {
        CPopMsgDlg* notice = Build(Item("不打开", link), "127.0.0.1");
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(ShowAndRise(notice));
        HWND hwnd = notice->GetHwnd();
        ::SendMessageW(hwnd, kLinkLabelClickMessage, 0, 0);
        // A refused link still ends with the window destroyed.
        ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd); }, 20000)) << "the notice closes all the same: " << link;
        Free(notice);
    }
    // A last, plain link fences the others: by the time it has been opened
    // and counted, anything they had started would have shown too.
    const std::wstring fence = L"http://127.0.0.1/fence";
    // Built like the others, with the same count address, so only its link differs.
    CPopMsgDlg* notice = Build(Item("打开", WideToUtf8(fence)), "127.0.0.1");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(ShowAndRise(notice));
    ::SendMessageW(notice->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, 100));
    // Exactly one opening of the fence, none more.
    ASSERT_TRUE(PumpUntil([&] { return browser.Opened(fence) == 1; }, 20000));
    // No worker is left that could still add a stray opening or count.
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
    // Other programs may open links meanwhile: only these links count.
    for (const std::wstring& command : browser.CommandLines())
        for (const wchar_t* mark : {L"win.ini", L"javascript", L"mailto", L"calc.exe", L"elsewhere", L"127.0.0.1/a"})
            EXPECT_EQ(command.find(mark), std::wstring::npos) << WideToUtf8(command);
    // The fence is the only count: no refused link was counted.
    ASSERT_EQ(counter.Received().size(), 1u);
    EXPECT_EQ(counter.Received()[0], CountRequest(fence));
}

// An empty click-count address means no count is sent, while the opening goes ahead.
TEST_F(NoticeTest, WithoutACountServerTheLinkIsOpenedButNotCounted) {
    StandInBrowser browser(m_folder);
    ASSERT_TRUE(browser.Ok());
    CTcpRecorder counter(kCountReply, false, 80);
    if (!counter.IsRunning()) GTEST_SKIP() << "port 80 is taken here: a stray count could not be seen";
    const std::wstring link = L"http://127.0.0.1/uncounted";
    // The empty last argument is the click-count address.
    CPopMsgDlg* notice = Build(Item("不计数", WideToUtf8(link)), "");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(ShowAndRise(notice));
    ::SendMessageW(notice->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, 100));
    ASSERT_TRUE(PumpUntil([&] { return browser.Opened(link) == 1; }, 20000));
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
    // Checked after every worker ended, so a late count would already be recorded.
    EXPECT_TRUE(counter.Received().empty());
}

// --- pictures ----------------------------------------------------------------------

TEST_F(NoticeTest, APictureIsDownloadedIntoTheCacheAndShown) {
    // A loopback server, so the picture worker fetches over real HTTP.
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Script("/pics/news.jpg", PictureReply());
    // The "?v=3" query is cut off, so the picture is cached as news.jpg.
    CPopMsgDlg* notice = Build(Item("图片", "", "有图片的说明文字，排在图片的右边。", server.Url("/pics/news.jpg?v=3")));
    ASSERT_NE(notice, nullptr);
    // HasPicture turns true once the worker has handed the decoded picture to the notice.
    ASSERT_TRUE(PumpUntil([&] { return notice->HasPicture(); }, 20000));
    EXPECT_GT(FileSize(m_folder + L"rss\\img\\news.jpg"), 0);
    EXPECT_EQ(FileSize(m_folder + L"rss\\img\\news.jpg.tmp"), -1) << "no staging file left";

    NoticeSnapshot shot(notice->GetHwnd());
    // The point that the skin test finds not grey without a picture is the grey frame here.
    // (88,129) is checked with the same colour.
    EXPECT_EQ(shot.At(9, 60), RGB(100, 100, 100)) << "the picture box";
    EXPECT_EQ(shot.At(88, 129), RGB(100, 100, 100));
    const COLORREF sky = shot.At(30, 64);
    EXPECT_GT(Blue(sky), Red(sky)) << "the top of the picture is sky";
    const COLORREF hill = shot.At(30, 126);
    EXPECT_GT(Green(hill), Blue(hill)) << "its bottom a green hill";
    // Description lines are still laid out beside the picture.
    ASSERT_FALSE(notice->DescriptionLines().empty());

    // A second notice with the same picture name takes it from the cache.
    CPopMsgDlg* second = Build(Item("图片", "", "", server.Url("/other/news.jpg")));
    // Same last path segment as the first, so the same cache name news.jpg.
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return second->HasPicture(); }, 20000));
    // One fetch in all: the second notice reads the cached file.
    EXPECT_EQ(server.RequestCount("/pics/news.jpg"), 1u);
    EXPECT_EQ(server.RequestCount("/other/news.jpg"), 0u);
}

// A file URL, a device name, a name ending in dots and an empty name must each be refused before
// any request is made.
TEST_F(NoticeTest, PicturesFromOtherSchemesOrWithUnsafeNamesAreNotFetched) {
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Script("/pics/con.jpg", PictureReply());
    server.Script("/pics/a..", PictureReply());
    // The local path made into a file URL with forward slashes, so the test picture itself exists.
    const std::wstring local = BuildPath(L"tests\\feeds\\pictures\\notice.jpg");
    std::wstring fileUrl = L"file:///" + local;
    for (wchar_t& c : fileUrl)
        if (c == L'\\') c = L'/';
    // None of the four gives a cache name or an http fetch: the first has another scheme, the
    // other three have unsafe or empty names.
    const std::string images[] = {WideToUtf8(fileUrl), server.Url("/pics/con.jpg"), server.Url("/pics/a.."),
                                  server.Url("/pics/")};
    std::vector<CPopMsgDlg*> notices;
    for (const std::string& image : images) {
        notices.push_back(Build(Item("无图", "", "", image)));
        ASSERT_NE(notices.back(), nullptr);
    }
    // Wait for every worker, then pump, so any late picture would have landed before the checks.
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
    PumpPending();
    for (CPopMsgDlg* notice : notices) EXPECT_FALSE(notice->HasPicture());
    // The server saw no request at all.
    EXPECT_TRUE(server.Requests().empty());
    WIN32_FIND_DATAW found{};
    // The cache folder must hold no file; "." and ".." are skipped as directories.
    HANDLE find = ::FindFirstFileW((m_folder + L"rss\\img\\*.*").c_str(), &found);
    size_t files = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 0u);
}

// Lifetime tests that compare GDI object counts before and after one notice.
class NoticeLifetime : public NoticeTest {
protected:
    // Builds, shows and frees one notice with a picture, so that what the
    // system makes once for the first of them does not count as a leak.
    void WarmUp(CTestHttpServer& server) {
        // Its own path, so the tests' own paths stay unrequested.
        server.Script("/warm/up.jpg", PictureReply());
        CPopMsgDlg* notice = Build(Item("预热", "", "文字", server.Url("/warm/up.jpg")));
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return notice->HasPicture(); }, 20000));
        ASSERT_TRUE(ShowAndRise(notice));
        { NoticeSnapshot paint(notice->GetHwnd()); }
        Free(notice);
        ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
        PumpPending();
    }
};

TEST_F(NoticeLifetime, ADownloadStillRunningWhenItsNoticeIsFreedEndsWithoutHarm) {
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    WarmUp(server);
    // Taken after the warm-up, so only what this test's notice makes is compared.
    const int before = CountGdiObjects();

    // A manual-reset event, unsignalled until the test lets the held reply go.
    UniqueHandle hold(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HttpReply held = PictureReply();
    held.holdUntil = hold.get();
    server.Script("/held/news.jpg", held);
    CPopMsgDlg* notice = Build(Item("等待图片", "", "文字", server.Url("/held/news.jpg")));
    ASSERT_NE(notice, nullptr);
    // The request has arrived, so the worker is waiting in the middle of its download.
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/held/news.jpg") == 1; }, 20000));
    // Exactly one worker: the warm-up's worker has ended.
    EXPECT_EQ(RunningNoticeWorkers(), 1);

    const ULONGLONG start = ::GetTickCount64();
    // Freed while its worker still waits for the reply.
    Free(notice);
    EXPECT_LT(::GetTickCount64() - start, 5000u) << "freeing waits only briefly for the worker";
    ::SetEvent(hold.get());
    // The released worker ends after its notice is gone.
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 30000));
    PumpPending();
    // Back to the warm-up count: neither the freed notice nor its worker kept a GDI object.
    EXPECT_EQ(CountGdiObjects(), before);
}

// The picture worker held after decoding, until the test lets it go.
HANDLE g_pictureDecoded = nullptr;
// Both events are set by the test before the hook runs, and reset by it afterwards.
HANDLE g_releasePicture = nullptr;

// Runs as the picture hook on the worker's thread: it signals that decoding is done, then waits up
// to 30 seconds to be let go.
void HoldDecodedPicture() {
    ::SetEvent(g_pictureDecoded);
    ::WaitForSingleObject(g_releasePicture, 30000);
}

TEST_F(NoticeLifetime, APictureDecodedForAFreedNoticeIsFreedByItsWorker) {
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    WarmUp(server);
    const int before = CountGdiObjects();

    // Manual-reset, so a signal stays seen however late it is checked.
    UniqueHandle decoded(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_pictureDecoded = decoded.get();
    g_releasePicture = release.get();
    // TearDown also removes the hook, should an assertion leave early.
    SetNoticePictureHook(HoldDecodedPicture);
    server.Script("/decoded/news.jpg", PictureReply());
    CPopMsgDlg* notice = Build(Item("解码", "", "文字", server.Url("/decoded/news.jpg")));
    ASSERT_NE(notice, nullptr);
    // The worker now holds a decoded picture that no notice has taken yet.
    ASSERT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(decoded.get(), 0) == WAIT_OBJECT_0; }, 20000));
    EXPECT_GT(CountGdiObjects(), before) << "the decoded picture exists";

    // Freed while the worker still holds the picture, so the worker must free the picture itself.
    Free(notice);
    ::SetEvent(release.get());
    ASSERT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000));
    // Removed only after every worker has ended, so no run of the hook is still in it.
    SetNoticePictureHook(nullptr);
    PumpPending();
    EXPECT_EQ(CountGdiObjects(), before) << "nothing of the notice or its picture is left";
}

// --- the look -------------------------------------------------------------------------

TEST_F(NoticeTest, ScreenshotOfANoticeWithPicture) {
    // Builds a full-looking notice with a picture, for a screenshot.
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Script("/pics/evening.jpg", PictureReply());
    // Three description lines, one long enough to wrap, with the picture beside them.
    NoticeItem item = Item("今晚八点：纪录片《山河之间》首播",
                           "http://127.0.0.1/programs/shanhe",
                           "五集纪录片带你走过山川与河流，看四季里的村庄和城市。\n"
                           "第一集《春》讲述江南的水乡。\n主持人：李华",
                           server.Url("/pics/evening.jpg"));
    // A channel title other than the fixture's, to be seen in the header.
    item.channelTitle = "VEXA 电视 · 节目预告";
    CPopMsgDlg* notice = Build(item);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return notice->HasPicture(); }, 20000));
    ASSERT_TRUE(ShowAndRise(notice));
    ::RedrawWindow(notice->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    // The image is written into the build tree.
    EXPECT_TRUE(CaptureWindow(notice->GetHwnd(), BuildPath(L"screenshot-notice.png")));
    // However the long line wraps, no more than six lines are shown.
    EXPECT_LE(notice->DescriptionLines().size(), 6u);
}

}  // namespace
}  // namespace vexa::test
