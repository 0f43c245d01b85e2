// Registration failures: a library that cannot register is reported with
// the system's text for its status, or the status number when the system
// has no text; installation does not depend on it.
#include "framework/Text.h"
#include "setup/Registration.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {


std::wstring Reported(HRESULT status) {
    MessageBoxAnswerer answerer(IDOK);
    reportStatus(nullptr, status);
    const auto texts = answerer.Texts();
    return texts.empty() ? std::wstring() : texts.front();
}

TEST(Registration, LibraryWithoutTheExportReportsTheMissingProcedure) {
    // A program file loads as a library but exports nothing to register.
    const std::wstring folder = FreshTestFolder(L"RegistrationNoExport");
    ASSERT_TRUE(::CopyFileW(BuildPath(L"tests\\fixtures\\autorun_probe.exe").c_str(), (folder + L"plain.dll").c_str(),
                            FALSE));
    const HRESULT status = registerServer(folder + L"plain.dll", false);
    EXPECT_EQ(status, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    const std::wstring system = SystemText(status);
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(Reported(status), system);
}

TEST(Registration, MissingLibraryReportsTheLoadError) {
    const std::wstring folder = FreshTestFolder(L"RegistrationMissing");
    const HRESULT status = registerServer(folder + L"absent.ocx", true);
    EXPECT_TRUE(FAILED(status));
    EXPECT_EQ(HRESULT_FACILITY(status), FACILITY_WIN32);
}

TEST(Registration, StatusWithoutSystemTextIsShownAsItsNumber) {
    const HRESULT status = static_cast<HRESULT>(0x8004DEADu);
    ASSERT_TRUE(SystemText(status).empty()) << "the system knows this status";
    EXPECT_EQ(Reported(status), L"57005 ");  // the low word, as "%hu "
}

}  // namespace
}  // namespace vexa::test
