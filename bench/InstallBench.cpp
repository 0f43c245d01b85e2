// Benchmark: the update service installs a published release from a
// loopback server. Prints files, megabytes, seconds and MB/s. In a build
// that checks signatures it then does, in the same process, the work the
// checks added to that install (the manifest's signature fetched and
// verified, every installed file hashed) and prints its time beside the
// install's, and the install's time without it.
//   install_bench --server 127.0.0.1:PORT --folder INSTALL_FOLDER
#include "framework/InternetFetch.h"
#include "framework/ReleaseSignature.h"
#include "framework/SignedDownload.h"
#include "framework/Window.h"
#include "launcher/Messages.h"
#include "service/TileListDlg.h"
#include "tests/support/Pump.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Stands in for the box: the service reports "installed" here.
class BenchBox : public vexa::CWindow {
public:
    bool installed = false;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != vexa::WM_BOX_HIDEPANELS) return false;
        installed = true;
        result = 0;
        return true;
    }
};

unsigned long long FolderBytes(const std::wstring& folder, unsigned* files) {
    unsigned long long total = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"data" && name != L"update") total += FolderBytes(folder + name + L"\\", files);
        } else {
            total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            ++*files;
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return total;
}

// Hashes every file below `folder` as the install's item checks do.
bool HashFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"data" && name != L"update") ok = HashFolder(folder + name + L"\\") && ok;
        } else {
            std::string hex;
            ok = vexa::FileSha256Hex(folder + name, hex) && ok;
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ok;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::string server;
    std::wstring folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--server") == 0) {
            for (const wchar_t* p = argv[i + 1]; *p; ++p) server += static_cast<char>(*p);
        } else if (std::wcscmp(argv[i], L"--folder") == 0) {
            folder = argv[i + 1];
        }
    }
    if (server.empty() || folder.empty()) {
        std::fprintf(stderr, "usage: install_bench --server HOST:PORT --folder FOLDER\n");
        return 2;
    }
    if (folder.back() != L'\\') folder += L'\\';

    vexa::CWindow::RegisterClass(L"VexaBenchBox");
    BenchBox box;
    box.Create(L"VexaBenchBox", L"bench", WS_POPUP, 0, 0, 0, 351, 281, nullptr);
    vexa::CTileListDlg tiles;
    tiles.Create(box.GetHwnd());
    tiles.Service().m_strServer = server;
    tiles.Service().m_strFallback = server;
    tiles.Service().SetProgramFolder(folder);

    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    if (!tiles.Service().StartService() ||
        !vexa::test::PumpUntil([&] { return box.installed; }, 600000)) {
        std::fprintf(stderr, "install_bench: the release was not installed\n");
        return 1;
    }
    ::QueryPerformanceCounter(&end);
    const double seconds = Seconds(start, end);
    unsigned files = 0;
    const double megabytes = static_cast<double>(FolderBytes(folder, &files)) / (1024.0 * 1024.0);
    std::printf("update service: %u files, %.1f MB in %.2f s = %.1f MB/s\n", files, megabytes, seconds,
                megabytes / seconds);
    if (vexa::ReleaseSigningEnabled()) {
        // The checks again, alone: the manifest's signature and every file's hash.
        LARGE_INTEGER checkStart, checkEnd;
        ::QueryPerformanceCounter(&checkStart);
        vexa::CFetchControl control;
        std::string manifest;
        const std::string url = "http://" + server + "/vexabox/update.xml";
        const bool verified = vexa::FetchUrlBytes(control, url, vexa::FetchLimits(), 4u << 20, manifest) &&
                              vexa::IsServedFileSigned(control, url, manifest);
        const bool hashed = HashFolder(folder);
        ::QueryPerformanceCounter(&checkEnd);
        const double checks = Seconds(checkStart, checkEnd);
        std::printf("signature checks: %.2f s of the %.2f s install (%.1f %%), without them %.2f s = %.1f MB/s%s\n",
                    checks, seconds, 100.0 * checks / seconds, seconds - checks, megabytes / (seconds - checks),
                    verified && hashed ? "" : " (a check failed)");
    }
    tiles.EndDialog(0);
    return 0;
}
