// The installer dialog and its extraction worker in-process, with test
// payloads in private temporary and target folders: the status texts in the
// system's language, payload faults (each refused with its message and
// nothing left behind), a missing temporary folder, and a cancel while
// copying.
#include "framework/Handles.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "setup/InstallerText.h"
#include "setup/Registration.h"
#include "setup/SetupDlg.h"
#include "setup/resource.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <cwchar>
#include <functional>

namespace vexa {
namespace {

using test::Compress;
using test::ListFolder;
using test::MakePayloadFile;

constexpr DWORD kRunTimeout = 20000;

// A private temporary and target folder below one test folder, so anything
// written elsewhere in it shows.
struct Folders {
    explicit Folders(const std::wstring& name)
        : root(test::FreshTestFolder(name)), temp(root + L"temp\\"), target(root + L"target\\") {
        ::CreateDirectoryW(temp.c_str(), nullptr);
        ::CreateDirectoryW(target.c_str(), nullptr);
    }
    std::wstring root, temp, target;
};

SetupOptions OptionsFor(const Folders& folders, std::vector<unsigned char> packed) {
    SetupOptions options;
    options.tempFolder = folders.temp;
    options.targetFolder = folders.target;
    options.packedPayload = std::move(packed);
    options.quitOnClose = false;
    return options;
}

std::wstring ItemText(HWND dialog, int id) { return test::WindowText(::GetDlgItem(dialog, id)); }

// Records every text the worker sets on a control.
class CTextRecorder : public CSubclassWindow {
public:
    std::vector<std::wstring> texts;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT&) override {
        if (msg == WM_SETTEXT) texts.push_back(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return false;
    }
};

class SetupDialog : public testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
    }
};

TEST_F(SetupDialog, ShowsItsTextsAndStatusInTheSystemLanguage) {
    const Folders folders(L"setup_texts");
    // No register name: the run ends without registering anything.
    const std::vector<PayloadFile> files = {MakePayloadFile("one.bin", 3000, 1), MakePayloadFile("two.bin", 500, 2)};
    CSetupDlg dialog(OptionsFor(folders, Compress(BuildPayload("", files))));
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND hwnd = dialog.GetHwnd();

    EXPECT_EQ(test::WindowText(hwnd), L"VEXA Player Installer V1.0");
    const struct {
        int id;
        const char* english;
    } kInitialTexts[] = {
        {IDC_STATUS, "VEXA Web Player Install"}, {IDC_HINT, "Please Close Internet Explorer"},
        {IDC_SETUP_OK, "OK"}, {IDC_MODE_INSTALL, "Install"}, {IDC_MODE_UNINSTALL, "UnInstall"},
    };
    for (const auto& item : kInitialTexts)
        EXPECT_EQ(ItemText(hwnd, item.id), TranslatedText(item.english)) << item.english;
    EXPECT_EQ(ItemText(hwnd, IDC_PERCENT), L"100%");
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, IDC_MODE_INSTALL), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, IDC_MODE_UNINSTALL), BST_UNCHECKED);
    if (::GetACP() == 936) {
        EXPECT_EQ(ItemText(hwnd, IDC_STATUS), L"VEXA 网页播放器安装");
        EXPECT_EQ(TranslatedText("Extracting file information..."), L"释放文件信息...");
    } else {
        EXPECT_EQ(ItemText(hwnd, IDC_STATUS), L"VEXA Web Player Install");
    }

    CTextRecorder status, percent;
    ASSERT_TRUE(status.AttachDlgItem(hwnd, IDC_STATUS));
    ASSERT_TRUE(percent.AttachDlgItem(hwnd, IDC_PERCENT));
    ASSERT_TRUE(test::PumpUntil([&] { return !::IsWindow(hwnd); }, kRunTimeout));

    const std::vector<std::wstring> expected = {
        TranslatedText("Preparing data file..."),
        TranslatedText("Extracting file information..."),
        TranslatedText("Decompress merge data file..."),
        L"",
        TranslatedText("Initialize file information..."),
        TranslatedText("Extracting file information..."),
        L"",
        TranslatedText("Copying ...") + L"\\one.bin",
        TranslatedText("Copying ...") + L"\\two.bin",
        TranslatedText("Update completed."),
        TranslatedText("All files successfully ready."),
    };
    EXPECT_EQ(status.texts, expected);
    const std::vector<std::wstring> percents = {L"",   L"25%", L"50%", L"75%",  L"100%", L"0%", L"50%",
                                                L"100%", L"0%", L"50%", L"100%", L"50%", L"100%", L""};
    EXPECT_EQ(percent.texts, percents);
    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), (std::vector<std::wstring>{L"one.bin", L"two.bin"}));
    for (const PayloadFile& file : files) {
        const std::wstring path = folders.target + AnsiToWide(file.name);
        test::FileTimes times;
        ASSERT_TRUE(test::ReadFileTimes(path, times));
        EXPECT_EQ(times.write, file.lastWriteTime);
        EXPECT_EQ(test::ReadAll(path), file.bytes);
    }
}

struct PayloadFault {
    const char* label;
    std::function<std::vector<unsigned char>()> packed;
    const char* message;  // English; shown translated where a translation exists
};

std::vector<unsigned char> ThreeFiles(size_t middleSize) {
    return BuildPayload("first.dll", {MakePayloadFile("first.dll", 4000, 1),
                                           MakePayloadFile("middle.dll", middleSize, 2),
                                           MakePayloadFile("last.dll", 700, 3)});
}

const PayloadFault kPayloadFaults[] = {
    {"NoFiles", [] { return Compress(BuildPayload("VEXAPlayer.ocx", {})); },
     "No file require to extract, process aborted!"},
    // The first record is unpacked before the empty one stops the run; both
    // temporary files go again.
    {"EmptyRecord", [] { return Compress(ThreeFiles(0)); },
     "Invalid data file size, extracting process aborted!"},
    {"TruncatedStream",
     [] {
         std::vector<unsigned char> packed = Compress(ThreeFiles(900));
         packed.resize(packed.size() / 2);
         return packed;
     },
     "Fail to decompress the data, extracting process aborted!"},
    {"RecordPastTheData",
     [] {
         std::vector<unsigned char> bytes = ThreeFiles(900);
         bytes.resize(bytes.size() - 10);
         return Compress(bytes);
     },
     "Invalid data file size, extracting process aborted!"},
    {"NameWithFolder",
     [] { return Compress(BuildPayload("VEXAPlayer.ocx", {MakePayloadFile("..\\escaped.dll", 100, 1)})); },
     "Invalid data file name, extracting process aborted!"},
    {"NameWithSubfolder",
     [] {
         return Compress(BuildPayload("VEXAPlayer.ocx", {MakePayloadFile("ok.dll", 100, 1),
                                                         MakePayloadFile("sub\\nested.dll", 100, 2)}));
     },
     "Invalid data file name, extracting process aborted!"},
    // The file to register must be one the payload carries.
    {"RegisterNameNamesNoRecord",
     [] {
         return Compress(BuildPayload("VEXAPlayer.ocx", {MakePayloadFile("vexafilter.dll", 300, 1),
                                                         MakePayloadFile("other.ocx", 200, 2)}));
     },
     "Invalid register file name, extracting process aborted!"},
    // One file in a Windows folder: the second would overwrite the first.
    {"SameNameInOtherCase",
     [] {
         return Compress(BuildPayload("a.dll", {MakePayloadFile("A.DLL", 300, 1), MakePayloadFile("a.dll", 200, 2)}));
     },
     "Duplicate data file name, extracting process aborted!"},
    {"ConsoleInputName",
     [] {
         return Compress(BuildPayload("first.dll", {MakePayloadFile("first.dll", 300, 1),
                                                    MakePayloadFile("CONIN$", 200, 2)}));
     },
     "Invalid data file name, extracting process aborted!"},
    {"ConsoleOutputNameWithExtension",
     [] {
         return Compress(BuildPayload("first.dll", {MakePayloadFile("first.dll", 300, 1),
                                                    MakePayloadFile("conout$.dll", 200, 2)}));
     },
     "Invalid data file name, extracting process aborted!"},
    {"ConsoleOutputNameMixedCase",
     [] {
         return Compress(BuildPayload("first.dll", {MakePayloadFile("first.dll", 300, 1),
                                                    MakePayloadFile("CoNoUt$", 200, 2)}));
     },
     "Invalid data file name, extracting process aborted!"},
};

class SetupDialogPayloadFault : public SetupDialog, public testing::WithParamInterface<PayloadFault> {};

TEST_P(SetupDialogPayloadFault, StopsWithItsMessageAndLeavesNothing) {
    const PayloadFault& fault = GetParam();
    const Folders folders(std::wstring(L"setup_fault_") + AnsiToWide(fault.label));
    test::MessageBoxAnswerer answerer(IDOK);
    CSetupDlg dialog(OptionsFor(folders, fault.packed()));
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND hwnd = dialog.GetHwnd();
    // The worker posts OK at its end; with nothing extracted the dialog
    // only closes.
    ASSERT_TRUE(test::PumpUntil([&] { return !::IsWindow(hwnd); }, kRunTimeout));

    EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{TranslatedText(fault.message)});
    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.root), (std::vector<std::wstring>{L"target", L"temp"}));
}

INSTANTIATE_TEST_SUITE_P(Payloads, SetupDialogPayloadFault, testing::ValuesIn(kPayloadFaults),
                         [](const testing::TestParamInfo<PayloadFault>& info) { return info.param.label; });

// The copy of the middle file fails (a folder holds its name), which holds
// the worker at the Abort/Retry/Ignore question: the cancel comes then, and
// Ignore lets the worker reach its next check.
TEST_F(SetupDialog, CancelWhileCopyingDeletesTheRemainingTemporaryFilesAndKeepsTheCopies) {
    const Folders folders(L"setup_cancel_copy");
    ASSERT_TRUE(::CreateDirectoryW((folders.target + L"middle.dll").c_str(), nullptr));
    const std::vector<PayloadFile> files = {MakePayloadFile("first.dll", 4000, 1),
                                            MakePayloadFile("middle.dll", 900, 2),
                                            MakePayloadFile("last.dll", 700, 3)};
    CSetupDlg dialog(OptionsFor(folders, Compress(BuildPayload("first.dll", files))));
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND hwnd = dialog.GetHwnd();

    const HWND question = test::WaitForCopyQuestion(::GetCurrentProcessId(), kRunTimeout);
    ASSERT_TRUE(question);
    EXPECT_EQ(test::WindowText(question), L"错误提示");
    EXPECT_EQ(test::MessageBoxText(question),
              L"创建middle.dll失败，请尝式以下操作后再点重试\n\n\t1.关闭Internet Explorer浏览器。\n\n\t2.关闭VEXAPlayer客户端。");
    ::SetEvent(dialog.CancelEvent());
    ASSERT_TRUE(test::PressDialogButton(question, IDIGNORE));
    ASSERT_TRUE(test::PumpUntil([&] { return !::IsWindow(hwnd); }, kRunTimeout));
    ASSERT_TRUE(test::PumpUntil([&] { return !dialog.WorkerRunning(); }, kRunTimeout));

    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), (std::vector<std::wstring>{L"first.dll", L"middle.dll"}));
    EXPECT_EQ(test::ReadAll(folders.target + L"first.dll"), files[0].bytes);
    EXPECT_EQ(ListFolder(folders.root), (std::vector<std::wstring>{L"target", L"temp"}));
}

// Where the worker of this process unpacks `name`.
std::wstring TemporaryFile(const Folders& folders, const std::string& name) {
    wchar_t tag[16] = {};
    std::swprintf(tag, 16, L"%08X-", static_cast<unsigned>(::GetCurrentProcessId()));
    return folders.temp + tag + AnsiToWide(name);
}

// Whether files in `folder` keep a creation time set on them (Wine on most
// host file systems reports the last write time instead).
bool KeepsCreationTimes(const std::wstring& folder) {
    const std::wstring path = folder + L"creation.probe";
    bool kept = false;
    {
        UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        const FILETIME created{0x12345600u, 0x01C00000u};
        kept = file && ::SetFileTime(file.get(), &created, nullptr, nullptr);
    }
    test::FileTimes times;
    kept = kept && test::ReadFileTimes(path, times) && times.creation == 0x01C0000012345600ull;
    ::DeleteFileW(path.c_str());
    return kept;
}

// The first copy fails while this test holds the target file open without
// sharing it. At the question every file is unpacked with the record's
// three times; released, Retry copies it and the run goes on.
TEST_F(SetupDialog, RetryCopiesAgainOnceTheTargetIsFree) {
    const Folders folders(L"setup_retry_copy");
    const std::vector<PayloadFile> files = {MakePayloadFile("first.dll", 4000, 1),
                                            MakePayloadFile("second.dll", 900, 2)};
    UniqueFile lock(::CreateFileW((folders.target + L"first.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);
    CSetupDlg dialog(OptionsFor(folders, Compress(BuildPayload("", files))));
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND hwnd = dialog.GetHwnd();

    const HWND question = test::WaitForCopyQuestion(::GetCurrentProcessId(), kRunTimeout);
    ASSERT_TRUE(question);
    EXPECT_EQ(test::MessageBoxText(question),
              L"创建first.dll失败，请尝式以下操作后再点重试\n\n\t1.关闭Internet Explorer浏览器。\n\n\t2.关闭VEXAPlayer客户端。");
    const bool checkCreation = KeepsCreationTimes(folders.root);
    for (const PayloadFile& file : files) {
        SCOPED_TRACE(file.name);
        test::FileTimes times;
        ASSERT_TRUE(test::ReadFileTimes(TemporaryFile(folders, file.name), times));
        if (checkCreation) {
            EXPECT_EQ(times.creation, file.creationTime);
        }
        EXPECT_EQ(times.access, file.lastAccessTime);
        EXPECT_EQ(times.write, file.lastWriteTime);
    }
    lock.reset();
    ASSERT_TRUE(test::PressDialogButton(question, IDRETRY));
    ASSERT_TRUE(test::PumpUntil([&] { return !::IsWindow(hwnd); }, kRunTimeout));

    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), (std::vector<std::wstring>{L"first.dll", L"second.dll"}));
    for (const PayloadFile& file : files)
        EXPECT_EQ(test::ReadAll(folders.target + AnsiToWide(file.name)), file.bytes) << file.name;
}

// Installing files that are no COM servers: each failure is reported with
// the system's text, and the scheme values are written all the same.
class SetupDialogRegistration : public SetupDialog {
protected:
    void SetUp() override { test::RemoveSchemeValues(); }
    void TearDown() override { test::RemoveSchemeValues(); }
};

TEST_F(SetupDialogRegistration, FailuresAreReportedAndTheSchemeValuesStillWritten) {
    const Folders folders(L"setup_register_failure");
    // A program loads as a library but has no export to call; plain data
    // does not load at all.
    PayloadFile control = MakePayloadFile("VEXAPlayer.ocx", 0, 1);
    control.bytes = test::ReadAll(test::BuildPath(L"tests\\fixtures\\autorun_probe.exe"));
    ASSERT_FALSE(control.bytes.empty());
    const PayloadFile filter = MakePayloadFile("vexafilter.dll", 600, 2);
    test::MessageBoxAnswerer answerer(IDOK);
    CSetupDlg dialog(OptionsFor(folders, Compress(BuildPayload("VEXAPlayer.ocx", {control, filter}))));
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND hwnd = dialog.GetHwnd();
    ASSERT_TRUE(test::PumpUntil([&] { return !::IsWindow(hwnd); }, kRunTimeout));

    const std::vector<std::wstring> expected = {
        test::SystemText(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)),
        test::SystemText(HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)),
    };
    ASSERT_FALSE(expected[0].empty());
    ASSERT_FALSE(expected[1].empty());
    EXPECT_EQ(answerer.Texts(), expected);
    EXPECT_EQ(ListFolder(folders.target), (std::vector<std::wstring>{L"VEXAPlayer.ocx", L"vexafilter.dll"}));
    EXPECT_TRUE(test::SchemeValuesWritten());
}

// Sets the current folder for one scope and puts the old one back.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t old[MAX_PATH] = {};
        if (::GetCurrentDirectoryW(MAX_PATH, old)) m_old = old;
        m_set = ::SetCurrentDirectoryW(folder.c_str()) != FALSE;
    }
    ~CurrentFolder() {
        if (!m_old.empty()) ::SetCurrentDirectoryW(m_old.c_str());
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool IsSet() const { return m_set; }

private:
    std::wstring m_old;
    bool m_set = false;
};

// Without a temporary folder (the system gave none) the worker stops with
// the temporary-file message; the names it would build are relative, so it
// must not write them into the current folder either.
TEST_F(SetupDialog, EmptyTemporaryFolderStopsBeforeWritingAnything) {
    const Folders folders(L"setup_no_temp");
    const std::wstring current = folders.root + L"current\\";
    ASSERT_TRUE(::CreateDirectoryW(current.c_str(), nullptr));
    UniqueHandle cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ExtractionJob job;
    job.cancelEvent = cancel.get();
    job.packedPayload = Compress(BuildPayload("first.dll", {MakePayloadFile("first.dll", 3000, 1),
                                                            MakePayloadFile("second.dll", 500, 2)}));
    job.tempFolder = L"";
    job.targetFolder = folders.target;
    test::MessageBoxAnswerer answerer(IDOK);
    {
        CurrentFolder inside(current);
        ASSERT_TRUE(inside.IsSet());
        RunExtraction(job);
    }

    const std::wstring message = ::GetACP() == 936
                                     ? L"释放临时文件失败，安装程序终止!"
                                     : L"Fail to create temporary data file, extracting process aborted!";
    EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{message});
    EXPECT_FALSE(job.finished);
    EXPECT_TRUE(job.controlPath.empty());
    EXPECT_EQ(ListFolder(current), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.root), (std::vector<std::wstring>{L"current", L"target", L"temp"}));
    // Its closing OK went to this thread (no dialog): nothing to keep.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
}

// The worker reads the payload resource from the module it is given; one
// without it stops the run before anything is unpacked.
TEST_F(SetupDialog, ModuleWithoutThePayloadResourceStopsTheExtraction) {
    const Folders folders(L"setup_no_resource");
    UniqueModule module(::LoadLibraryExW(test::BuildPath(L"tests\\fixtures\\autorun_probe.exe").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);
    UniqueHandle cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ExtractionJob job;
    job.cancelEvent = cancel.get();
    job.resourceModule = module.get();
    job.tempFolder = folders.temp;
    job.targetFolder = folders.target;
    test::MessageBoxAnswerer answerer(IDOK);
    RunExtraction(job);

    const std::wstring message = ::GetACP() == 936 ? L"释放数据失败，安装程序终止!"
                                                   : L"Fail to extract the data, extracting process aborted!";
    EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{message});
    EXPECT_FALSE(job.finished);
    EXPECT_EQ(ListFolder(folders.temp), std::vector<std::wstring>());
    EXPECT_EQ(ListFolder(folders.target), std::vector<std::wstring>());
    // Its closing OK went to this thread (no dialog): nothing to keep.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
}

}  // namespace
}  // namespace vexa
