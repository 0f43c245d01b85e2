// The first run end to end: a launcher started from an empty folder has no
// skin, so it offers the setup pages; "下一步" installs the published
// release from the content server into the chosen folder, runs the item
// marked to run, and hands over to the installed launcher through -c:.
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "launcher/resource.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/launcher/LauncherDriving.h"
#include "tools/publisher/Publisher.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}


TEST(FirstRun, InstallsTheReleaseAndHandsOverToTheInstalledLauncher) {
    // The release: the launcher, its skin, a file in a sub-folder and a
    // program that runs once installed.
    const std::wstring release = FreshTestFolder(L"FirstRunRelease");
    ::CreateDirectoryW((release + L"tv").c_str(), nullptr);
    ::CreateDirectoryW((release + L"tools").c_str(), nullptr);
    for (const auto& [from, to] : {std::make_pair(L"dist\\vexabox.exe", L"vexabox.exe"),
                                   std::make_pair(L"dist\\default.zss", L"default.zss"),
                                   std::make_pair(L"tests\\fixtures\\autorun_probe.exe", L"tools\\autorun_probe.exe")})
        ASSERT_TRUE(::CopyFileW(BuildPath(from).c_str(), (release + to).c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(WideToAnsi(release + L"tv\\readme.txt"), Bytes(std::string(70000, 'r'))));

    CTestHttpServer server(BuiltInContentPort());
    ASSERT_TRUE(server.IsRunning()) << "the built-in content port is taken";
    const std::wstring tree = FreshTestFolder(L"FirstRunServer");
    PublishOptions options;
    options.releaseFolder = release;
    options.outFolder = tree;
    options.version = "1.0.0.7";
    options.baseUrl = server.Url("");
    options.autorun.emplace_back(L"tools\\autorun_probe.exe", "--installed 直播");
    std::string error;
    ASSERT_TRUE(PublishRelease(options, error)) << error;
    ASSERT_TRUE(ServeFolder(server, tree));

    // A download folder holding only the launcher.
    const std::wstring download = FreshTestFolder(L"FirstRunDownload");
    ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\vexabox.exe").c_str(), (download + L"vexabox.exe").c_str(), FALSE));
    const std::wstring target = FreshTestFolder(L"FirstRunTarget") + L"VEXA";

    TestProcess setup;
    ASSERT_TRUE(setup.Start(download + L"vexabox.exe", L"", download));
    HWND edit = nullptr, next = nullptr;
    ASSERT_TRUE(WaitForSetupPages(setup.Pid(), edit, next));
    InstallInto(edit, next, target);

    // The setup launcher closes once the new launcher has been handed over.
    DWORD code = 1;
    ASSERT_TRUE(setup.WaitExit(60000, &code));
    EXPECT_EQ(code, 0u);

    const std::wstring installed = target + L"\\";
    HWND box = WaitForStartedBox(setup.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return ::GetDlgItem(box, IDC_BTN_CLOSE) != nullptr; }, 10000))
        << "the installed launcher runs with its skin";

    for (const auto& [path, from] : {std::make_pair(L"vexabox.exe", L"dist\\vexabox.exe"),
                                     std::make_pair(L"default.zss", L"dist\\default.zss"),
                                     std::make_pair(L"tools\\autorun_probe.exe", L"tests\\fixtures\\autorun_probe.exe")})
        EXPECT_EQ(FileSize(installed + path), FileSize(BuildPath(from))) << WideToUtf8(path);
    EXPECT_EQ(FileSize(installed + L"tv\\readme.txt"), 70000);
    EXPECT_TRUE(FileExists(installed + L"data\\update.xml"));
    EXPECT_NE(::GetFileAttributesW((installed + L"tv\\data").c_str()), INVALID_FILE_ATTRIBUTES);

    // The autorun item got its parameter text unchanged.
    std::vector<unsigned char> args;
    ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(installed + L"tools\\autorun.txt", args, 4096) && !args.empty(); },
                          10000));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / sizeof(wchar_t)),
              L"--installed 直播");

    // Every item was fetched once, and nothing more by the installed launcher.
    EXPECT_EQ(server.RequestCount("/vexabox/files/vexabox.exe"), 1u);
    EXPECT_EQ(server.RequestCount("/vexabox/files/tv/readme.txt"), 1u);

    EXPECT_TRUE(QuitStartedBox(box));
}

}  // namespace
}  // namespace vexa::test
