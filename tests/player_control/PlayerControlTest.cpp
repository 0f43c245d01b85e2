// The player control "VEXAPlayer.ocx" hosted in a small container: in-place
// activation in its own child window, the login events, every member by
// dispatch id (play, stop, video size, buffering, channel state and number,
// full screen), its call log, the test card it draws, and a screenshot of it.
#include "tests/player_control/ControlHost.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/MjpegFeed.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <olectl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vexa::control_test {
namespace {

using test::PumpUntil;

const CLSID kPlayerClass = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
const IID kPlayerEvents = {0x6772CEB8, 0x0F07, 0x41A8, {0xA9, 0xF9, 0x0C, 0xEA, 0x71, 0xF9, 0x4C, 0x1F}};
constexpr wchar_t kViewClass[] = L"VEXAPlayerControlView";
constexpr wchar_t kFullScreenClass[] = L"VEXAPlayerControlFullScreen";
constexpr wchar_t kLogVariable[] = L"VEXA_PLAYER_LOG";
constexpr wchar_t kServerVariable[] = L"VEXA_LIVE_SERVER";

// The members the player uses.
constexpr DISPID kBufferProgress = 7;
constexpr DISPID kPlay = 12;
constexpr DISPID kStop = 13;
constexpr DISPID kSetVolume = 14;
constexpr DISPID kSetMute = 15;
constexpr DISPID kVideoHeight = 17;
constexpr DISPID kVideoWidth = 18;
constexpr DISPID kSetFullScreen = 19;
constexpr DISPID kIsFullScreen = 20;
constexpr DISPID kChannelState = 25;
constexpr DISPID kChannelNumber = 26;
constexpr DISPID kResetStream = 27;

constexpr DWORD kEventTimeout = 10000;
// The control inside the host window, and the host on the screen.
const RECT kControlRect{8, 8, 8 + 512, 8 + 384};
const RECT kHostRect{40, 40, 40 + 528, 40 + 400};

// Bar colours of the test card, left to right.
const COLORREF kBars[] = {RGB(191, 191, 191), RGB(191, 191, 0), RGB(0, 191, 191), RGB(0, 191, 0),
                          RGB(191, 0, 191),   RGB(191, 0, 0),   RGB(0, 0, 191)};
const COLORREF kIdle = RGB(8, 8, 10);

// The client area of a window as it paints itself through WM_PRINTCLIENT.
class Snapshot {
public:
    explicit Snapshot(HWND hwnd) {
        ::GetClientRect(hwnd, &m_rect);
        WindowDC screen(nullptr);
        m_dc.reset(::CreateCompatibleDC(screen.get()));
        m_bitmap.reset(::CreateCompatibleBitmap(screen.get(), m_rect.right, m_rect.bottom));
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()), PRF_CLIENT);
    }
    ~Snapshot() { ::SelectObject(m_dc.get(), m_old); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    COLORREF At(int x, int y) const { return ::GetPixel(m_dc.get(), x, y); }
    const RECT& Rect() const { return m_rect; }

private:
    RECT m_rect{};
    UniqueMemDC m_dc;
    UniqueBitmap m_bitmap;
    HGDIOBJ m_old = nullptr;
};

// Every fourth pixel of every fourth row of a window as it paints itself.
std::vector<COLORREF> SampledPixels(HWND hwnd) {
    const Snapshot snapshot(hwnd);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < snapshot.Rect().bottom; y += 4)
        for (int x = 0; x < snapshot.Rect().right; x += 4) pixels.push_back(snapshot.At(x, y));
    return pixels;
}

// Counts the WM_PAINT messages of a window it subclasses.
LRESULT CALLBACK CountPaints(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR counter) {
    if (msg == WM_PAINT) ++*reinterpret_cast<int*>(counter);
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

class PlayerControlTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.ok()) << "the built control did not register";
        m_ole.Start();
        ::SetEnvironmentVariableW(kLogVariable, nullptr);
        // No live server answers: the control plays its test card.
        PointLiveServerAt("127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()));
        ASSERT_TRUE(m_host.Create(kHostRect));
    }
    void TearDown() override {
        m_control.reset();
        m_host.Destroy();
        ::SetEnvironmentVariableW(kLogVariable, nullptr);
        ::SetEnvironmentVariableW(kServerVariable, nullptr);
    }
    static void PointLiveServerAt(const std::string& address) {
        ::SetEnvironmentVariableW(kServerVariable, std::wstring(address.begin(), address.end()).c_str());
    }

    // Creates, hosts and (unless told otherwise) activates a control.
    CHostedControl& Host(bool activate = true) {
        m_control = std::make_unique<CHostedControl>();
        const HRESULT hr = m_control->Create(kPlayerClass, m_host.GetHwnd(), kControlRect, activate);
        EXPECT_EQ(hr, S_OK) << Hex(hr);
        return *m_control;
    }

    long Get(DISPID id, WORD flags = DISPATCH_METHOD) {
        Var result;
        const HRESULT hr = Call(m_control->Dispatch(), id, {}, &result, flags);
        EXPECT_EQ(hr, S_OK) << "member " << id << ": " << Hex(hr);
        return result.Long();
    }
    long Progress() { return Get(kBufferProgress, DISPATCH_PROPERTYGET); }
    bool Play(const wchar_t* playId) {
        Var result;
        const HRESULT hr = m_control->Call(kPlay, Args(Var(playId)), &result);
        EXPECT_EQ(hr, S_OK) << Hex(hr);
        EXPECT_EQ(result.v.vt, VT_BOOL);
        return result.v.vt == VT_BOOL && result.v.boolVal == VARIANT_TRUE;
    }
    std::wstring State(const wchar_t* playId) {
        Var result;
        EXPECT_EQ(m_control->Call(kChannelState, Args(Var(playId)), &result), S_OK);
        EXPECT_EQ(result.v.vt, VT_BSTR);
        return result.Text();
    }
    long Number(const wchar_t* playId) {
        Var result;
        EXPECT_EQ(m_control->Call(kChannelNumber, Args(Var(playId)), &result), S_OK);
        EXPECT_EQ(result.v.vt, VT_I4);
        return result.Long();
    }
    // Pumps until buffering is done, checking on the way that the progress
    // only climbs and stays within 0..100.
    bool WaitBuffered() {
        long last = 0;
        return PumpUntil(
            [&] {
                const long now = Progress();
                EXPECT_GE(now, last);
                EXPECT_LE(now, 100);
                last = now;
                return now == 100;
            },
            kEventTimeout);
    }
    bool WaitForEvent(const wchar_t* text) {
        return PumpUntil([&] { return m_control->Sink().Find(text) >= 0; }, kEventTimeout);
    }
    int CountEvents(const wchar_t* text) const {
        const auto& received = m_control->Sink().received;
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [&](const CEventSink::Event& e) { return e.text == text; }));
    }
    static std::vector<Var> Args(Var a) {
        std::vector<Var> args;
        args.push_back(std::move(a));
        return args;
    }

    CRegisteredServer m_server{L"VEXAPlayer.ocx"};
    OleInit m_ole;
    CHostWindow m_host;
    std::unique_ptr<CHostedControl> m_control;
};

// --- embedding ---------------------------------------------------------------------

TEST_F(PlayerControlTest, ActivatesInItsOwnChildWindowAndLogsIn) {
    const ULONGLONG created = ::GetTickCount64();
    CHostedControl& control = Host();
    const HWND view = control.View();
    ASSERT_TRUE(view);
    EXPECT_TRUE(::IsChild(m_host.GetHwnd(), view));
    EXPECT_TRUE(::IsWindowVisible(view));
    wchar_t className[64] = {};
    ::GetClassNameW(view, className, 64);
    EXPECT_STREQ(className, kViewClass);
    // Double clicks on the video reach the host's message loop.
    EXPECT_TRUE(::GetClassLongPtrW(view, GCL_STYLE) & CS_DBLCLKS);
    RECT placed{};
    ::GetWindowRect(view, &placed);
    ::MapWindowPoints(nullptr, m_host.GetHwnd(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(::EqualRect(&placed, &kControlRect));
    EXPECT_EQ(control.Site().inPlaceActivations, 1);

    // "Login..." first; with no live server the test card's list, about a
    // second later "Name List OK!".
    ASSERT_TRUE(WaitForEvent(L"Name List OK!"));
    const ULONGLONG nameList = ::GetTickCount64();
    const auto& received = control.Sink().received;
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0].id, 1);
    EXPECT_EQ(received[0].text, L"Login...");
    EXPECT_EQ(received[1].text, L"No Channel List! Test Card");
    EXPECT_EQ(received[2].id, 1);
    EXPECT_EQ(received[2].text, L"Name List OK!");
    EXPECT_GE(nameList - created, 1000u);

    // Moving and clipping follow the container.
    const RECT moved{20, 30, 20 + 300, 30 + 200};
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control.Object()->QueryInterface(IID_IOleInPlaceObject, inPlace.put_void()), S_OK);
    ASSERT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
    ::GetWindowRect(view, &placed);
    ::MapWindowPoints(nullptr, m_host.GetHwnd(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(::EqualRect(&placed, &moved));

    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(::IsWindow(view));
    EXPECT_EQ(control.Site().inPlaceDeactivations, 1);
    HWND none = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&none), E_FAIL);
    // Activation again makes a new window.
    ASSERT_EQ(control.Activate(), S_OK);
    EXPECT_TRUE(::IsWindow(control.View()));
    EXPECT_EQ(control.Site().inPlaceActivations, 2);
}

// A handler that runs a modal loop (as a message box does) still receives
// the events that fall due meanwhile.
TEST_F(PlayerControlTest, EventsKeepComingWhileAHandlerRunsAModalLoop) {
    CHostedControl& control = Host(false);
    bool nestedArrived = false;
    control.Sink().onEvent = [&](const CEventSink::Event& event) {
        if (event.text != L"Login...") return;
        nestedArrived = PumpUntil([&] { return control.Sink().Find(L"Name List OK!") >= 0; }, kEventTimeout);
    };
    ASSERT_TRUE(WaitForEvent(L"Name List OK!"));
    EXPECT_TRUE(nestedArrived);
    control.Sink().onEvent = nullptr;
}

// While the host has frozen events they are logged as such and not sent.
TEST_F(PlayerControlTest, FrozenEventsAreNotSent) {
    const std::wstring log = test::FreshTestFolder(L"player_frozen") + L"player.log";
    ASSERT_TRUE(::SetEnvironmentVariableW(kLogVariable, log.c_str()));
    CHostedControl& control = Host(false);
    ComPtr<IOleControl> oleControl;
    ASSERT_EQ(control.Object()->QueryInterface(IID_IOleControl, oleControl.put_void()), S_OK);
    CONTROLINFO info{};
    info.cb = sizeof(info);
    ASSERT_EQ(oleControl->GetControlInfo(&info), S_OK);
    EXPECT_EQ(info.cAccel, 0);

    ASSERT_EQ(oleControl->FreezeEvents(TRUE), S_OK);
    ASSERT_TRUE(Play(L"cctv1"));
    const auto logged = [&](const wchar_t* line) {
        const std::vector<std::wstring> lines = ReadLines(log);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    ASSERT_TRUE(PumpUntil([&] { return logged(L"event 1 \"Play!\" frozen"); }, kEventTimeout));
    EXPECT_EQ(CountEvents(L"Play!"), 0);

    ASSERT_EQ(oleControl->FreezeEvents(FALSE), S_OK);
    ASSERT_TRUE(Play(L"cctv2"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    EXPECT_TRUE(logged(L"event 1 \"Play!\""));
}

TEST_F(PlayerControlTest, UiActivationTellsTheSiteAndTakesTheFocus) {
    CHostedControl& control = Host();
    ASSERT_EQ(control.Activate(OLEIVERB_UIACTIVATE), S_OK);
    EXPECT_EQ(control.Site().uiActivations, 1);
    EXPECT_EQ(::GetFocus(), control.View());
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control.Object()->QueryInterface(IID_IOleInPlaceObject, inPlace.put_void()), S_OK);
    ASSERT_EQ(inPlace->UIDeactivate(), S_OK);
    EXPECT_EQ(control.Site().uiDeactivations, 1);
    // Hiding keeps it active, only out of sight.
    ASSERT_EQ(control.Activate(OLEIVERB_HIDE), S_OK);
    EXPECT_TRUE(::IsWindow(control.View()));
    EXPECT_FALSE(::IsWindowVisible(control.View()));
    ASSERT_EQ(control.Activate(OLEIVERB_SHOW), S_OK);
    EXPECT_TRUE(::IsWindowVisible(control.View()));
}

TEST_F(PlayerControlTest, DescribesItselfAsAControlWithOneEventInterface) {
    CHostedControl& control = Host(false);
    IOleObject* object = control.Object();
    DWORD status = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    const DWORD wanted =
        OLEMISC_SETCLIENTSITEFIRST | OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;
    EXPECT_EQ(status & wanted, wanted);
    // A container may read the same from the registry before creating it.
    DWORD registered = 0;
    ASSERT_EQ(::OleRegGetMiscStatus(kPlayerClass, DVASPECT_CONTENT, &registered), S_OK);
    EXPECT_EQ(registered, status);
    CLSID clsid{};
    ASSERT_EQ(object->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(::IsEqualCLSID(clsid, kPlayerClass));
    EXPECT_TRUE(::IsEqualIID(control.EventsIid(), kPlayerEvents));

    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, container.put_void()), S_OK);
    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, other.put()), CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    ComPtr<IConnectionPoint> first;
    ULONG fetched = 0;
    ASSERT_EQ(points->Next(1, first.put(), &fetched), S_OK);
    IID iid{};
    ASSERT_EQ(first->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(::IsEqualIID(iid, kPlayerEvents));
    ComPtr<IConnectionPoint> second;
    EXPECT_EQ(points->Next(1, second.put(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // A sink must take IDispatch calls; a cookie must be one it gave.
    ComPtr<IUnknown> notASink;
    ASSERT_EQ(::CreateOleAdviseHolder(reinterpret_cast<IOleAdviseHolder**>(notASink.put())), S_OK);
    DWORD cookie = 99;
    EXPECT_EQ(first->Advise(notASink.get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(first->Unadvise(12345), CONNECT_E_NOCONNECTION);

    // Drawn through IViewObject while idle: the dark idle picture.
    ComPtr<IViewObject2> view;
    ASSERT_EQ(object->QueryInterface(IID_IViewObject2, view.put_void()), S_OK);
    WindowDC screen(nullptr);
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 64, 48));
    SelectGuard select(dc.get(), bitmap.get());
    const RECTL bounds{0, 0, 64, 48};
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.get(), &bounds, nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(::GetPixel(dc.get(), 2, 2), kIdle);
}

// --- members -----------------------------------------------------------------------

struct PlayCase {
    const char* label;
    const wchar_t* playId;
    bool started;
    bool refusedByRegion;  // raises a message containing "Area"
};

const PlayCase kPlayCases[] = {
    {"Empty", L"", false, false},
    {"Plain", L"cctv1", true, false},
    {"WithSize", L"CCTV5@640x480", true, false},
    {"OffAir", L"offair-news", false, false},
    {"OffAirInCapitals", L"News-OFFAIR", false, false},
    {"RegionLocked", L"area-sport", false, true},
};

class PlayResultTest : public PlayerControlTest, public testing::WithParamInterface<PlayCase> {};

// Each play is followed by one of a channel that starts: events go out in
// the order raised, so whatever the first play raised has arrived by the
// time the second one's "Play!" does. (With no live server, the marks of
// the test card's list decide once it has come.)
TEST_P(PlayResultTest, StartsOnlyPlayableChannels) {
    const PlayCase& c = GetParam();
    Host();
    ASSERT_TRUE(WaitForEvent(L"Name List OK!"));
    EXPECT_EQ(Play(c.playId), c.started);
    // Another play drops what the last one had still to say.
    if (c.started) {
        ASSERT_TRUE(WaitForEvent(L"Play!"));
    }
    ASSERT_TRUE(Play(L"follower"));
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(L"Play!") == (c.started ? 2 : 1); }, kEventTimeout));
    const int area = m_control->Sink().Find(L"Area");
    EXPECT_EQ(area >= 0, c.refusedByRegion);
    if (area >= 0) {
        EXPECT_EQ(m_control->Sink().received[area].id, 1);
        EXPECT_LT(area, m_control->Sink().Find(L"Play!"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, PlayResultTest, testing::ValuesIn(kPlayCases),
                         [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.label); });

struct SizeCase {
    const char* label;
    const wchar_t* playId;
    long width;
    long height;
};

const SizeCase kSizeCases[] = {
    {"Default", L"cctv1", 320, 240},
    {"Suffix", L"movie@640x480", 640, 480},
    {"SuffixInCapitals", L"hd@1280X720", 1280, 720},
    {"SuffixTooSmall", L"tiny@8x8", 320, 240},
    {"SuffixTooLarge", L"huge@5000x5000", 320, 240},
    {"NotAtTheEnd", L"x@640x480y", 320, 240},
    {"NeverKnown", L"feed-nosize", 0, 0},
};

class VideoSizeTest : public PlayerControlTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(VideoSizeTest, IsZeroUntilBufferedThenTheIdsSize) {
    const SizeCase& c = GetParam();
    Host();
    EXPECT_EQ(Get(kVideoHeight), 0);
    EXPECT_EQ(Get(kVideoWidth), 0);
    EXPECT_EQ(Progress(), 0);
    ASSERT_TRUE(Play(c.playId));
    // The size becomes known when buffering ends: while the progress read
    // after them is short of 100, both must still be 0.
    const long height = Get(kVideoHeight);
    const long width = Get(kVideoWidth);
    if (Progress() < 100) {
        EXPECT_EQ(height, 0);
        EXPECT_EQ(width, 0);
    }
    ASSERT_TRUE(WaitBuffered());
    EXPECT_EQ(Get(kVideoHeight), c.height);
    EXPECT_EQ(Get(kVideoWidth), c.width);

    Var result;
    ASSERT_EQ(m_control->Call(kVideoWidth, {}, &result), S_OK);
    EXPECT_EQ(result.v.vt, VT_I2);
    ASSERT_EQ(m_control->Call(kBufferProgress, {}, &result), S_OK);
    EXPECT_EQ(result.v.vt, VT_I2);

    // Stopped, nothing is known or buffered any more.
    ASSERT_EQ(m_control->Call(kStop), S_OK);
    EXPECT_EQ(Get(kVideoHeight), 0);
    EXPECT_EQ(Get(kVideoWidth), 0);
    EXPECT_EQ(Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ids, VideoSizeTest, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.label); });

TEST_F(PlayerControlTest, ChannelStateIsEmptyOnlyForChannelsOffTheAir) {
    Host(false);
    EXPECT_EQ(State(L""), L"");
    EXPECT_EQ(State(L"offair1"), L"");
    EXPECT_EQ(State(L"Sport-OffAir"), L"");
    EXPECT_NE(State(L"cctv1"), L"");
    EXPECT_NE(State(L"area-sport"), L"");
    EXPECT_NE(State(L"movie@640x480"), L"");

    EXPECT_EQ(Number(L""), 0);
    EXPECT_EQ(Number(L"offair1"), 0);
    const long cctv1 = Number(L"cctv1");
    EXPECT_GE(cctv1, 1000);
    EXPECT_LE(cctv1, 9999);
    EXPECT_EQ(Number(L"cctv1"), cctv1);
    EXPECT_EQ(Number(L"CCTV1"), cctv1);
    EXPECT_NE(Number(L"cctv2"), cctv1);
}

TEST_F(PlayerControlTest, OtherMembersAnswer) {
    Host();
    Var result;
    ASSERT_EQ(m_control->Call(kResetStream, {}, &result), S_OK);
    EXPECT_EQ(result.v.vt, VT_BOOL);
    EXPECT_EQ(result.v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(m_control->Call(kSetVolume, Args(Var(75))), S_OK);
    EXPECT_EQ(m_control->Call(kSetMute, Args(Var(1))), S_OK);
    EXPECT_EQ(m_control->Call(kSetMute, Args(Var(0))), S_OK);

    // Names for callers that bind by name.
    const std::pair<const wchar_t*, DISPID> names[] = {
        {L"Play", kPlay},           {L"stop", kStop},
        {L"SetVolume", kSetVolume}, {L"SetMute", kSetMute},
        {L"VideoHeight", kVideoHeight}, {L"VideoWidth", kVideoWidth},
        {L"SetFullScreen", kSetFullScreen}, {L"IsFullScreen", kIsFullScreen},
        {L"ChannelState", kChannelState},   {L"ChannelNumber", kChannelNumber},
        {L"ResetStream", kResetStream},     {L"BUFFERPROGRESS", kBufferProgress},
    };
    for (const auto& [name, id] : names) {
        LPOLESTR text = const_cast<LPOLESTR>(name);
        DISPID found = 0;
        EXPECT_EQ(m_control->Dispatch()->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &found), S_OK);
        EXPECT_EQ(found, id) << testing::PrintToString(std::wstring(name));
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Rewind");
    DISPID found = 0;
    EXPECT_EQ(m_control->Dispatch()->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &found),
              DISP_E_UNKNOWNNAME);
    EXPECT_EQ(found, DISPID_UNKNOWN);
}

TEST_F(PlayerControlTest, RefusesMalformedCalls) {
    Host(false);
    IDispatch* dispatch = m_control->Dispatch();
    EXPECT_EQ(Call(dispatch, kPlay), DISP_E_BADPARAMCOUNT);
    std::vector<Var> two;
    two.emplace_back(L"a");
    two.emplace_back(L"b");
    EXPECT_EQ(Call(dispatch, kChannelState, std::move(two)), DISP_E_BADPARAMCOUNT);
    UINT argErr = 99;
    EXPECT_EQ(Call(dispatch, kSetVolume, Args(Var(L"loud")), nullptr, DISPATCH_METHOD, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(Call(dispatch, 99), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(dispatch, kBufferProgress, Args(Var(5)), nullptr, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
    DISPPARAMS none{};
    EXPECT_EQ(dispatch->Invoke(kStop, IID_IUnknown, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                               nullptr),
              DISP_E_UNKNOWNINTERFACE);

    // A VARIANT passed by reference, as generated wrappers pass one.
    Var playId(L"cctv1");
    VARIANT byReference;
    ::VariantInit(&byReference);
    byReference.vt = VT_VARIANT | VT_BYREF;
    byReference.pvarVal = &playId.v;
    DISPPARAMS params{&byReference, nullptr, 1, 0};
    Var result;
    ASSERT_EQ(dispatch->Invoke(kPlay, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result.v, nullptr,
                               nullptr),
              S_OK);
    EXPECT_EQ(result.v.vt, VT_BOOL);
    EXPECT_EQ(result.v.boolVal, VARIANT_TRUE);
}

// --- full screen -------------------------------------------------------------------

std::vector<HWND> FullScreenWindows() {
    test::WindowQuery query;
    query.pid = ::GetCurrentProcessId();
    query.className = kFullScreenClass;
    query.visibleOnly = true;
    return test::FindTopWindows(query);
}

TEST_F(PlayerControlTest, FullScreenIsAPopUpCoveringTheMonitor) {
    Host();
    EXPECT_EQ(Get(kIsFullScreen), 0);
    ASSERT_TRUE(FullScreenWindows().empty());

    ASSERT_EQ(m_control->Call(kSetFullScreen, Args(Var(1))), S_OK);
    std::vector<HWND> windows = FullScreenWindows();
    ASSERT_EQ(windows.size(), 1u);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(m_host.GetHwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT covered{};
    ::GetWindowRect(windows[0], &covered);
    EXPECT_TRUE(::EqualRect(&covered, &monitor.rcMonitor));
    EXPECT_EQ(::GetWindow(windows[0], GW_OWNER), m_host.GetHwnd());
    Var result;
    ASSERT_EQ(m_control->Call(kIsFullScreen, {}, &result), S_OK);
    EXPECT_EQ(result.v.vt, VT_BOOL);
    EXPECT_EQ(result.v.boolVal, VARIANT_TRUE);
    // Asking again changes nothing.
    ASSERT_EQ(m_control->Call(kSetFullScreen, Args(Var(1))), S_OK);
    EXPECT_EQ(FullScreenWindows(), windows);
    // Keys pressed in it reach the host, which handles Esc.
    ::PostMessageW(windows[0], WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(PumpUntil([&] { return !m_host.keysDown.empty(); }, kEventTimeout));
    EXPECT_EQ(m_host.keysDown, std::vector<WPARAM>{VK_ESCAPE});
    EXPECT_TRUE(::IsWindow(windows[0]));

    ASSERT_EQ(m_control->Call(kSetFullScreen, Args(Var(0))), S_OK);
    EXPECT_TRUE(FullScreenWindows().empty());
    EXPECT_FALSE(::IsWindow(windows[0]));
    EXPECT_EQ(Get(kIsFullScreen), 0);

    // A full-screen window closed from outside is no longer reported.
    ASSERT_EQ(m_control->Call(kSetFullScreen, Args(Var(1))), S_OK);
    windows = FullScreenWindows();
    ASSERT_EQ(windows.size(), 1u);
    ::DestroyWindow(windows[0]);
    EXPECT_EQ(Get(kIsFullScreen), 0);
}

// --- the picture -------------------------------------------------------------------

TEST_F(PlayerControlTest, DrawsColourBarsWhilePlayingAndDarknessWhenIdle) {
    CHostedControl& control = Host();
    const HWND view = control.View();
    ASSERT_TRUE(view);
    const int width = kControlRect.right - kControlRect.left;
    const int height = kControlRect.bottom - kControlRect.top;
    // Near the lower edge of the bars, below the sweep in their middle.
    const int barsY = height * 62 / 100 - 6;
    {
        Snapshot idle(view);
        EXPECT_EQ(idle.At(width / 14, barsY), kIdle);
    }
    ASSERT_TRUE(Play(L"cctv1"));
    ASSERT_TRUE(WaitBuffered());
    {
        Snapshot playing(view);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(playing.At(width * (2 * i + 1) / 14, barsY), kBars[i]) << "bar " << i;
    }
    // The window repaints itself frame after frame, and the picture moves.
    int paints = 0;
    ASSERT_TRUE(::SetWindowSubclass(view, CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints)));
    const std::vector<COLORREF> before = SampledPixels(view);
    EXPECT_TRUE(PumpUntil([&] { return paints >= 5 && SampledPixels(view) != before; }, kEventTimeout));
    ::RemoveWindowSubclass(view, CountPaints, 1);

    ASSERT_EQ(m_control->Call(kStop), S_OK);
    Snapshot stopped(view);
    EXPECT_EQ(stopped.At(width / 14, barsY), kIdle);
}

TEST_F(PlayerControlTest, ScreenshotOfTheTestCard) {
    CHostedControl& control = Host();
    ::RedrawWindow(control.View(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(test::CaptureWindow(control.View(), test::BuildPath(L"screenshot-testcard-idle.png")));
    ASSERT_TRUE(Play(L"CCTV-1@640x480"));
    ASSERT_EQ(m_control->Call(kSetVolume, Args(Var(80))), S_OK);
    // Halfway through buffering (when the machine is quick enough to catch it).
    PumpUntil([&] { return Progress() >= 50; }, kEventTimeout);
    ::RedrawWindow(control.View(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(test::CaptureWindow(control.View(), test::BuildPath(L"screenshot-testcard-buffering.png")));
    ASSERT_TRUE(WaitBuffered());
    // Some frames into the picture, so the sweep has moved on.
    const ULONGLONG shown = ::GetTickCount64();
    EXPECT_TRUE(PumpUntil([&] { return ::GetTickCount64() - shown >= 400; }, kEventTimeout));
    ::RedrawWindow(control.View(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(test::CaptureWindow(control.View(), test::BuildPath(L"screenshot-testcard.png")));
}

// --- the call log ------------------------------------------------------------------

TEST_F(PlayerControlTest, LogsEveryCallAndEventOneLineEach) {
    const std::wstring log = test::FreshTestFolder(L"player_log") + L"player.log";
    ASSERT_TRUE(::SetEnvironmentVariableW(kLogVariable, log.c_str()));
    Host();
    ASSERT_TRUE(WaitForEvent(L"Name List OK!"));
    ASSERT_TRUE(Play(L"cctv1"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    ASSERT_EQ(m_control->Call(kSetVolume, Args(Var(50))), S_OK);
    ASSERT_EQ(m_control->Call(kSetMute, Args(Var(1))), S_OK);
    ASSERT_TRUE(WaitBuffered());
    EXPECT_EQ(Get(kVideoWidth), 320);
    EXPECT_EQ(State(L"offair1"), L"");
    EXPECT_EQ(State(L"a\"b\\c\nd"), L"Live");
    ASSERT_EQ(m_control->Call(kStop), S_OK);
    ASSERT_EQ(m_control->Call(kResetStream), S_OK);
    EXPECT_FALSE(Play(L"area-sport"));
    ASSERT_TRUE(WaitForEvent(L"Area"));
    EXPECT_EQ(Call(m_control->Dispatch(), kSetVolume, Args(Var(L"loud"))), DISP_E_TYPEMISMATCH);

    const std::vector<std::wstring> lines = ReadLines(log);
    std::vector<std::wstring> calls;
    std::vector<std::wstring> events;
    for (const std::wstring& line : lines) {
        if (line.rfind(L"call ", 0) == 0)
            calls.push_back(line);
        else if (line.rfind(L"event ", 0) == 0)
            events.push_back(line);
        else
            EXPECT_EQ(line.rfind(L"get 7 -> ", 0), 0u) << testing::PrintToString(line);
    }
    const std::vector<std::wstring> expectedCalls = {
        L"call 12 \"cctv1\" -> true",
        L"call 14 50",
        L"call 15 1",
        L"call 18 -> 320",
        L"call 25 \"offair1\" -> \"\"",
        L"call 25 \"a\\\"b\\\\c\\nd\" -> \"Live\"",
        L"call 13",
        L"call 27 -> true",
        L"call 12 \"area-sport\" -> false",
        L"call 14 ? -> error 0x80020005",
    };
    EXPECT_EQ(calls, expectedCalls);
    const std::vector<std::wstring> expectedEvents = {
        L"event 1 \"Login...\"",
        L"event 1 \"No Channel List! Test Card\"",
        L"event 1 \"Name List OK!\"",
        L"event 1 \"Play!\"",
        L"event 1 \"Area Not Allowed!\"",
    };
    EXPECT_EQ(events, expectedEvents);
    // Buffering was read on the way up and ended at 100.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"get 7 -> 100"), lines.end());
}

// --- live streams ------------------------------------------------------------------

using test::CMjpegFeed;
using test::HttpReply;

constexpr char kChannelList[] =
    "# test channels: play id, state, number\n"
    "cam\tlive\t7\r\n"
    "\n"
    "WIDE\tlive\t8\n"
    "dark\tofflINE\t9\n"
    "dim\tOffAir\t10\n"
    "abroad\tarea\t11\n";

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 24 && std::abs(GetGValue(a) - GetGValue(b)) <= 24 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 24;
}

// The control against a loopback live server that lists kChannelList.
class LivePlayerControlTest : public PlayerControlTest {
protected:
    void SetUp() override {
        PlayerControlTest::SetUp();
        ASSERT_TRUE(m_live->IsRunning());
        HttpReply list;
        list.body = kChannelList;
        list.contentType = "text/plain; charset=utf-8";
        m_live->Script("/vexalive/channels.txt", list);
        PointLiveServerAt(m_live->Address());
        m_log = test::FreshTestFolder(L"player_live_log") + L"player.log";
        ASSERT_TRUE(::SetEnvironmentVariableW(kLogVariable, m_log.c_str()));
    }
    void TearDown() override {
        // Every worker ended when it was asked to: none was terminated.
        m_control.reset();
        for (const std::wstring& line : ReadLines(m_log))
            EXPECT_EQ(line.find(L"terminated"), std::wstring::npos) << testing::PrintToString(line);
        PlayerControlTest::TearDown();
    }

    // Hosts the control and waits for its channel list.
    CHostedControl& HostLive() {
        CHostedControl& control = Host();
        EXPECT_TRUE(WaitForEvent(L"Name List OK!"));
        return control;
    }
    // Frames of one colour each (their marker moving along).
    static std::vector<std::string> Frames(int width, int height, std::vector<COLORREF> colours) {
        std::vector<std::string> jpegs;
        int marker = 0;
        for (const COLORREF colour : colours) {
            jpegs.push_back(test::MakeTestJpeg(width, height, colour, marker));
            EXPECT_FALSE(jpegs.back().empty()) << "the imaging component made no JPEG";
            marker += 8;
        }
        return jpegs;
    }
    // The colour in the middle of the control's picture.
    COLORREF Middle() const {
        const Snapshot shot(m_control->View());
        return shot.At(shot.Rect().right / 2, shot.Rect().bottom / 2);
    }
    long Side(DISPID id) { return Get(id); }

    std::unique_ptr<test::CTestHttpServer> m_live = std::make_unique<test::CTestHttpServer>();
    std::wstring m_log;
};

TEST_F(LivePlayerControlTest, TheChannelListAnswersStateAndNumber) {
    HostLive();
    const auto& received = m_control->Sink().received;
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].text, L"Login...");
    EXPECT_EQ(received[1].text, L"Name List OK!");
    EXPECT_EQ(m_live->RequestCount("/vexalive/channels.txt"), 1u);
    const struct {
        const wchar_t* id;
        const wchar_t* state;
        long number;
    } cases[] = {
        {L"cam", L"live", 7},      {L"CAM", L"live", 7},    {L"wide", L"live", 8},
        {L"dark", L"offlINE", 9},  {L"dim", L"", 0},        {L"abroad", L"area", 11},
        {L"elsewhere", L"", 0},    {L"cam@640x480", L"", 0}, {L"", L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.id)));
        EXPECT_EQ(State(c.id), c.state);
        EXPECT_EQ(Number(c.id), c.number);
    }
    // Channels off the air or not listed do not play; nothing is asked.
    EXPECT_FALSE(Play(L"dim"));
    EXPECT_FALSE(Play(L"elsewhere"));
    EXPECT_FALSE(Play(L""));
    EXPECT_EQ(m_live->Requests().size(), 1u);
}

// Frame by frame: the size is known with the first decoded frame, the
// buffer fills a fifth per frame, and the picture starts with the fifth.
TEST_F(LivePlayerControlTest, PlaysAStreamOnceItsBufferIsFull) {
    // The first five frames share a colour (only their markers move), so the
    // picture's colour tells the buffered frames from the sixth.
    const COLORREF first = RGB(200, 40, 40);
    const COLORREF sixth = RGB(40, 200, 200);
    const std::vector<COLORREF> colours = {first, first, first, first, first, sixth};
    CMjpegFeed feed(Frames(320, 240, colours));
    CMjpegFeed::Connection gated;
    gated.gated = true;
    m_live->Script("/vexalive/cam.mjpg", feed.Reply(gated));
    HostLive();
    ASSERT_TRUE(Play(L"cam"));
    ASSERT_TRUE(PumpUntil([&] { return feed.OpenStreams() == 1; }, kEventTimeout));
    EXPECT_EQ(Side(kVideoHeight), 0);
    EXPECT_EQ(Side(kVideoWidth), 0);
    EXPECT_EQ(Progress(), 0);
    for (long frame = 1; frame <= 4; ++frame) {
        feed.Release(1);
        ASSERT_TRUE(PumpUntil([&] { return Progress() == frame * 20; }, kEventTimeout)) << "frame " << frame;
        EXPECT_EQ(Side(kVideoHeight), 240);
        EXPECT_EQ(Side(kVideoWidth), 320);
    }
    EXPECT_LT(m_control->Sink().Find(L"Play!"), 0);
    feed.Release(1);
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    EXPECT_EQ(Progress(), 100);
    EXPECT_TRUE(Near(Middle(), first)) << std::hex << Middle();
    feed.Release(1);
    EXPECT_TRUE(PumpUntil([&] { return Near(Middle(), sixth); }, kEventTimeout)) << std::hex << Middle();
    EXPECT_EQ(CountEvents(L"Play!"), 1);
    EXPECT_EQ(m_live->RequestCount("/vexalive/cam.mjpg"), 1u);
    // All six were shown, none lost.
    ASSERT_EQ(m_control->Call(kStop), S_OK);
    const std::vector<std::wstring> lines = ReadLines(m_log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"frames 6 shown 6 decoded 0 lost 0 bad"), lines.end());
}

// A server that goes quiet in the middle of a stream (without closing it)
// is given up after the receive time-out, and the control connects again.
TEST_F(LivePlayerControlTest, AStreamThatGoesQuietIsConnectedAgain) {
    CMjpegFeed first(Frames(320, 240, {RGB(200, 40, 40), RGB(210, 50, 50)}));
    CMjpegFeed second(Frames(320, 240, {RGB(40, 40, 200), RGB(50, 50, 210)}));
    CMjpegFeed::Connection quiet;
    quiet.frames = 8;
    quiet.stallAfter = true;
    m_live->ScriptSequence("/vexalive/cam.mjpg", {first.Reply(quiet), second.Reply()});
    HostLive();
    ASSERT_TRUE(Play(L"cam"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    ASSERT_TRUE(PumpUntil([&] { return Progress() == 0; }, kEventTimeout));
    EXPECT_TRUE(Near(Middle(), RGB(200, 40, 40)) || Near(Middle(), RGB(210, 50, 50))) << std::hex << Middle();
    // The receive time-out is 10 s.
    ASSERT_TRUE(PumpUntil([&] { return m_control->Sink().Find(L"Reconnecting...") >= 0; }, 20000));
    ASSERT_TRUE(PumpUntil(
        [&] { return Progress() == 100 && (Near(Middle(), RGB(40, 40, 200)) || Near(Middle(), RGB(50, 50, 210))); },
        kEventTimeout))
        << std::hex << Middle();
    EXPECT_EQ(m_live->RequestCount("/vexalive/cam.mjpg"), 2u);
}

// A stream cut inside a frame: the last frame stays while the buffer runs
// dry, the control connects again, and the new frames play on.
TEST_F(LivePlayerControlTest, ACutStreamReconnectsAndPlaysOn) {
    CMjpegFeed first(Frames(320, 240, {RGB(200, 40, 40), RGB(210, 50, 50)}));
    CMjpegFeed second(Frames(320, 240, {RGB(40, 40, 200), RGB(50, 50, 210)}));
    CMjpegFeed::Connection cut;
    cut.frames = 12;
    cut.cutBytes = 700;
    CMjpegFeed::Connection held;
    held.gated = true;
    m_live->ScriptSequence("/vexalive/cam.mjpg", {first.Reply(cut), second.Reply(held)});
    HostLive();
    ASSERT_TRUE(Play(L"cam"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    ASSERT_TRUE(WaitForEvent(L"Reconnecting..."));
    // Drained: the indicator falls to 0 and the picture stays.
    ASSERT_TRUE(PumpUntil([&] { return Progress() == 0; }, kEventTimeout));
    EXPECT_TRUE(Near(Middle(), RGB(200, 40, 40)) || Near(Middle(), RGB(210, 50, 50))) << std::hex << Middle();
    EXPECT_EQ(Side(kVideoWidth), 320);
    ASSERT_TRUE(PumpUntil([&] { return second.OpenStreams() == 1; }, kEventTimeout));
    EXPECT_EQ(first.FramesSent(), 12);
    // Every whole frame of the first connection was shown, none lost.
    const std::vector<std::wstring> lines = ReadLines(m_log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"frames 12 shown 12 decoded 0 lost 0 bad"), lines.end());
    second.Release(10);
    ASSERT_TRUE(PumpUntil(
        [&] { return Progress() == 100 && (Near(Middle(), RGB(40, 40, 200)) || Near(Middle(), RGB(50, 50, 210))); },
        kEventTimeout))
        << std::hex << Middle();
    EXPECT_EQ(m_live->RequestCount("/vexalive/cam.mjpg"), 2u);
    EXPECT_EQ(CountEvents(L"Play!"), 1);
}

// Another channel while one plays: the first stream ends, the size is
// unknown again until the new stream's first frame, and "Play!" comes anew.
TEST_F(LivePlayerControlTest, SwitchingChannelsEndsTheFirstStream) {
    CMjpegFeed cam(Frames(320, 240, {RGB(200, 40, 40), RGB(210, 50, 50)}));
    CMjpegFeed wide(Frames(640, 480, {RGB(40, 40, 200), RGB(50, 50, 210)}));
    CMjpegFeed::Connection held;
    held.gated = true;
    m_live->Script("/vexalive/cam.mjpg", cam.Reply());
    m_live->Script("/vexalive/WIDE.mjpg", wide.Reply(held));
    HostLive();
    ASSERT_TRUE(Play(L"cam"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    ASSERT_TRUE(PumpUntil([&] { return Side(kVideoWidth) == 320; }, kEventTimeout));
    ASSERT_TRUE(Play(L"wide"));
    EXPECT_EQ(Side(kVideoWidth), 0);
    EXPECT_EQ(Side(kVideoHeight), 0);
    EXPECT_EQ(Progress(), 0);
    EXPECT_TRUE(PumpUntil([&] { return cam.OpenStreams() == 0 && wide.OpenStreams() == 1; }, kEventTimeout));
    wide.Release(5);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(L"Play!") == 2; }, kEventTimeout));
    EXPECT_EQ(Side(kVideoWidth), 640);
    EXPECT_EQ(Side(kVideoHeight), 480);
    EXPECT_TRUE(Near(Middle(), RGB(40, 40, 200)) || Near(Middle(), RGB(50, 50, 210))) << std::hex << Middle();
}

// Answers and streams the control cannot play end the play with a status
// message; none is asked for again.
TEST_F(LivePlayerControlTest, RefusedAndBrokenStreamsEndThePlay) {
    const std::string jpeg = test::MakeTestJpeg(64, 48, RGB(10, 120, 10), 0);
    ASSERT_FALSE(jpeg.empty());
    const auto multipart = [](const std::string& body) {
        HttpReply reply;
        reply.contentType = "multipart/x-mixed-replace;boundary=\"vexatestframe\"";
        reply.body = body;
        return reply;
    };
    HttpReply refused;
    refused.status = 451;
    refused.body = "unavailable in your region";
    HttpReply missing;
    missing.status = 404;
    HttpReply single;
    single.contentType = "image/jpeg";
    single.body = jpeg;
    const std::string text = "--vexatestframe\r\nContent-Type: text/plain\r\n\r\nhello\r\n";
    const std::string huge = "--vexatestframe\r\nContent-Type: image/jpeg\r\nContent-Length: 5000000\r\n\r\n" + jpeg;
    const std::string garbage(70 * 1024, 'x');
    const struct {
        const char* name;
        HttpReply reply;
        const wchar_t* message;
    } cases[] = {
        {"451", refused, L"Area Not Allowed!"},
        {"404", missing, L"Channel Not Found!"},
        {"no boundary", single, L"Stream Error! not a multipart stream"},
        {"not a JPEG", multipart(text), L"Stream Error! a frame is not a JPEG picture"},
        {"frame over 4 MiB", multipart(huge), L"Stream Error! a frame is too large"},
        {"no delimiter", multipart(garbage), L"Stream Error! no boundary at the start of the stream"},
    };
    HostLive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_live->Script("/vexalive/cam.mjpg", c.reply);
        const size_t before = m_live->RequestCount("/vexalive/cam.mjpg");
        m_control->Sink().received.clear();
        ASSERT_TRUE(Play(L"cam"));
        ASSERT_TRUE(WaitForEvent(c.message));
        EXPECT_EQ(m_control->Sink().received.back().text, c.message);
        EXPECT_EQ(Progress(), 0);
        EXPECT_EQ(Side(kVideoWidth), 0);
        EXPECT_LT(m_control->Sink().Find(L"Play!"), 0);
        // The stop waits for the worker: no second request came before it.
        ASSERT_EQ(m_control->Call(kStop), S_OK);
        EXPECT_EQ(m_live->RequestCount("/vexalive/cam.mjpg"), before + 1);
    }
}

// 13 ends a play at once, whether frames are flowing or the server has
// gone quiet in the middle of the stream.
TEST_F(LivePlayerControlTest, StopEndsThePlayWithin200Milliseconds) {
    CMjpegFeed feed(Frames(320, 240, {RGB(200, 40, 40), RGB(40, 200, 40)}));
    CMjpegFeed::Connection flowing;
    CMjpegFeed::Connection quiet;
    quiet.frames = 8;
    quiet.stallAfter = true;
    HostLive();
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "stalled" : "flowing");
        m_live->Script("/vexalive/cam.mjpg", feed.Reply(stalled ? quiet : flowing));
        m_control->Sink().received.clear();
        const long before = feed.FramesSent();
        // The listed spelling names the stream, whatever the host's.
        ASSERT_TRUE(Play(stalled ? L"cam" : L"CAM"));
        ASSERT_TRUE(WaitForEvent(L"Play!"));
        if (stalled) {
            ASSERT_TRUE(PumpUntil([&] { return feed.FramesSent() >= before + 8 && Progress() == 0; }, kEventTimeout));
        }
        const ULONGLONG start = ::GetTickCount64();
        ASSERT_EQ(m_control->Call(kStop), S_OK);
        EXPECT_LT(::GetTickCount64() - start, 200u);
        EXPECT_EQ(Progress(), 0);
        EXPECT_EQ(Side(kVideoWidth), 0);
        if (!stalled) {
            EXPECT_TRUE(PumpUntil([&] { return feed.OpenStreams() == 0; }, kEventTimeout));
        }
    }
    EXPECT_EQ(m_live->RequestCount("/vexalive/cam.mjpg"), 2u);
    EXPECT_EQ(m_live->RequestCount("/vexalive/CAM.mjpg"), 0u);
}

// The channel list came, then the server went: a play falls back to the
// test card and says so.
TEST_F(LivePlayerControlTest, AServerThatHasGoneFallsBackToTheTestCard) {
    HostLive();
    m_live.reset();
    ASSERT_TRUE(Play(L"wide"));
    ASSERT_TRUE(WaitForEvent(L"Server Unreachable! Test Card"));
    ASSERT_TRUE(WaitForEvent(L"Play!"));
    ASSERT_TRUE(WaitBuffered());
    EXPECT_EQ(Side(kVideoWidth), 320);
    EXPECT_EQ(Side(kVideoHeight), 240);
}

}  // namespace
}  // namespace vexa::control_test
