// The test harness proves itself: message pumping, the loopback HTTP server's
// scripted answers and faults seen by a WinINet client, the raw TCP recorder,
// and the end-to-end helpers against a fixture program.
#include "framework/Handles.h"
#include "framework/Window.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>
#include <wininet.h>
#include <winsock2.h>

#include <string>

namespace vexa::test {
namespace {

// --- a WinINet client, the same kind the programs use ---------------------------

struct InetHandle {
    // Owns one WinINet handle and closes it when the scope ends; in Fetch the request is declared
    // after the session, so it is closed first.
    HINTERNET h = nullptr;
    ~InetHandle() { if (h) ::InternetCloseHandle(h); }
};

// One Fetch outcome; its defaults (closed, status 0, length -1, empty body) stay in place for any
// step that failed.
struct FetchResult {
    bool opened = false;
    DWORD status = 0;
    long long contentLength = -1;
    std::string body;
    bool readFailed = false;
};

// Opens a URL, reads the status and Content-Length, then reads the body in 1024-byte chunks until
// end of data or a read error, so a body cut short still returns what did arrive.
FetchResult Fetch(const std::string& url, const std::string& headers = {}) {
    FetchResult r;
    // A direct connection with no proxy; together with the RELOAD and NO_CACHE_WRITE flags below,
    // every Fetch reaches the loopback server, which the request counts in the tests depend on.
    InetHandle session{::InternetOpenA("harness", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)};
    InetHandle request{::InternetOpenUrlA(session.h, url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                          static_cast<DWORD>(headers.size()),
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    // On a failed open the result stays all defaults, with opened false and status 0.
    if (!request.h) return r;
    r.opened = true;
    DWORD size = sizeof(r.status);
    ::HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &r.status, &size, nullptr);
    DWORD length = 0;
    size = sizeof(length);
    // Content-Length stays -1 when the header is absent or not numeric.
    if (::HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
        r.contentLength = length;
    for (;;) {
        char buffer[1024];
        DWORD got = 0;
        // A failed read sets readFailed and stops, but keeps the bytes already appended.
        if (!::InternetReadFile(request.h, buffer, sizeof(buffer), &got)) {
            r.readFailed = true;
            break;
        }
        // A successful read of zero bytes marks the end of the body.
        if (got == 0) break;
        r.body.append(buffer, got);
    }
    return r;
}

// --- pumping ---------------------------------------------------------------------

class PostedFlagWindow : public CWindow {
public:
    // Set only by the WM_APP handler below.
    bool received = false;

protected:
    // Handles WM_APP only and reports every other message as not handled.
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != WM_APP) return false;
        received = true;
        result = 0;
        return true;
    }
};

TEST(Pump, RunsPostedMessagesUntilTheConditionHolds) {
    // This test and FindsWindowsByProperty register the same class name, so when both run in one
    // process this call must also succeed for a class that already exists.
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaHarnessWindow"));
    PostedFlagWindow window;
    ASSERT_TRUE(window.Create(L"VexaHarnessWindow", L"", WS_POPUP, 0, 0, 0, 10, 10, nullptr));
    ::PostMessageW(window.GetHwnd(), WM_APP, 0, 0);
    // The posted message reaches HandleMessage only while PumpUntil dispatches it, so the flag
    // proves the pump runs posted messages.
    EXPECT_TRUE(PumpUntil([&] { return window.received; }, 5000));
}

TEST(Pump, GivesUpAtTheDeadline) {
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_FALSE(PumpUntil([] { return false; }, 200));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    // The 10 ms margin below 200 allows for the tick counter's resolution; the upper bound only
    // catches a pump that hangs.
    EXPECT_GE(elapsed, 190u);
    EXPECT_LT(elapsed, 3000u);
}

// --- HTTP server -----------------------------------------------------------------

TEST(HttpTestServer, AnswersScriptedPathsAndLogsRequests) {
    CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    HttpReply reply;
    reply.body = "VL:1.0.0.1 VH:1.0.0.9";
    server.Script("/vexabox/versionnumber.txt", reply);

    const FetchResult ok = Fetch(server.Url("/vexabox/versionnumber.txt"), "Cache-Control: no-cache\r\n");
    ASSERT_TRUE(ok.opened);
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(ok.body, reply.body);

    const FetchResult missing = Fetch(server.Url("/nothing/here"));
    EXPECT_EQ(missing.status, 404u);

    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/vexabox/versionnumber.txt");
    EXPECT_EQ(log[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(server.RequestCount("/nothing/here"), 1u);
}

TEST(HttpTestServer, AnyStatusAndSequencesOfReplies) {
    CTestHttpServer server;
    HttpReply failure, success;
    failure.status = 503;
    success.body = "<r/>";
    server.ScriptSequence("/x.xml", {failure, failure, success});
    EXPECT_EQ(Fetch(server.Url("/x.xml")).status, 503u);
    EXPECT_EQ(Fetch(server.Url("/x.xml")).status, 503u);
    EXPECT_EQ(Fetch(server.Url("/x.xml")).body, "<r/>");
    // Once the sequence is used up, its last reply keeps answering.
    EXPECT_EQ(Fetch(server.Url("/x.xml")).body, "<r/>");  // the last reply repeats
}

TEST(HttpTestServer, DelaysTheAnswer) {
    CTestHttpServer server;
    HttpReply slow;
    slow.body = "late";
    slow.delayMs = 300;
    server.Script("/slow", slow);
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(Fetch(server.Url("/slow")).body, "late");
    // As at the pump deadline check, the 10 ms margin below the delay allows for tick resolution.
    EXPECT_GE(::GetTickCount64() - start, 290u);
}

TEST(HttpTestServer, CutsTheBodyShortOfItsContentLength) {
    CTestHttpServer server;
    HttpReply cut;
    cut.body = std::string(5000, 'z');
    cut.cutAfter = 1200;
    server.Script("/cut.bin", cut);
    const FetchResult r = Fetch(server.Url("/cut.bin"));
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.contentLength, 5000);
    // The header still announces all 5000 bytes, but only the first 1200 arrive; readFailed is not
    // checked, only the short body.
    EXPECT_EQ(r.body.size(), 1200u);
}

TEST(HttpTestServer, DropsTheConnectionBeforeTheBody) {
    CTestHttpServer server;
    HttpReply drop;
    drop.body = std::string(800, 'q');
    drop.drop = true;
    server.Script("/drop", drop);
    const FetchResult r = Fetch(server.Url("/drop"));
    // No body bytes arrive, yet the request is still logged once.
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(server.RequestCount("/drop"), 1u);
}

// --- raw TCP ---------------------------------------------------------------------

TEST(TcpRecorder, RecordsWhatAClientSendsAndAnswers) {
    // The recorder answers each connection with this fixed reply and keeps whatever the client
    // sent.
    CTcpRecorder recorder("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(recorder.IsRunning());

    WSADATA wsa;
    // Winsock must be started before any socket call; the WSACleanup below pairs with it.
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(recorder.Port()));
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string request = "GET /?links_url=vexaplayer HTTP/1.1\r\n\r\n";
    ::send(s, request.data(), static_cast<int>(request.size()), 0);
    char answer[256] = {};
    // Reading at most 255 bytes into the zeroed buffer keeps a terminating zero for the
    // std::string below.
    const int n = ::recv(s, answer, sizeof(answer) - 1, 0);
    ::closesocket(s);
    ::WSACleanup();

    EXPECT_GT(n, 0);
    // The first 15 characters are exactly the status line "HTTP/1.1 200 OK".
    EXPECT_EQ(std::string(answer).substr(0, 15), "HTTP/1.1 200 OK");
    // The recorder's log is polled for up to 5000 ms rather than read at once.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Received().size() == 1; }, 5000));
    EXPECT_EQ(recorder.Received()[0], request);
}

// --- end-to-end helpers ------------------------------------------------------------

TEST(EndToEnd, ReadsAndAnswersAMessageBoxOfAnotherProgram) {
    TestProcess app;
    const std::wstring folder = FreshTestFolder(L"msgbox");
    ASSERT_TRUE(app.Start(BuildPath(L"tests\\fixtures\\msgbox_app.exe"),
                          std::to_wstring(MB_YESNO | MB_ICONQUESTION) + L" \"有最新文件，是否要同步？\"", folder));

    HWND box = WaitForMessageBox(app.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"有最新文件，是否要同步？");
    EXPECT_EQ(WindowText(box), L"fixture");

    WindowQuery byTitle;
    byTitle.pid = app.Pid();
    byTitle.title = L"fixture";
    ASSERT_EQ(FindTopWindows(byTitle).size(), 1u);

    const std::wstring png = folder + L"box.png";
    ASSERT_TRUE(CaptureWindow(box, png));
    std::vector<unsigned char> bytes(8);
    UniqueFile file(::CreateFileW(png.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD got = 0;
    ASSERT_TRUE(file && ::ReadFile(file.get(), bytes.data(), 8, &got, nullptr) && got == 8);
    // Byte 1 of a PNG file's signature is 'P', so this shows the capture was written as a PNG.
    EXPECT_EQ(bytes[1], 'P');

    ASSERT_TRUE(PressDialogButton(box, IDNO));
    DWORD code = 0;
    ASSERT_TRUE(app.WaitExit(10000, &code));
    // The fixture's exit code is the button that closed its box.
    EXPECT_EQ(code, static_cast<DWORD>(IDNO));
}

TEST(EndToEnd, FindsWindowsByProperty) {
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaHarnessWindow"));
    PostedFlagWindow window;
    ASSERT_TRUE(window.Create(L"VexaHarnessWindow", L"marked", WS_POPUP, 0, 0, 0, 10, 10, nullptr));
    ::SetPropW(window.GetHwnd(), L"vexabox", reinterpret_cast<HANDLE>(1));
    WindowQuery query;
    query.pid = ::GetCurrentProcessId();
    query.property = L"vexabox";
    const auto found = FindTopWindows(query);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], window.GetHwnd());
    ::RemovePropW(window.GetHwnd(), L"vexabox");
}

TEST(GdiCount, FollowsCreationAndDeletion) {
    const int before = CountGdiObjects();
    ASSERT_GT(before, 0);
    std::vector<UniqueBitmap> bitmaps;
    for (int i = 0; i < 10; ++i) bitmaps.emplace_back(::CreateBitmap(4, 4, 1, 32, nullptr));
    // Each bitmap the UniqueBitmap objects hold adds one GDI object, and clearing the vector gives
    // all ten back.
    EXPECT_EQ(CountGdiObjects(), before + 10);
    bitmaps.clear();
    EXPECT_EQ(CountGdiObjects(), before);
}

}  // namespace
}  // namespace vexa::test
