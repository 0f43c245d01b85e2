// Reaching the demo content server from tests.
#include "tests/tools/DemoServerClient.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace vexa::test {

int64_t Seconds(const SYSTEMTIME& time) {
    FILETIME file{};
    if (!::SystemTimeToFileTime(&time, &file)) return -1;
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

HINTERNET OpenTestSession() {
    HINTERNET session = ::InternetOpenA("demo server test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (session) {
        DWORD timeout = kReceiveTimeoutMs;
        ::InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    }
    return session;
}

Answer Fetch(const std::string& url) {
    Answer answer;
    InetHandle session{OpenTestSession()};
    InetHandle request{::InternetOpenUrlA(session.h, url.c_str(), nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    if (!request.h) return answer;
    DWORD size = sizeof(answer.status);
    ::HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &answer.status, &size, nullptr);
    char type[256] = {};
    size = sizeof(type) - 1;
    if (::HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_TYPE, type, &size, nullptr)) answer.contentType = type;
    SYSTEMTIME date{};
    size = sizeof(date);
    if (::HttpQueryInfoA(request.h, HTTP_QUERY_DATE | HTTP_QUERY_FLAG_SYSTEMTIME, &date, &size, nullptr))
        answer.date = Seconds(date);
    for (;;) {
        char buffer[1024];
        DWORD got = 0;
        if (!::InternetReadFile(request.h, buffer, sizeof(buffer), &got) || got == 0) break;
        answer.body.append(buffer, got);
    }
    return answer;
}

CTestSocket::~CTestSocket() {
    if (m_socket != INVALID_SOCKET) ::closesocket(m_socket);
    if (m_bStarted) ::WSACleanup();
}

bool CTestSocket::Connect(int port) {
    WSADATA data;
    if (!m_bStarted) {
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        m_bStarted = true;
    }
    m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool CTestSocket::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ::send(m_socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool CTestSocket::ReadSome(std::string& out, size_t limit, DWORD timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket, &readable);
    timeval wait{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready < 0) return false;
    if (ready == 0) return true;
    char buffer[4096];
    const int got = ::recv(m_socket, buffer, static_cast<int>(std::min(sizeof(buffer), limit)), 0);
    if (got <= 0) return false;
    out.append(buffer, static_cast<size_t>(got));
    return true;
}

bool CTestSocket::ReadHead(std::string& head, std::string& rest, DWORD timeoutMs) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.find("\r\n\r\n") == std::string::npos && bytes.size() < 65536 &&
           std::chrono::steady_clock::now() < deadline) {
        if (!ReadSome(bytes, 4096, 200)) break;
    }
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    head = bytes.substr(0, end + 4);
    rest = bytes.substr(end + 4);
    return true;
}

int StatusOf(const std::string& head) {
    if (head.compare(0, 9, "HTTP/1.1 ") != 0 && head.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
    return std::atoi(head.c_str() + 9);
}

std::string HeaderOf(const std::string& head, const std::string& name) {
    std::string lowered = head;
    std::string key = "\r\n" + name + ":";
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lowered.find(key);
    if (at == std::string::npos) return "";
    size_t start = at + key.size();
    while (start < head.size() && head[start] == ' ') ++start;
    return head.substr(start, head.find("\r\n", start) - start);
}

RawAnswer RawRequest(int port, const std::string& method, const std::string& path) {
    RawAnswer answer;
    CTestSocket socket;
    std::string rest;
    if (!socket.Connect(port) ||
        !socket.Send(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") ||
        !socket.ReadHead(answer.head, rest, kReceiveTimeoutMs)) {
        return answer;
    }
    answer.status = StatusOf(answer.head);
    const size_t length = static_cast<size_t>(std::atoll(HeaderOf(answer.head, "Content-Length").c_str()));
    answer.body = rest;
    if (method == "HEAD") {
        answer.body.clear();
        return answer;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveTimeoutMs);
    while (answer.body.size() < length && std::chrono::steady_clock::now() < deadline) {
        if (!socket.ReadSome(answer.body, length - answer.body.size(), 200)) break;
    }
    return answer;
}

void StartDemoServer(std::wstring tree, const std::string& probe, std::unique_ptr<TestProcess>& server,
                     std::string& base, int* port, int idleExit) {
    tree.pop_back();  // a backslash before the closing quote would escape it
    // A port picked here may be taken before the server binds it; the
    // server then exits at once and another port is tried.
    for (int attempt = 0; attempt < 5 && base.empty(); ++attempt) {
        const int candidate = UnusedLoopbackPort();
        ASSERT_NE(candidate, 0);
        server = std::make_unique<TestProcess>();
        ASSERT_TRUE(server->Start(BuildPath(L"tools\\vexademoserver.exe"),
                                  L"--root \"" + tree + L"\" --port " + std::to_wstring(candidate) +
                                      L" --count-port 0 --idle-exit " + std::to_wstring(idleExit)));
        const std::string url = "http://127.0.0.1:" + std::to_string(candidate);
        ASSERT_TRUE(WaitUntil([&] { return !server->IsRunning() || Fetch(url + probe).status == 200; }, 60000))
            << "the demo server neither answers nor ends";
        if (server->IsRunning()) {
            base = url;
            if (port) *port = candidate;
        }
    }
    ASSERT_FALSE(base.empty()) << "the demo server did not start (see its message above)";
}

}  // namespace vexa::test
