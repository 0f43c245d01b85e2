// Reaching the demo content server from tests: one GET the way the launcher
// makes it through WinINet, a request over a plain socket for paths WinINet
// would tidy up and for streams left open, and starting the server on one of
// the build's trees at a free loopback port.
#pragma once

#include "tests/support/Processes.h"

#include <winsock2.h>
#include <wininet.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vexa::test {

struct InetHandle {
    HINTERNET h = nullptr;
    InetHandle() = default;
    explicit InetHandle(HINTERNET handle) : h(handle) {}
    InetHandle(const InetHandle&) = delete;
    InetHandle& operator=(const InetHandle&) = delete;
    ~InetHandle() {
        if (h) ::InternetCloseHandle(h);
    }
};

// Seconds since 1970 of a system time; -1 when it is not one.
int64_t Seconds(const SYSTEMTIME& time);

struct Answer {
    DWORD status = 0;
    std::string contentType;
    std::string body;
    int64_t date = -1;  // the Date header as WinINet reads it; -1 when absent
};

// A WinINet session whose reads give up after kReceiveTimeoutMs without a
// byte, so a server that stops answering fails a test instead of holding it.
constexpr DWORD kReceiveTimeoutMs = 10000;
HINTERNET OpenTestSession();

// One GET the way the launcher makes it.
Answer Fetch(const std::string& url);

// A socket owner.
class CTestSocket {
public:
    CTestSocket() = default;
    ~CTestSocket();
    CTestSocket(const CTestSocket&) = delete;
    CTestSocket& operator=(const CTestSocket&) = delete;

    // Connects to 127.0.0.1:`port`.
    bool Connect(int port);
    bool Send(const std::string& bytes);
    // Reads until the head of an answer is complete ("\r\n\r\n") or
    // `timeoutMs` passes; false without a whole head. Bytes after the head
    // stay in `rest`.
    bool ReadHead(std::string& head, std::string& rest, DWORD timeoutMs);
    // Reads what arrives within `timeoutMs` (at most `limit` bytes) and
    // appends it; false once the connection has ended or failed.
    bool ReadSome(std::string& out, size_t limit, DWORD timeoutMs);

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_bStarted = false;
};

// The status of an answer's head ("HTTP/1.1 451 ..." -> 451); 0 when none.
int StatusOf(const std::string& head);
// The value of header `name` in an answer's head (matched without regard to
// case); empty when absent.
std::string HeaderOf(const std::string& head, const std::string& name);

// Sends `method` `path` over a socket exactly as written and reads the
// answer's head and, by its Content-Length, its body (none for HEAD).
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};
RawAnswer RawRequest(int port, const std::string& method, const std::string& path);

// Starts the demo server on `tree` (with a trailing backslash, holding
// `probe`) on a free loopback port; `base` becomes "http://127.0.0.1:port"
// and `port` the port.
void StartDemoServer(std::wstring tree, const std::string& probe, std::unique_ptr<TestProcess>& server,
                     std::string& base, int* port = nullptr, int idleExit = 120);

}  // namespace vexa::test
