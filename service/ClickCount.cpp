// The click-count request over a raw, non-blocking TCP socket. Every path
// closes the socket and releases the socket library through the owners below.

#include "service/ClickCount.h"

#include "framework/Handles.h"
#include "service/ClickRequest.h"

#include <winsock2.h>

namespace vexa {

namespace {

constexpr DWORD kSocketTimeoutMs = 3000;
constexpr long kWaitSeconds = 3;
constexpr int kAnswerBytes = 1024;

struct SocketCloser {
    static SOCKET Empty() noexcept { return INVALID_SOCKET; }
    static void Close(SOCKET s) noexcept { ::closesocket(s); }
};
using UniqueSocket = UniqueResource<SOCKET, SocketCloser>;

// One WSAStartup, matched by WSACleanup only when it succeeded.
class WinsockSession {
public:
    WinsockSession() noexcept {
        WSADATA data;
        m_started = ::WSAStartup(MAKEWORD(2, 0), &data) == 0;
    }
    ~WinsockSession() {
        if (m_started) ::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Started() const noexcept { return m_started; }

private:
    bool m_started = false;
};

// Waits up to kWaitSeconds for `s` to become writable (connected). A failed
// connection shows in the exception set on Windows and never as writable, so
// that set is watched too: it ends the wait early and counts as not writable.
bool WaitWritable(SOCKET s) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval wait{kWaitSeconds, 0};
    if (::select(0, nullptr, &writable, &failed, &wait) <= 0) return false;
    return FD_ISSET(s, &writable) && !FD_ISSET(s, &failed);
}

bool WaitReadable(SOCKET s) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{kWaitSeconds, 0};
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
}

}  // namespace

bool ClickCount(const std::string& key, const std::string& address, unsigned short port) {
    if (key.empty() || address.empty() || port == 0) return false;

    // Formatted before any socket work: a key that cannot make a request, or
    // an address that is not dotted IPv4, costs no connection.
    std::string request;
    if (!FormatClickRequest(key, address, request)) return false;

    WinsockSession winsock;
    if (!winsock.Started()) return false;

    UniqueSocket connection(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!connection) return false;
    const DWORD timeout = kSocketTimeoutMs;
    u_long nonBlocking = 1;
    if (::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) != 0 ||
        ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) != 0 ||
        ::ioctlsocket(connection.get(), FIONBIO, &nonBlocking) != 0)
        return false;

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = ::htons(port);
    // The address passed IsDottedIPv4, so INADDR_NONE here can only be the
    // real 255.255.255.255 and is not an error.
    server.sin_addr.s_addr = ::inet_addr(address.c_str());

    bool writable = false;
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&server), sizeof(server)) == 0)
        writable = true;
    else if (::WSAGetLastError() == WSAEWOULDBLOCK)
        writable = WaitWritable(connection.get());

    if (writable) {
        // Under 1 KB on a fresh connection: one send takes it all or fails.
        const int sent = ::send(connection.get(), request.data(), static_cast<int>(request.size()), 0);
        if (sent > 0 && WaitReadable(connection.get())) {
            char answer[kAnswerBytes];
            ::recv(connection.get(), answer, sizeof(answer), 0);
        }
    }

    ::shutdown(connection.get(), SD_BOTH);
    return true;
}

}  // namespace vexa
