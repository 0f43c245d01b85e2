// vexademoserver: serves a published content tree over HTTP on loopback for
// the demo. It stops by itself after a quiet spell (no request for
// --idle-exit seconds, 600 by default).
//   vexademoserver --root DIR --port 18080 [--idle-exit SECONDS]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include <windows.h>

namespace {

std::string Narrow(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring root;
    int port = 18080;
    int idleExit = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        if (key == L"--root") root = argv[i + 1];
        else if (key == L"--port") port = std::wcstol(argv[i + 1], nullptr, 10);
        else if (key == L"--idle-exit") idleExit = std::wcstol(argv[i + 1], nullptr, 10);
    }
    if (root.empty() || port <= 0) {
        std::fprintf(stderr, "usage: vexademoserver --root DIR --port N [--idle-exit SECONDS]\n");
        return 2;
    }

    httplib::Server server;
    std::atomic<long long> lastRequest{std::chrono::steady_clock::now().time_since_epoch().count()};
    // The mount point serves files below the root only; ".." never leaves it.
    if (!server.set_mount_point("/", Narrow(root))) {
        std::fprintf(stderr, "vexademoserver: no such folder %ls\n", root.c_str());
        return 1;
    }
    server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
        lastRequest = std::chrono::steady_clock::now().time_since_epoch().count();
        std::printf("%d %s %s\n", res.status, req.method.c_str(), req.path.c_str());
        std::fflush(stdout);
    });
    if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "vexademoserver: port %d is taken\n", port);
        return 1;
    }
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const auto idle = std::chrono::steady_clock::now().time_since_epoch() -
                              std::chrono::steady_clock::duration(lastRequest.load());
            if (idle > std::chrono::seconds(idleExit)) {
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
    return 0;
}
