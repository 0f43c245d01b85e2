// A loopback HTTP server for tests: scripted answers per path, a log of every
// request, and faults (any status, delays, a body cut short of its
// Content-Length, a connection dropped before any body byte). It listens on
// 127.0.0.1 at a free port and stops when the object goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

namespace vexa::test {

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    DWORD delayMs = 0;        // wait before answering (cut short when the server stops)
    HANDLE holdUntil = nullptr;  // an event of the test: answer only once it is set (or the server stops)
    long long cutAfter = -1;  // >= 0: Content-Length announces the whole body, only this many bytes follow, then the connection closes
    bool drop = false;        // send the status line and headers, then close without any body byte
    // Set: the body is written by this function as it goes, without a
    // Content-Length, and the connection closes when it returns. `write`
    // sends bytes at once and is false once the client has gone;
    // `stopping` is set when the server stops (waits end on it).
    using StreamWriter = std::function<bool(const char* data, size_t size)>;
    std::function<void(const StreamWriter& write, HANDLE stopping)> stream;
};

struct HttpRequestRecord {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;
    std::string Header(const std::string& name) const;
};

class CTestHttpServer {
public:
    CTestHttpServer();
    // Listens on 127.0.0.1:`port` (for programs whose server is built in);
    // IsRunning() is false when the port is taken.
    explicit CTestHttpServer(int port);
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    bool IsRunning() const { return m_port > 0; }
    int Port() const { return m_port; }
    // "127.0.0.1:port", the form the programs take as a server address.
    std::string Address() const;
    std::string Url(const std::string& path) const;

    // Whether scripting a path a release signs also scripts its signature
    // (path + ".sig", made with the build's demo key): as the real server
    // serves signed files. Leave out to serve a file against whatever
    // signature is already scripted (a tampered file, say).
    enum class Signing { Automatic, LeaveOut };

    // Every request for `path` gets `reply`. Unscripted paths get 404.
    void Script(const std::string& path, HttpReply reply, Signing signing = Signing::Automatic);
    // Requests for `path` get the replies in turn; the last one repeats.
    void ScriptSequence(const std::string& path, std::vector<HttpReply> replies,
                        Signing signing = Signing::Automatic);

    std::vector<HttpRequestRecord> Requests() const;
    size_t RequestCount(const std::string& path) const;

private:
    HttpReply NextReply(const std::string& path);
    // Waits (bounded) until the accept loop has begun or already ended.
    void WaitForAcceptLoop() const;

    // The longest wait for the accept loop to begin.
    static constexpr DWORD kListenerStartMs = 10000;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenerDone{false};  // the accept loop has returned
    int m_port = 0;
    HANDLE m_stopping;  // set when the server stops, ends pending delays

    mutable std::mutex m_lock;
    std::map<std::string, std::vector<HttpReply>> m_script;
    std::map<std::string, size_t> m_served;
    std::vector<HttpRequestRecord> m_log;
};

// Scripts every file below `root` (a folder with a trailing backslash) at
// its relative path ("tiles\a.jpg" answers "/tiles/a.jpg"), as it is: the
// signatures a published tree holds are served as its other files.
bool ServeFolder(CTestHttpServer& server, const std::wstring& root, const std::wstring& relative = L"");

// A loopback port nobody listens on: bound once, read, closed. (Another
// program may take it meanwhile; tests use it for "nobody answers there".)
int UnusedLoopbackPort();

// The ports of the content server and its fallback built into the programs.
int BuiltInContentPort();
int BuiltInFallbackPort();
// A content server on the built-in port whose version file names no range,
// so a launcher started against it checks once and asks for nothing.
std::unique_ptr<CTestHttpServer> StartQuietContentServer();

// Records what clients send to a raw TCP port: each connection's bytes are
// kept until the client closes, stops sending for a while, or has sent a
// whole HTTP request head; then `reply` is sent and the connection closed.
// With `neverAnswer` each connection is accepted and held open without a
// byte of answer until the client closes it (or the recorder stops); its
// bytes are recorded then.
class CTcpRecorder {
public:
    // `port` 0 takes a free port; a fixed port (80 for click counts, which
    // the programs always send there) may be refused: see IsRunning().
    explicit CTcpRecorder(std::string reply = {}, bool neverAnswer = false, int port = 0);
    ~CTcpRecorder();
    CTcpRecorder(const CTcpRecorder&) = delete;
    CTcpRecorder& operator=(const CTcpRecorder&) = delete;

    bool IsRunning() const { return m_port > 0; }
    int Port() const { return m_port; }
    std::vector<std::string> Received() const;

private:
    void Run();
    void Serve(UINT_PTR client);

    std::string m_reply;
    bool m_neverAnswer;
    UINT_PTR m_listener;
    int m_port = 0;
    HANDLE m_stop;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<std::string> m_received;
};

}  // namespace vexa::test
