// The real vexasetup.exe end to end: left alone it installs and registers
// both components and the scheme values and exits with 18; switched to
// uninstall before its extraction ends it removes them again and shows the
// filter's result.
#include "framework/Handles.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "setup/Extraction.h"
#include "setup/Registration.h"
#include "setup/SetupDlg.h"
#include "setup/resource.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace vexa {
namespace {

constexpr DWORD kInstallTimeout = 60000;

const CLSID kControlClass = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
const CLSID kFilterClass = {0x839BF696, 0xED63, 0x4CE3, {0xB8, 0xB9, 0x8A, 0xF3, 0x3A, 0xDC, 0xCF, 0x43}};
const wchar_t* const kInstalledNames[] = {L"VEXAPlayer.ocx", L"vexafilter.dll"};

std::wstring InstallerPath() { return test::BuildPath(L"dist\\vexasetup.exe"); }

// The payload the installer carries, read back from its resource.
bool ReadInstallerPayload(Payload& payload) {
    UniqueModule module(::LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return false;
    HRSRC resource = ::FindResourceExW(module.get(), L"SETUP", MAKEINTRESOURCEW(IDR_SETUP_PAYLOAD),
                                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = resource ? ::LoadResource(module.get(), resource) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return false;
    const std::vector<unsigned char> bytes =
        test::Decompress(static_cast<const unsigned char*>(data), ::SizeofResource(module.get(), resource));
    std::string error;
    return ParsePayload(bytes, payload, error);
}

// Creates and releases one object in an apartment of its own: ending the
// apartment unloads the server again, so a later installer run can replace it.
HRESULT CreateClass(const CLSID& id) {
    if (FAILED(::CoInitialize(nullptr))) return E_UNEXPECTED;
    IUnknown* object = nullptr;
    const HRESULT hr = ::CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                          reinterpret_cast<void**>(&object));
    if (object) object->Release();
    ::CoUninitialize();
    return hr;
}

// Takes away whatever an earlier run installed: registrations, files and
// the scheme keys.
void RemoveInstallation() {
    const std::wstring target = DefaultTargetFolder();
    for (const wchar_t* name : kInstalledNames) {
        const std::wstring path = target + name;
        if (FileExists(path)) registerServer(path, true);
        ::DeleteFileW(path.c_str());
    }
    test::RemoveSchemeValues();
}

class SetupEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        RemoveInstallation();
        m_tempBefore = test::ListFolder(DefaultTempFolder());
    }
    void TearDown() override {
        // The installer leaves nothing in the temporary folder.
        EXPECT_EQ(test::ListFolder(DefaultTempFolder()), m_tempBefore);
        RemoveInstallation();
    }

    std::vector<std::wstring> m_tempBefore;
};

TEST_F(SetupEndToEnd, LeftAloneInstallsRegistersAndExitsWith18) {
    Payload payload;
    ASSERT_TRUE(ReadInstallerPayload(payload));
    ASSERT_EQ(payload.registerName, "VEXAPlayer.ocx");
    ASSERT_EQ(payload.records.size(), 2u);

    test::TestProcess installer;
    ASSERT_TRUE(installer.Start(InstallerPath()));
    DWORD code = 0;
    ASSERT_TRUE(installer.WaitExit(kInstallTimeout, &code));
    EXPECT_EQ(code, 18u);

    const std::wstring target = DefaultTargetFolder();
    for (const PayloadRecord& record : payload.records) {
        const std::wstring path = target + AnsiToWide(record.fileName);
        SCOPED_TRACE(testing::PrintToString(path));
        // Registering loads the file, which moves its access time on; the
        // write time stays the record's.
        test::FileTimes times;
        ASSERT_TRUE(test::ReadFileTimes(path, times));
        EXPECT_EQ(times.write, record.lastWriteTime);
        const std::vector<unsigned char> bytes = test::ReadAll(path);
        ASSERT_EQ(bytes.size(), record.dataSize);
    }

    EXPECT_EQ(CreateClass(kControlClass), S_OK);
    EXPECT_EQ(CreateClass(kFilterClass), S_OK);

    EXPECT_TRUE(test::SchemeValuesWritten());
}

struct UninstallCase {
    const char* label;
    int click;  // the check box clicked while the worker is held
};

const UninstallCase kUninstallCases[] = {
    {"UnInstallSelected", IDC_MODE_UNINSTALL},
    {"BothCleared", IDC_MODE_INSTALL},
};

class SetupEndToEndUninstall : public SetupEndToEnd, public testing::WithParamInterface<UninstallCase> {};

// The mode is switched while the worker is held at the copy question (this
// test holds the first target file open without sharing it), so the click
// always lands before the worker's OK command; Retry, once the file is
// free, lets the worker finish.
TEST_P(SetupEndToEndUninstall, UnregistersDeletesAndShowsTheFiltersResult) {
    // Installed first, so the uninstall has registrations to remove.
    {
        test::TestProcess installer;
        ASSERT_TRUE(installer.Start(InstallerPath()));
        DWORD code = 0;
        ASSERT_TRUE(installer.WaitExit(kInstallTimeout, &code));
        ASSERT_EQ(CreateClass(kFilterClass), S_OK);
    }
    Payload payload;
    ASSERT_TRUE(ReadInstallerPayload(payload));
    ASSERT_FALSE(payload.records.empty());
    const std::wstring target = DefaultTargetFolder();
    UniqueFile lock(::CreateFileW((target + AnsiToWide(payload.records[0].fileName)).c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);

    test::TestProcess installer;
    ASSERT_TRUE(installer.Start(InstallerPath()));
    const HWND question = test::WaitForCopyQuestion(installer.Pid(), kInstallTimeout);
    ASSERT_TRUE(question);
    test::WindowQuery query;
    query.pid = installer.Pid();
    query.className = L"#32770";
    query.title = L"VEXA Player Installer V1.0";
    const HWND dialog = test::WaitForWindow(query, kInstallTimeout);
    ASSERT_TRUE(dialog);
    // A sent click reaches the box although the question disables its dialog.
    ::SendMessageW(::GetDlgItem(dialog, GetParam().click), BM_CLICK, 0, 0);
    const bool installChecked = ::SendDlgItemMessageW(dialog, IDC_MODE_INSTALL, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EXPECT_FALSE(installChecked);
    // Held at the question: the OK command cannot have come yet.
    ASSERT_TRUE(installer.IsRunning());
    lock.reset();
    ASSERT_TRUE(test::PressDialogButton(question, IDRETRY));

    const HWND box = test::WaitForMessageBox(installer.Pid(), kInstallTimeout, [question](HWND candidate) {
        return candidate != question && ::GetDlgItem(candidate, IDOK) != nullptr;
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(test::WindowText(box), L"VEXA Player Installer V1.0");
    EXPECT_EQ(test::MessageBoxText(box), test::SystemText(S_OK));
    ASSERT_TRUE(test::PressDialogButton(box, IDOK));
    DWORD code = 0;
    ASSERT_TRUE(installer.WaitExit(kInstallTimeout, &code));
    EXPECT_EQ(code, 18u);

    for (const wchar_t* name : kInstalledNames)
        EXPECT_FALSE(FileExists(target + name)) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(CreateClass(kControlClass), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CreateClass(kFilterClass), REGDB_E_CLASSNOTREG);
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupEndToEndUninstall, testing::ValuesIn(kUninstallCases),
                         [](const testing::TestParamInfo<UninstallCase>& info) { return info.param.label; });

// The first copy fails (this test holds the target file open without
// sharing it); Abort on the question ends the installer at once with exit
// code 0, its temporary files removed (the fixture compares the folder).
TEST_F(SetupEndToEnd, AbortOnTheCopyQuestionExitsWithZero) {
    Payload payload;
    ASSERT_TRUE(ReadInstallerPayload(payload));
    ASSERT_EQ(payload.records.size(), 2u);
    const std::wstring target = DefaultTargetFolder();
    const std::wstring first = target + AnsiToWide(payload.records[0].fileName);
    UniqueFile lock(::CreateFileW(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    ASSERT_TRUE(lock);

    test::TestProcess installer;
    ASSERT_TRUE(installer.Start(InstallerPath()));
    const HWND question = test::WaitForCopyQuestion(installer.Pid(), kInstallTimeout);
    ASSERT_TRUE(question);
    EXPECT_EQ(test::WindowText(question), L"错误提示");
    ASSERT_TRUE(test::PressDialogButton(question, IDABORT));
    DWORD code = 1;
    ASSERT_TRUE(installer.WaitExit(kInstallTimeout, &code));
    EXPECT_EQ(code, 0u);

    lock.reset();
    EXPECT_EQ(test::ReadAll(first), std::vector<unsigned char>());
    EXPECT_FALSE(FileExists(target + AnsiToWide(payload.records[1].fileName)));
}

}  // namespace
}  // namespace vexa
