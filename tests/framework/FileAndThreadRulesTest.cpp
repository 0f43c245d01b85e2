// Rules of the framework that guard against real-Windows faults: window
// calls from the owning thread only, whole-tree removal that never follows
// a link, and writes that count only once flushed and closed.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Handles.h"
#include "framework/ThreadAffinity.h"
#include "framework/Window.h"
#include "tests/support/Links.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

// --- thread affinity -------------------------------------------------------------

std::vector<std::string> g_violations;

void RecordViolation(HWND, const char* call) { g_violations.emplace_back(call); }

class PlainWindow : public CWindow {
protected:
    bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

TEST(ThreadAffinity, ACallFromAWorkerIsCaughtAndTheOwnerPasses) {
    ASSERT_TRUE(CWindow::RegisterClass(L"VexaAffinityWindow"));
    PlainWindow window;
    ASSERT_TRUE(window.Create(L"VexaAffinityWindow", L"", WS_POPUP, 0, 0, 0, 10, 10, nullptr));
    g_violations.clear();
    const ThreadAffinityHandler before = SetThreadAffinityHandler(RecordViolation);

    // The owner may.
    EXPECT_NE(SetWindowTimer(window.GetHwnd(), 7, 1000), 0u);
    EXPECT_TRUE(KillWindowTimer(window.GetHwnd(), 7));
    EXPECT_TRUE(g_violations.empty());

    // A worker may not: each such call is reported.
    std::thread worker([&] {
        SetWindowTimer(window.GetHwnd(), 8, 1000);
        KillWindowTimer(window.GetHwnd(), 8);
        FocusWindow(window.GetHwnd());
        AssertWindowThread(window.GetHwnd(), "AnimateWindow");
    });
    worker.join();
    SetThreadAffinityHandler(before);
#ifdef NDEBUG
    EXPECT_TRUE(g_violations.empty());
#else
    EXPECT_EQ(g_violations, (std::vector<std::string>{"SetTimer", "KillTimer", "SetFocus", "AnimateWindow"}));
#endif
    KillWindowTimer(window.GetHwnd(), 8);
    window.Destroy();
}

// --- DeleteTree and links ----------------------------------------------------------

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wine 8 shows host symbolic links as reparse points but has no call that
// removes one; Windows removes junctions and links with RemoveDirectory.
bool CanRemoveLinks() {
    return !::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
}

TEST(DeleteTree, NeverFollowsALinkAndLeavesItsTargetAlone) {
    const std::wstring base = test::FreshTestFolder(L"DeleteTreeLinks");
    const std::wstring outside = base + L"precious\\";
    ASSERT_TRUE(CreateFolderChain(outside + L"inner"));
    ASSERT_TRUE(WriteWholeFile(outside + L"keep.txt", "keep"));
    ASSERT_TRUE(WriteWholeFile(outside + L"inner\\keep.txt", "keep"));

    const std::wstring tree = base + L"update";
    ASSERT_TRUE(CreateFolderChain(tree + L"\\sub"));
    ASSERT_TRUE(WriteWholeFile(tree + L"\\sub\\staged.bin", "x"));
    ASSERT_TRUE(test::MakeDirectoryLink(tree + L"\\sub\\link", outside.substr(0, outside.size() - 1)));

    const bool gone = DeleteTree(tree);
    EXPECT_TRUE(Exists(outside + L"keep.txt"));
    EXPECT_TRUE(Exists(outside + L"inner\\keep.txt"));
    EXPECT_FALSE(Exists(tree + L"\\sub\\staged.bin"));
    if (CanRemoveLinks()) {
        EXPECT_TRUE(gone);
        EXPECT_FALSE(Exists(tree));
    }

    // The folder to remove may itself be a link: only the link may go.
    const std::wstring second = base + L"update2";
    ASSERT_TRUE(test::MakeDirectoryLink(second, outside.substr(0, outside.size() - 1)));
    EXPECT_EQ(DeleteTree(second + L"\\"), CanRemoveLinks());
    EXPECT_TRUE(Exists(outside + L"keep.txt"));
    EXPECT_TRUE(Exists(outside + L"inner\\keep.txt"));
}

// --- checked writing ---------------------------------------------------------------------

TEST(FileWriter, CountsOnlyWhatWasWrittenAndClosed) {
    const std::wstring folder = test::FreshTestFolder(L"FileWriter");
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += static_cast<char>('a' + i % 26);

    CFileWriter writer(1000);  // smaller than the data: the buffer drains on the way
    ASSERT_TRUE(writer.Create(folder + L"out.bin"));
    for (size_t at = 0; at < expected.size(); at += 700)
        ASSERT_TRUE(writer.Write(expected.data() + at, std::min<size_t>(700, expected.size() - at)));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.Close());  // closed once
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadFileBytes(folder + L"out.bin", bytes, 1 << 20));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    // A file that cannot be created writes nothing and never closes well.
    CFileWriter refused;
    EXPECT_FALSE(refused.Create(folder + L"missing\\out.bin"));
    EXPECT_FALSE(refused.Write("x", 1));
    EXPECT_FALSE(refused.Close());

    // Replacing goes in one step and leaves no staging file.
    ASSERT_TRUE(WriteWholeFile(folder + L"new.tmp", "new"));
    ASSERT_TRUE(WriteWholeFile(folder + L"file.xml", "old"));
    EXPECT_TRUE(ReplaceWithFile(folder + L"new.tmp", folder + L"file.xml"));
    ASSERT_TRUE(ReadFileBytes(folder + L"file.xml", bytes, 100));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(Exists(folder + L"new.tmp"));
    EXPECT_FALSE(ReplaceWithFile(folder + L"new.tmp", folder + L"file.xml"));
}

}  // namespace
}  // namespace vexa
