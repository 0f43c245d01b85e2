// The first run end to end: a launcher started from an empty folder has no
// skin, so it offers the setup pages; "下一步" installs the published
// release from the content server into the chosen folder, runs the item
// marked to run, and hands over to the installed launcher through -c:.
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"
#include "launcher/resource.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/support/ReleaseSigning.h"
#include "tests/launcher/LauncherDriving.h"
#include "tools/publisher/Publisher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {


class FirstRun : public ::testing::Test {
protected:
    // Publishes a release (the launcher, its skin, a file in a sub-folder
    // and a program that runs once installed) on the built-in content port
    // and starts a launcher from a download folder holding only itself.
    void StartFromADownload(const std::wstring& name) {
        const std::wstring release = FreshTestFolder(name + L"Release");
        m_release = release;
        ::CreateDirectoryW((release + L"tv").c_str(), nullptr);
        ::CreateDirectoryW((release + L"tools").c_str(), nullptr);
        for (const auto& [from, to] : {std::make_pair(L"dist\\vexabox.exe", L"vexabox.exe"),
                                       std::make_pair(L"dist\\default.zss", L"default.zss"),
                                       std::make_pair(L"tests\\fixtures\\autorun_probe.exe", L"tools\\autorun_probe.exe")})
            ASSERT_TRUE(::CopyFileW(BuildPath(from).c_str(), (release + to).c_str(), FALSE));
        ASSERT_TRUE(WriteFileBytes(WideToAnsi(release + L"tv\\readme.txt"), Bytes(std::string(70000, 'r'))));

        m_server = std::make_unique<CTestHttpServer>(BuiltInContentPort());
        ASSERT_TRUE(m_server->IsRunning()) << "the built-in content port is taken";
        const std::wstring tree = FreshTestFolder(name + L"Server");
        PublishOptions options;
        options.releaseFolder = release;
        options.outFolder = tree;
        options.version = "1.0.0.7";
        options.baseUrl = m_server->Url("");
        options.autorun.emplace_back(L"tools\\autorun_probe.exe", "--installed 直播");
        std::string error;
        ASSERT_TRUE(PublishRelease(options, error)) << error;
        ASSERT_TRUE(SignPublishedTree(tree));
        ASSERT_TRUE(ServeFolder(*m_server, tree));

        const std::wstring download = FreshTestFolder(name + L"Download");
        ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\vexabox.exe").c_str(), (download + L"vexabox.exe").c_str(), FALSE));
        m_target = FreshTestFolder(name + L"Target") + L"VEXA";
        ASSERT_TRUE(m_setup.Start(download + L"vexabox.exe", L"", download));
        ASSERT_TRUE(WaitForSetupPages(m_setup.Pid(), m_edit, m_next));
    }

    // Publishes `release` (as StartFromADownload made it) again as version
    // `version` into a fresh tree signed with `privateKey`, and serves it
    // in place of the first.
    void PublishAgain(const std::wstring& name, const std::string& version, const std::wstring& privateKey) {
        const std::wstring tree = FreshTestFolder(name);
        PublishOptions options;
        options.releaseFolder = m_release;
        options.outFolder = tree;
        options.version = version;
        options.baseUrl = m_server->Url("");
        std::string error;
        ASSERT_TRUE(PublishRelease(options, error)) << error;
        ASSERT_TRUE(SignPublishedTree(tree, privateKey));
        ASSERT_TRUE(ServeFolder(*m_server, tree));
    }

    std::unique_ptr<CTestHttpServer> m_server;
    std::wstring m_release;
    TestProcess m_setup;
    std::wstring m_target;
    HWND m_edit = nullptr;
    HWND m_next = nullptr;
};

TEST_F(FirstRun, InstallsTheReleaseAndHandsOverToTheInstalledLauncher) {
    ASSERT_NO_FATAL_FAILURE(StartFromADownload(L"FirstRun"));
    InstallInto(m_edit, m_next, m_target);

    // The setup launcher closes once the new launcher has been handed over.
    DWORD code = 1;
    ASSERT_TRUE(m_setup.WaitExit(60000, &code));
    EXPECT_EQ(code, 0u);

    const std::wstring installed = m_target + L"\\";
    HWND box = WaitForStartedBox(m_setup.Pid());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return ::GetDlgItem(box, IDC_BTN_CLOSE) != nullptr; }, 10000))
        << "the installed launcher runs with its skin";

    for (const auto& [path, from] : {std::make_pair(L"vexabox.exe", L"dist\\vexabox.exe"),
                                     std::make_pair(L"default.zss", L"dist\\default.zss"),
                                     std::make_pair(L"tools\\autorun_probe.exe", L"tests\\fixtures\\autorun_probe.exe")})
        EXPECT_EQ(FileSize(installed + path), FileSize(BuildPath(from))) << WideToUtf8(path);
    EXPECT_EQ(FileSize(installed + L"tv\\readme.txt"), 70000);
    // The hand-over put the release's manifest in place.
    EXPECT_TRUE(FileExists(installed + L"data\\update.xml"));
    EXPECT_FALSE(FileExists(installed + L"data\\update.xml.new"));
    EXPECT_NE(::GetFileAttributesW((installed + L"tv\\data").c_str()), INVALID_FILE_ATTRIBUTES);

    // The autorun item got its parameter text unchanged.
    std::vector<unsigned char> args;
    ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(installed + L"tools\\autorun.txt", args, 4096) && !args.empty(); },
                          10000));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / sizeof(wchar_t)),
              L"--installed 直播");

    // Every item was fetched once, and nothing more by the installed launcher.
    EXPECT_EQ(m_server->RequestCount("/vexabox/files/vexabox.exe"), 1u);
    EXPECT_EQ(m_server->RequestCount("/vexabox/files/tv/readme.txt"), 1u);

    EXPECT_TRUE(QuitStartedBox(box));
}

// The installed launcher takes nothing from a release signed by another key:
// at its next start the manifest counts as invalid five times, the user is
// told, and the installed files and manifest stay as they were.
TEST_F(FirstRun, ASecondReleaseSignedByAnotherKeyIsRefusedAtTheNextCheck) {
    if (!ReleaseSigningEnabled()) {
        GTEST_SKIP() << "this build checks no signatures";
    }
    ASSERT_NO_FATAL_FAILURE(StartFromADownload(L"OtherKey"));
    InstallInto(m_edit, m_next, m_target);
    ASSERT_TRUE(m_setup.WaitExit(60000));
    HWND box = WaitForStartedBox(m_setup.Pid());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QuitStartedBox(box));
    const std::wstring installed = m_target + L"\\";
    std::vector<unsigned char> manifestBefore;
    ASSERT_TRUE(ReadFileBytes(installed + L"data\\update.xml", manifestBefore, 1 << 20));
    const long long launcherSize = FileSize(installed + L"vexabox.exe");

    // The next release, complete and well formed, but not the publisher's.
    ASSERT_NO_FATAL_FAILURE(PublishAgain(L"OtherKeyServer2", "1.0.0.8", OtherPrivateKey()));
    const size_t filesBefore = m_server->RequestCount("/vexabox/files/vexabox.exe");
    const size_t manifestsBefore = m_server->RequestCount("/vexabox/update.xml");
    TestProcess launcher;
    ASSERT_TRUE(launcher.Start(installed + L"vexabox.exe", L"", installed));
    HWND told = WaitForMessageBox(launcher.Pid(), 60000,
                                  [](HWND b) { return MessageBoxText(b) == L"更新的XML有错,更新失败!"; });
    ASSERT_NE(told, nullptr) << "the invalid manifest was not reported";
    EXPECT_EQ(m_server->RequestCount("/vexabox/update.xml") - manifestsBefore, 5u);  // five refused
    PressDialogButton(told, IDOK);

    // Nothing of the second release was fetched or installed.
    EXPECT_EQ(m_server->RequestCount("/vexabox/files/vexabox.exe"), filesBefore);
    std::vector<unsigned char> manifestAfter;
    ASSERT_TRUE(ReadFileBytes(installed + L"data\\update.xml", manifestAfter, 1 << 20));
    EXPECT_TRUE(manifestAfter == manifestBefore) << "the installed manifest changed";
    EXPECT_FALSE(FileExists(installed + L"data\\update.xml.new"));
    EXPECT_EQ(FileSize(installed + L"vexabox.exe"), launcherSize);
    launcher.Kill();
}

// The downloading launcher is slow to close: it still holds the "vexabox"
// lock for three seconds after handing over (the test holds the lock for it).
// The launcher it handed over to must end up running, exactly once.
TEST_F(FirstRun, TheHandOverEndsWithOneLauncherWhenTheOldOneIsSlowToClose) {
    ASSERT_NO_FATAL_FAILURE(StartFromADownload(L"SlowClose"));
    UniqueHandle lock(::OpenMutexW(SYNCHRONIZE, FALSE, L"vexabox"));
    ASSERT_TRUE(lock) << "the setup launcher holds the lock";
    InstallInto(m_edit, m_next, m_target);
    ASSERT_TRUE(m_setup.WaitExit(60000));

    // Three seconds more of the old launcher closing; meanwhile no launcher
    // may have given up for good.
    const ULONGLONG released = ::GetTickCount64() + 3000;
    PumpUntil([&] { return ::GetTickCount64() >= released; }, 5000);
    lock.reset();

    HWND box = WaitForStartedBox(m_setup.Pid(), 30000);
    ASSERT_NE(box, nullptr) << "no launcher runs after the hand-over";
    EXPECT_TRUE(PumpUntil([&] { return ::GetDlgItem(box, IDC_BTN_CLOSE) != nullptr; }, 10000));
    WindowQuery marked;
    marked.property = L"vexabox";
    EXPECT_EQ(FindTopWindows(marked).size(), 1u);
    EXPECT_TRUE(FileExists(m_target + L"\\data\\update.xml"));
    EXPECT_TRUE(QuitStartedBox(box));
}

}  // namespace
}  // namespace vexa::test
