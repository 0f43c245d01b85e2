// The test-only Flash stand-in: hosted like the real control, it logs each
// LoadMovie (dispatch id 142: layer, URL) to the file VEXA_FLASH_LOG names
// and answers with the ready-state change (-609) a loaded movie raises.
#include "tests/player_control/ControlHost.h"

#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

namespace vexa::control_test {
namespace {

const CLSID kFlashClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DISPID kLoadMovie = 142;
constexpr DISPID kReadyStateChange = -609;
constexpr DISPID kWindowMode = 133;
constexpr wchar_t kLogVariable[] = L"VEXA_FLASH_LOG";

std::vector<Var> MovieArgs(long layer, const wchar_t* url) {
    std::vector<Var> args;
    args.emplace_back(layer);
    args.emplace_back(url);
    return args;
}

class FlashStandInTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.ok()) << "the built stand-in did not register";
        m_ole.Start();
        ASSERT_TRUE(m_host.Create(RECT{60, 60, 60 + 400, 60 + 300}));
    }
    void TearDown() override {
        m_host.Destroy();
        ::SetEnvironmentVariableW(kLogVariable, nullptr);
    }

    CRegisteredServer m_server{L"vexaflash-standin.ocx"};
    OleInit m_ole;
    CHostWindow m_host;
};

TEST_F(FlashStandInTest, LogsLoadMovieAndRaisesTheReadyState) {
    const std::wstring log = test::FreshTestFolder(L"flash_log") + L"flash.log";
    ASSERT_TRUE(::SetEnvironmentVariableW(kLogVariable, log.c_str()));
    CHostedControl control;
    ASSERT_EQ(control.Create(kFlashClass, m_host.GetHwnd(), RECT{8, 8, 392, 292}), S_OK);
    EXPECT_TRUE(::IsEqualIID(control.EventsIid(), kFlashEvents));
    ASSERT_TRUE(control.View());
    EXPECT_TRUE(::IsChild(m_host.GetHwnd(), control.View()));

    // The host's initial settings are taken.
    std::vector<Var> mode;
    mode.emplace_back(L"Window");
    EXPECT_EQ(Call(control.Dispatch(), kWindowMode, std::move(mode), nullptr, DISPATCH_PROPERTYPUT), S_OK);

    ASSERT_EQ(control.Call(kLoadMovie, MovieArgs(0, L"C:\\VEXA\\VEXALive.swf")), S_OK);
    ASSERT_EQ(control.Call(kLoadMovie, MovieArgs(0, L"C:\\VEXA\\VEXAOlympicsLive_NorvelLogo.swf")), S_OK);
    EXPECT_EQ(control.Call(kLoadMovie, MovieArgs(0, L"")), S_OK);
    std::vector<Var> layerOnly;
    layerOnly.emplace_back(1);
    EXPECT_EQ(control.Call(kLoadMovie, std::move(layerOnly)), DISP_E_BADPARAMCOUNT);

    ASSERT_TRUE(test::PumpUntil([&] { return control.Sink().received.size() >= 3; }, 10000));
    for (const CEventSink::Event& event : control.Sink().received) {
        EXPECT_EQ(event.id, kReadyStateChange);
        EXPECT_EQ(event.number, 4);
    }
    const std::vector<std::wstring> expected = {
        L"LoadMovie 0 C:\\VEXA\\VEXALive.swf",
        L"LoadMovie 0 C:\\VEXA\\VEXAOlympicsLive_NorvelLogo.swf",
        L"LoadMovie 0 ",
    };
    EXPECT_EQ(ReadLines(log), expected);

    LPOLESTR name = const_cast<LPOLESTR>(L"LoadMovie");
    DISPID id = 0;
    EXPECT_EQ(control.Dispatch()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, kLoadMovie);
}

}  // namespace
}  // namespace vexa::control_test
