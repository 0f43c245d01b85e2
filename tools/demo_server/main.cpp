// vexademoserver: serves a published content tree over HTTP on loopback for
// the demo (pages as UTF-8 HTML, pictures, the channel package), makes the
// live feed "/rss/live.xml" on every request, streams the live channels'
// clips ("/vexalive/<play id>.mjpg", see LiveStreams.h), and takes
// the launcher's click counts on a second port, logging each request line.
// Every answer carries a Date header: the launcher takes the server's time
// from the answer to the subscription list. It stops by itself after a
// quiet spell (no request and no frame streamed for --idle-exit seconds,
// 600 by default).
//   vexademoserver --root DIR --port 18080 [--idle-exit SECONDS] [--count-port N]
//                  [--stream-frames N]
// --count-port 0 leaves click counts unrecorded; --stream-frames N closes
// every live stream after N frames (for the benchmarks).
#include "tools/demo_feeds/LiveFeed.h"
#include "tools/demo_server/LiveStreams.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <string>
#include <thread>

#include <winsock2.h>
#include <windows.h>

namespace {

// Threads of the HTTP server: every stream holds one while it plays, so
// there are enough for the most streams at once and the ordinary requests
// beside them (each keep-alive connection holds a thread too).
constexpr int kServerThreads = vexa::CLiveStreams::kMaxStreams + 16;

void LogRequest(int status, const httplib::Request& req) {
    std::printf("%d %s %s\n", status, req.method.c_str(), req.path.c_str());
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

// The click-count listener: a plain TCP listener that reads one request
// head per connection, logs its first line and answers with an empty 200.
// The launcher sends its counts by hand over a raw socket, so this stays
// equally plain instead of going through the HTTP server.
class CCountListener {
public:
    explicit CCountListener(std::atomic<long long>& lastActivity) : m_lastActivity(lastActivity) {}
    CCountListener(const CCountListener&) = delete;
    CCountListener& operator=(const CCountListener&) = delete;
    ~CCountListener() { Stop(); }

    // False when the port cannot be bound (taken, or not allowed).
    bool Start(int port) {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        m_bStarted = true;
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (m_socket == INVALID_SOCKET) return false;
        // Without this, Windows lets another program share the port.
        BOOL exclusive = TRUE;
        ::setsockopt(m_socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                     sizeof(exclusive));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_socket, SOMAXCONN) != 0) {
            return false;
        }
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    // Bounded: the worker looks at the stop flag at least every 200 ms, and a
    // connection holds it for at most kHeadWait.
    void Stop() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_socket != INVALID_SOCKET) ::closesocket(m_socket);
        m_socket = INVALID_SOCKET;
        if (m_bStarted) ::WSACleanup();
        m_bStarted = false;
    }

private:
    static constexpr std::chrono::milliseconds kHeadWait{2000};

    // Waits up to `ms` for the socket to become readable.
    static bool WaitReadable(SOCKET s, long ms) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait{ms / 1000, (ms % 1000) * 1000};
        return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
    }

    void Run() noexcept {
        while (!m_bStop) {
            if (!WaitReadable(m_socket, 200)) continue;
            const SOCKET client = ::accept(m_socket, nullptr, nullptr);
            if (client == INVALID_SOCKET) continue;
            Serve(client);
            ::closesocket(client);
        }
    }

    void Serve(SOCKET client) {
        std::string head;
        const auto deadline = std::chrono::steady_clock::now() + kHeadWait;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && !m_bStop) {
            const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            if (!WaitReadable(client, static_cast<long>(std::min(left, 200LL)))) continue;
            const int got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            head.append(buffer, static_cast<size_t>(got));
        }
        m_lastActivity = std::chrono::steady_clock::now().time_since_epoch().count();
        const size_t end = head.find_first_of("\r\n");
        std::printf("count: %s\n", head.substr(0, end).c_str());
        std::fflush(stdout);
        static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        ::send(client, kAnswer, static_cast<int>(sizeof(kAnswer) - 1), 0);
        ::shutdown(client, SD_BOTH);
    }

    std::atomic<long long>& m_lastActivity;
    std::atomic<bool> m_bStop{false};
    bool m_bStarted = false;
    SOCKET m_socket = INVALID_SOCKET;
    std::thread m_thread;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring root;
    int port = 18080;
    int idleExit = 600;
    int countPort = 80;
    long streamFrames = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        if (key == L"--root") root = argv[i + 1];
        else if (key == L"--port") port = std::wcstol(argv[i + 1], nullptr, 10);
        else if (key == L"--idle-exit") idleExit = std::wcstol(argv[i + 1], nullptr, 10);
        else if (key == L"--count-port") countPort = std::wcstol(argv[i + 1], nullptr, 10);
        else if (key == L"--stream-frames") streamFrames = std::wcstol(argv[i + 1], nullptr, 10);
    }
    if (root.empty() || port <= 0 || countPort < 0 || countPort > 65535 || streamFrames < 0) {
        std::fprintf(stderr, "usage: vexademoserver --root DIR --port N [--idle-exit SECONDS] [--count-port N] "
                             "[--stream-frames N]\n");
        return 2;
    }

    std::atomic<long long> lastRequest{std::chrono::steady_clock::now().time_since_epoch().count()};
    // Declared before the server, so it outlives every stream the server
    // plays from it.
    vexa::CLiveStreams live(lastRequest);
    live.Load(root);
    live.SetFramesPerStream(static_cast<unsigned long>(streamFrames));

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // Answers go out whole at once: with Nagle's algorithm the last part of a
    // body waits for the client's delayed acknowledgement of the headers
    // (some 40 ms on loopback), which clients that read in large blocks meet
    // on every few files.
    server.set_tcp_nodelay(true);
    // The mount point serves files below the root only; ".." never leaves it.
    if (!server.set_mount_point("/", Narrow(root))) {
        std::fprintf(stderr, "vexademoserver: no such folder %ls\n", root.c_str());
        return 1;
    }
    // The live feed, made before the tree is looked at. One reading of the
    // clock serves the Date header and the stamps, so every item of an
    // answer is newer than the Date the same answer carries.
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(port);
    server.set_pre_routing_handler([&baseUrl, &live](const httplib::Request& req, httplib::Response& res) {
        // The mount point keeps ".." inside the root, but on Windows a
        // backslash (sent as %5C) separates folders as well and a colon names
        // a drive or a stream: such paths are refused before any file is
        // looked at. Repeated slashes ("//vexa_hot/help.html", the player's
        // first chat-room page) stay: the file system reads them as one.
        if (req.path.find_first_of(std::string("\\:\0", 3)) != std::string::npos) {
            res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        // The live folder's clips never go out as files: a stream, or a
        // refusal. A stream is logged as it starts (the logger runs once
        // the answer is over, when the viewer has gone).
        if (live.Handle(req, res)) {
            if (vexa::CLiveStreams::IsStream(res)) LogRequest(res.status, req);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path != vexa::kLiveFeedPath || (req.method != "GET" && req.method != "HEAD")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const vexa::UnixTime now = static_cast<vexa::UnixTime>(std::time(nullptr));
        res.set_header("Date", vexa::FormatGmtDate(now));
        res.set_header("Cache-Control", "no-cache");
        res.set_content(vexa::LiveFeedText(now, baseUrl), "text/xml; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_file_extension_and_mimetype_mapping("opml", "text/x-opml");
    // The pages and the version files are UTF-8; say so, so that no browser
    // guesses the system code page.
    server.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
    // cpp-httplib sends no Date header of its own.
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.has_header("Date")) res.set_header("Date", vexa::FormatGmtDate(std::time(nullptr)));
    });
    server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
        lastRequest = std::chrono::steady_clock::now().time_since_epoch().count();
        if (!vexa::CLiveStreams::IsStream(res)) LogRequest(res.status, req);
    });
    if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "vexademoserver: port %d is taken\n", port);
        return 1;
    }
    CCountListener counts(lastRequest);
    if (countPort != 0) {
        if (counts.Start(countPort)) {
            std::printf("recording click counts on 127.0.0.1:%d\n", countPort);
        } else {
            counts.Stop();
            std::printf("click counts are not recorded: port %d is taken or not allowed\n", countPort);
        }
        std::fflush(stdout);
    }
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const auto idle = std::chrono::steady_clock::now().time_since_epoch() -
                              std::chrono::steady_clock::duration(lastRequest.load());
            if (idle > std::chrono::seconds(idleExit)) {
                live.Stop();
                server.stop();
                break;
            }
        }
    });
    std::printf("serving %ls on http://127.0.0.1:%d/\n", root.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    done = true;
    watchdog.join();
    counts.Stop();
    return 0;
}
