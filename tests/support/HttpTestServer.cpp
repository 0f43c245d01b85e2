// The test servers. httplib is compiled only here.
#include "HttpTestServer.h"

#include <httplib.h>

#include "ReleaseSigning.h"
#include "framework/FileBytes.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"

#include <cstdlib>
#include <cstring>

namespace vexa::test {

std::string HttpRequestRecord::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (_stricmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

CTestHttpServer::CTestHttpServer() : CTestHttpServer(0) {}

CTestHttpServer::CTestHttpServer(int port)
    : m_server(std::make_unique<httplib::Server>()), m_stopping(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_server->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        {
            HttpRequestRecord record;
            record.method = req.method;
            record.path = req.path;
            for (const auto& header : req.headers) record.headers.insert(header);
            std::lock_guard<std::mutex> hold(m_lock);
            m_log.push_back(std::move(record));
        }
        HttpReply reply = NextReply(req.path);
        if (reply.holdUntil) {
            const HANDLE either[] = {reply.holdUntil, m_stopping};
            ::WaitForMultipleObjects(2, either, FALSE, INFINITE);
        }
        if (reply.delayMs) ::WaitForSingleObject(m_stopping, reply.delayMs);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        if (reply.stream) {
            const HANDLE stopping = m_stopping;
            auto stream = reply.stream;
            res.set_content_provider(reply.contentType, [stream, stopping](size_t, httplib::DataSink& sink) {
                stream([&sink](const char* data, size_t size) { return sink.write(data, size); }, stopping);
                sink.done();
                return true;
            });
        } else if (reply.drop || reply.cutAfter >= 0) {
            const size_t sent = reply.drop ? 0 : static_cast<size_t>(std::min<long long>(reply.cutAfter, reply.body.size()));
            const std::string body = reply.body;
            res.set_content_provider(body.size(), reply.contentType,
                                     [body, sent](size_t, size_t, httplib::DataSink& sink) {
                                         if (sent) sink.write(body.data(), sent);
                                         return false;  // abort: the connection closes here
                                     });
        } else {
            res.set_content(reply.body, reply.contentType.c_str());
        }
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_port = port ? (m_server->bind_to_port("127.0.0.1", port) ? port : -1) : m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenerDone = true;
    });
    WaitForAcceptLoop();
}

CTestHttpServer::~CTestHttpServer() {
    ::SetEvent(m_stopping);
    if (m_thread.joinable()) {
        WaitForAcceptLoop();
        if (m_server->is_running()) m_server->stop();
        m_thread.join();
    }
    ::CloseHandle(m_stopping);
}

void CTestHttpServer::WaitForAcceptLoop() const {
    // stop() acts only on a server whose accept loop has begun: a server
    // dropped before its thread got there would never stop, and the
    // destructor would wait for the thread forever.
    const ULONGLONG deadline = ::GetTickCount64() + kListenerStartMs;
    while (!m_server->is_running() && !m_listenerDone && ::GetTickCount64() < deadline) ::Sleep(1);
}

std::string CTestHttpServer::Address() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string CTestHttpServer::Url(const std::string& path) const { return "http://" + Address() + path; }

void CTestHttpServer::Script(const std::string& path, HttpReply reply, Signing signing) {
    ScriptSequence(path, {std::move(reply)}, signing);
}

void CTestHttpServer::ScriptSequence(const std::string& path, std::vector<HttpReply> replies, Signing signing) {
    const bool signedToo = signing == Signing::Automatic && ReleaseSigningEnabled() && IsReleaseSignedPath(path);
    // Each answer gets its own signature, served in the same turns.
    std::vector<HttpReply> signatures;
    if (signedToo) {
        for (const HttpReply& reply : replies) {
            HttpReply sig;
            if (reply.status != 200 || !SignForRelease(reply.body, sig.body)) {
                sig.status = 404;
                sig.body = "not found";
            }
            signatures.push_back(std::move(sig));
        }
    }
    // Both change together: no request sees a new body beside an old signature.
    std::lock_guard<std::mutex> hold(m_lock);
    if (signedToo) {
        m_script[path + kSignatureSuffix] = std::move(signatures);
        m_served[path + kSignatureSuffix] = 0;
    }
    m_script[path] = std::move(replies);
    m_served[path] = 0;
}

HttpReply CTestHttpServer::NextReply(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_script.find(path);
    if (found == m_script.end() || found->second.empty()) {
        HttpReply missing;
        missing.status = 404;
        missing.body = "not found";
        return missing;
    }
    size_t& served = m_served[path];
    const size_t index = std::min(served, found->second.size() - 1);
    ++served;
    return found->second[index];
}

std::vector<HttpRequestRecord> CTestHttpServer::Requests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_log;
}

size_t CTestHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard<std::mutex> hold(m_lock);
    size_t n = 0;
    for (const auto& record : m_log) n += record.path == path;
    return n;
}

namespace {

int PortOf(const char* host) {
    const char* colon = std::strrchr(host, ':');
    return colon ? std::atoi(colon + 1) : 80;
}

}  // namespace

bool ServeFolder(CTestHttpServer& server, const std::wstring& root, const std::wstring& relative) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((root + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = ServeFolder(server, root, relative + name + L"\\") && ok;
            continue;
        }
        std::vector<unsigned char> bytes;
        if (!vexa::ReadFileBytes(root + relative + name, bytes, 64u << 20)) {
            ok = false;
            continue;
        }
        std::string path = "/" + vexa::WideToUtf8(relative + name);
        for (char& c : path)
            if (c == '\\') c = '/';
        HttpReply reply;
        reply.body.assign(bytes.begin(), bytes.end());
        // A published tree carries its own signatures.
        server.Script(path, reply, CTestHttpServer::Signing::LeaveOut);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ok;
}

int UnusedLoopbackPort() {
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
    int port = 0;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(addr);
        if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port = ntohs(addr.sin_port);
        ::closesocket(s);
    }
    ::WSACleanup();
    return port;
}

int BuiltInContentPort() { return PortOf(VEXA_CONTENT_HOST); }
int BuiltInFallbackPort() { return PortOf(VEXA_FALLBACK_HOST); }

std::unique_ptr<CTestHttpServer> StartQuietContentServer() {
    auto server = std::make_unique<CTestHttpServer>(BuiltInContentPort());
    HttpReply version;
    version.body = "no range published\r\n";
    server->Script("/vexabox/versionnumber.txt", version);
    return server;
}

// --- CTcpRecorder ----------------------------------------------------------------

CTcpRecorder::CTcpRecorder(std::string reply, bool neverAnswer, int port)
    : m_reply(std::move(reply)), m_neverAnswer(neverAnswer), m_listener(INVALID_SOCKET), m_stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(port));
    int length = sizeof(addr);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(s, 8) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        return;
    }
    m_listener = s;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
}

CTcpRecorder::~CTcpRecorder() {
    ::SetEvent(m_stop);
    if (m_thread.joinable()) m_thread.join();
    if (m_listener != INVALID_SOCKET) ::closesocket(m_listener);
    ::CloseHandle(m_stop);
    ::WSACleanup();
}

std::vector<std::string> CTcpRecorder::Received() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_received;
}

namespace {

// Waits up to `ms` for `s` to become readable; false on time-out or stop.
bool Readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return ::select(0, &set, nullptr, nullptr, &tv) > 0;
}

}  // namespace

void CTcpRecorder::Run() {
    while (::WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT) {
        if (!Readable(m_listener, 50)) continue;
        const SOCKET client = ::accept(m_listener, nullptr, nullptr);
        if (client != INVALID_SOCKET) Serve(client);
    }
}

void CTcpRecorder::Serve(UINT_PTR clientSocket) {
    const SOCKET client = clientSocket;
    std::string bytes;
    // Read until the client closes, goes quiet for 2 s, or a request head is
    // complete; a recorder that never answers reads until the client closes.
    for (int quiet = 0; (m_neverAnswer || quiet < 40) && ::WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT;) {
        if (!Readable(client, 50)) {
            ++quiet;
            continue;
        }
        char buffer[4096];
        const int n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        quiet = 0;
        if (!m_neverAnswer && bytes.find("\r\n\r\n") != std::string::npos) break;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_received.push_back(bytes);
    }
    if (!m_neverAnswer && !m_reply.empty()) ::send(client, m_reply.data(), static_cast<int>(m_reply.size()), 0);
    ::shutdown(client, SD_BOTH);
    ::closesocket(client);
}

}  // namespace vexa::test
