// "VEXAPlayerOcxReg.exe" run from a folder of its own, as the player runs it:
// beside the control it registers it and exits with 0, so that the player's
// check (creating the class as an in-process server or handler) succeeds;
// the always-failing build the player's tests use exits with 1 and leaves
// the class unregistered, and so does the real one without the control
// (with 2).
#include "tests/player_control/ControlHost.h"

#include "tests/support/Processes.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace vexa::control_test {
namespace {

const CLSID kPlayerClass = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
constexpr wchar_t kPlayerClassText[] = L"{C728DAB8-FDF5-4CD7-89DD-879D25794C77}";
constexpr wchar_t kProgramName[] = L"VEXAPlayerOcxReg.exe";
constexpr wchar_t kControlName[] = L"VEXAPlayer.ocx";
constexpr DWORD kRunTimeout = 60000;

// The player's check: the class created as an in-process server or handler
// (context 3) in an apartment of its own, and released at once.
bool ControlIsRegistered() {
    if (FAILED(::CoInitialize(nullptr))) return false;
    IUnknown* object = nullptr;
    const HRESULT hr = ::CoCreateInstance(kPlayerClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                          IID_IUnknown, reinterpret_cast<void**>(&object));
    if (object) object->Release();
    ::CoUninitialize();
    return SUCCEEDED(hr);
}

// Takes away the control's registration, whoever left it.
void RemoveRegistration() {
    CRegisteredServer server(kControlName);
    server.Unregister();
}

struct RegistrarCase {
    const char* label;
    const wchar_t* builtProgram;  // copied in as VEXAPlayerOcxReg.exe
    bool withControl;
    DWORD exitCode;
    bool registers;
};

const RegistrarCase kCases[] = {
    {"RegistersTheControlBesideIt", L"VEXAPlayerOcxReg.exe", true, 0, true},
    {"FailingBuildRegistersNothing", L"VEXAPlayerOcxReg-fails.exe", true, 1, false},
    {"WithoutTheControl", L"VEXAPlayerOcxReg.exe", false, 2, false},
};

class ControlRegistrarTest : public testing::TestWithParam<RegistrarCase> {
protected:
    void SetUp() override {
        RemoveRegistration();
        ASSERT_FALSE(ClassKeyExists(kPlayerClassText));
    }
    void TearDown() override { RemoveRegistration(); }
};

TEST_P(ControlRegistrarTest, ExitCodeAndRegistration) {
    const RegistrarCase& c = GetParam();
    const std::wstring folder = test::FreshTestFolder(std::wstring(L"ocxreg_") + (c.withControl ? L"with" : L"without") +
                                                      L"_" + c.builtProgram);
    const std::wstring program = folder + kProgramName;
    ASSERT_TRUE(::CopyFileW(test::BuildPath(std::wstring(L"components\\") + c.builtProgram).c_str(), program.c_str(),
                            FALSE));
    const std::wstring control = folder + kControlName;
    if (c.withControl) {
        ASSERT_TRUE(::CopyFileW(test::BuildPath(std::wstring(L"components\\") + kControlName).c_str(),
                                control.c_str(), FALSE));
    }
    ASSERT_FALSE(ControlIsRegistered());

    test::TestProcess registrar;
    ASSERT_TRUE(registrar.Start(program));
    DWORD exitCode = ~0u;
    ASSERT_TRUE(registrar.WaitExit(kRunTimeout, &exitCode));
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(ControlIsRegistered(), c.registers);
    if (c.registers) {
        const std::wstring server = RegisteredServerPath(kPlayerClassText);
        EXPECT_EQ(::CompareStringOrdinal(server.c_str(), -1, control.c_str(), -1, TRUE), CSTR_EQUAL)
            << testing::PrintToString(server);
    } else {
        EXPECT_FALSE(ClassKeyExists(kPlayerClassText));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ControlRegistrarTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RegistrarCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vexa::control_test
