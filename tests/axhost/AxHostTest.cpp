// The ActiveX control host against an in-process fake control: creation and
// in-place activation in a host window at the right place, the place of a
// dialog's template control, moving and showing, calls and properties by
// dispatch id, events, ambient properties, keyboard routing, the teardown
// order with every reference given back, and failures that leave nothing
// behind. Last, the system's own web browser control where there is one.
#include "framework/AxHost.h"
#include "framework/ComPtr.h"
#include "framework/Dialog.h"
#include "framework/ThreadAffinity.h"
#include "tests/axhost/FakeControl.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <olectl.h>

#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Rectangles compared and printed by the checks (found by argument-dependent
// lookup, so in RECT's own namespace).
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Printed as {left,top,right,bottom}, e.g. {8,27,328,267}, so a failed rectangle check shows both
// sides.
std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace vexa {
namespace {

using test::CLSID_FakeControl;
using test::CreatedFakes;
using test::FakeControl;
using test::FakeOptions;
using test::NextOptions;

// Ids of the dialog template loaded by OpenDialog; the assertions below rely on IDC_BEFORE and
// IDC_AFTER sitting on either side of the two placeholders in its z-order.
constexpr UINT IDD_HOST = 300;
constexpr int IDC_BEFORE = 301;
constexpr int IDC_PLAYER = 302;
constexpr int IDC_FLASH = 303;
constexpr int IDC_AFTER = 304;
// The child id given to Create, found again through GetDlgItem on the parent.
constexpr int kHostId = 1009;
// The ready-state event of controls that have one (the Flash control does).
constexpr DISPID kReadyStateChange = -609;

// {6A0D3B5F-2E8C-4C8E-9F31-5B7E0C1D2A41}: registered nowhere.
const CLSID CLSID_Nowhere = {0x6a0d3b5f, 0x2e8c, 0x4c8e, {0x9f, 0x31, 0x5b, 0x7e, 0x0c, 0x1d, 0x2a, 0x41}};

// Class of the plain parent windows, registered in SetUp.
const wchar_t kParentClass[] = L"VexaAxTestParent";

// `child`'s window rectangle in the client coordinates of `parent`.
RECT RectIn(HWND child, HWND parent) {
    // Both corners are mapped from screen to parent client coordinates (the RECT read as two
    // POINTs). E.g. a host created at {8,27,328,267} in the parent maps back to exactly that.
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The calls of `log` that are among `wanted`, in order.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
    // Output follows the log's order and keeps repeats, not the order of `wanted`. E.g. log
    // {"A","Close","B","Close"} with wanted {"Close"} gives {"Close","Close"}, so comparing with a
    // list checks both presence and order.
    std::vector<std::string> out;
    for (const std::string& call : log) {
        for (const std::string& w : wanted) {
            if (call == w) out.push_back(call);
        }
    }
    return out;
}

// The order teardown must follow; Only(log, kTeardownCalls) equal to this list proves each call
// happened once and in this order.
const std::vector<std::string> kTeardownCalls = {"InPlaceDeactivate", "UIDeactivate", "Unadvise",
                                                 "SetClientSite(null)", "Close"};

// Counts direct children only, by walking the sibling chain from the first child.
int CountChildren(HWND parent) {
    int count = 0;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) ++count;
    return count;
}

// TRUE only for WM_INITDIALOG, so the dialog sets its default focus; everything else gets the
// dialog's default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class AxHostTest : public testing::Test {
protected:
    // OLE is started before the fake class is registered; m_oleStarted is set only after success,
    // so TearDown uninitializes only what was initialized when the ASSERT ends SetUp early.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        m_oleStarted = true;
        m_registration = std::make_unique<test::FakeClassRegistration>();
        ASSERT_TRUE(m_registration->ok());
        // The register call's result is not checked: from the second test on the class already
        // exists, the call fails, and the existing class still serves.
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kParentClass;
        ::RegisterClassW(&wc);
        // A visible top-level popup, so the visibility checks on hosts and controls inside it can
        // hold.
        m_parent = ::CreateWindowExW(0, kParentClass, L"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 600,
                                     450, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_parent, nullptr);
    }

    // Windows go first, taking any live host and its control down, then the fakes and their
    // registration, and OLE is uninitialized last, after every COM object is gone.
    void TearDown() override {
        if (m_dialog && ::IsWindow(m_dialog)) ::DestroyWindow(m_dialog);
        if (m_parent && ::IsWindow(m_parent)) ::DestroyWindow(m_parent);
        test::ReleaseFakes();
        m_registration.reset();
        if (m_oleStarted) ::OleUninitialize();
    }

    // A modeless dialog shown without activation; kept in m_dialog so TearDown destroys it.
    HWND OpenDialog() {
        m_dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HOST), nullptr,
                                        PlainDialogProc, 0);
        if (m_dialog) ::ShowWindow(m_dialog, SW_SHOWNOACTIVATE);
        return m_dialog;
    }

    // The index-th control created since the last ReleaseFakes; at() throws when that many were
    // not made, so a missing control fails the test instead of reading past the list.
    FakeControl& Fake(size_t index = 0) { return *CreatedFakes().at(index); }

    HWND m_parent = nullptr;
    HWND m_dialog = nullptr;

private:
    bool m_oleStarted = false;
    std::unique_ptr<test::FakeClassRegistration> m_registration;
};

TEST_F(AxHostTest, CreatesTheControlInPlaceAtTheRectangle) {
    CAxHost host;
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(host.GetHwnd(), nullptr);
    // 320 x 240 at (8,27), so the control is expected at {0,0,320,240} in the host's client area.
    const RECT rect{8, 27, 8 + 320, 27 + 240};
    ASSERT_TRUE(host.Create(m_parent, kHostId, rect, CLSID_FakeControl));
    ASSERT_EQ(CreatedFakes().size(), 1u);
    EXPECT_TRUE(host.IsCreated());
    EXPECT_NE(host.Control(), nullptr);

    HWND hwnd = host.GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(::GetParent(hwnd), m_parent);
    EXPECT_EQ(::GetDlgItem(m_parent, kHostId), hwnd);
    EXPECT_EQ(RectIn(hwnd, m_parent), rect);
    EXPECT_TRUE(host.IsVisible());

    HWND control = Fake().Window();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(::GetParent(control), hwnd);
    EXPECT_EQ(RectIn(control, hwnd), (RECT{0, 0, 320, 240}));
    EXPECT_EQ(Fake().PosRect(), (RECT{0, 0, 320, 240}));
    EXPECT_TRUE(::IsWindowVisible(control));
    EXPECT_EQ(Fake().UserModeAtSite(), 1);
    EXPECT_TRUE(Fake().Advised());

    // A second Create on a live host is refused and changes nothing.
    EXPECT_FALSE(host.Create(m_parent, kHostId + 1, rect, CLSID_FakeControl));
    // The refused call must not have replaced the window or created a second control.
    EXPECT_EQ(host.GetHwnd(), hwnd);
    EXPECT_EQ(CreatedFakes().size(), 1u);
}

// Each case sets NextOptions before Create, and the fake made by that Create follows them. The
// fakes are not released between cases, so index picks the one just made.
TEST_F(AxHostTest, CreationFollowsTheControlsMiscStatusAndPersistence) {
    struct Case {
        const char* label;
        DWORD misc;
        FakeOptions::Persist persist;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"site after InitNew", OLEMISC_ACTIVATEWHENVISIBLE, FakeOptions::Persist::StreamInit,
         {"GetMiscStatus", "InitNew(stream)", "SetClientSite", "SetHostNames", "Advise", "DoVerb"}},
        {"site first", OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE, FakeOptions::Persist::StreamInit,
         {"GetMiscStatus", "SetClientSite", "InitNew(stream)", "SetHostNames", "Advise", "DoVerb"}},
        {"property bag", 0, FakeOptions::Persist::PropertyBag,
         {"GetMiscStatus", "InitNew(bag)", "SetClientSite", "SetHostNames", "Advise", "DoVerb"}},
        {"no persistence", 0, FakeOptions::Persist::None,
         {"GetMiscStatus", "SetClientSite", "SetHostNames", "Advise", "DoVerb"}},
    };
    const std::vector<std::string> creationCalls = {"GetMiscStatus", "SetClientSite", "InitNew(stream)",
                                                    "InitNew(bag)", "SetHostNames", "Advise", "DoVerb"};
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NextOptions().misc = c.misc;
        NextOptions().persist = c.persist;
        CAxHost host;
        ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 80}, CLSID_FakeControl));
        ASSERT_EQ(CreatedFakes().size(), index + 1);
        EXPECT_EQ(Only(Fake(index).Log(), creationCalls), c.order);
        // The site answers ambient properties from the moment it is given.
        EXPECT_EQ(Fake(index).UserModeAtSite(), 1);
        ++index;
    }
}

// Runs twice: once torn down by Destroy, once by the destructor at the end of the inner block.
// ReleaseFakes at the start of each round keeps Fake() at index 0.
TEST_F(AxHostTest, DestroyRunsTheFixedOrderAndGivesEveryReferenceBack) {
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Destroy");
        test::ReleaseFakes();
        HWND hwnd = nullptr;
        {
            CAxHost host;
            ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{10, 10, 210, 160}, CLSID_FakeControl));
            hwnd = host.GetHwnd();
            FakeControl& fake = Fake();
            // Client site, in-place site, frame and event sink.
            EXPECT_EQ(fake.SiteRefsHeld(), 4);
            EXPECT_GT(fake.Refs(), 1u);
            ASSERT_TRUE(Only(fake.Log(), kTeardownCalls).empty());
            if (!byDestructor) {
                host.Destroy();
                EXPECT_FALSE(host.IsCreated());
                EXPECT_EQ(host.GetHwnd(), nullptr);
                EXPECT_EQ(host.Control(), nullptr);
                // The log length before a second Destroy, compared after it to prove nothing
                // further reached the control.
                const size_t calls = fake.Log().size();
                host.Destroy();  // a second time: nothing more happens
                EXPECT_EQ(fake.Log().size(), calls);
            }
        }
        // The host is gone in both rounds; the fake is still reachable because the test's own list
        // holds the one remaining reference.
        FakeControl& fake = Fake();
        EXPECT_EQ(Only(fake.Log(), kTeardownCalls), kTeardownCalls);
        // The control was closed while the host still held it, and released
        // only after that.
        EXPECT_GT(fake.RefsAtClose(), 1u);
        EXPECT_EQ(fake.Refs(), 1u);  // the test's own reference alone
        EXPECT_EQ(fake.SiteRefsHeld(), 0);
        EXPECT_FALSE(fake.Advised());
        EXPECT_EQ(fake.ClientSite(), nullptr);
        EXPECT_EQ(fake.Window(), nullptr);
        EXPECT_FALSE(::IsWindow(hwnd));
    }
}

TEST_F(AxHostTest, ParentDestroyedFirstTakesTheControlDown) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 120, 90}, CLSID_FakeControl));
    ::DestroyWindow(m_parent);
    // The parent's destruction destroyed the host window; the host noticed, ran the full teardown,
    // and now answers calls as an uncreated host does (E_UNEXPECTED).
    m_parent = nullptr;
    FakeControl& fake = Fake();
    EXPECT_EQ(Only(fake.Log(), kTeardownCalls), kTeardownCalls);
    EXPECT_EQ(fake.Refs(), 1u);
    EXPECT_EQ(fake.SiteRefsHeld(), 0);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(host.GetHwnd(), nullptr);
    CVariant result;
    EXPECT_EQ(host.Invoke(test::kDispPlay, {CVariant(L"ch1")}, &result), E_UNEXPECTED);
    const size_t calls = fake.Log().size();
    host.Destroy();
    EXPECT_EQ(fake.Log().size(), calls);
}

TEST_F(AxHostTest, MoveShowAndTheParentsLayoutReachTheControl) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    HWND control = Fake().Window();
    ASSERT_NE(control, nullptr);

    // The host window takes the rectangle in parent coordinates and the control its client area:
    // {20,30,420,330} gives {0,0,400,300}.
    host.Move(RECT{20, 30, 420, 330});
    EXPECT_EQ(RectIn(host.GetHwnd(), m_parent), (RECT{20, 30, 420, 330}));
    EXPECT_EQ(Fake().PosRect(), (RECT{0, 0, 400, 300}));
    EXPECT_EQ(RectIn(control, host.GetHwnd()), (RECT{0, 0, 400, 300}));

    // The parent's own layout code moves the control by its id.
    ::SetWindowPos(::GetDlgItem(m_parent, kHostId), nullptr, 5, 6, 250, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    // A size change made on the host window directly, not through Move, still reaches the control.
    EXPECT_EQ(RectIn(control, host.GetHwnd()), (RECT{0, 0, 250, 150}));

    host.Show(false);
    EXPECT_FALSE(host.IsVisible());
    EXPECT_FALSE(::IsWindowVisible(control));
    host.Show(true);
    EXPECT_TRUE(host.IsVisible());
    EXPECT_TRUE(::IsWindowVisible(control));
}

TEST_F(AxHostTest, TheHostWindowDecidesTheControlsPlace) {
    // A control that asks for a place of its own in answer to every new
    // place: it stays at the window's client area, and the exchange ends.
    NextOptions().asksForItsOwnPlace = true;
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    // Creation has already placed the control, so counts are taken relative to this.
    const size_t before = Only(Fake().Log(), {"SetObjectRects"}).size();
    host.Move(RECT{0, 0, 300, 200});
    // Exactly one more SetObjectRects: the control's own request during the move did not start
    // another exchange.
    EXPECT_EQ(Only(Fake().Log(), {"SetObjectRects"}).size(), before + 1);
    EXPECT_EQ(Fake().PosRect(), (RECT{0, 0, 300, 200}));
    // Asked outside of a move, the host puts it back where it was.
    EXPECT_EQ(Fake().AskForPlace(RECT{5, 5, 50, 50}), S_OK);
    EXPECT_EQ(Only(Fake().Log(), {"SetObjectRects"}).size(), before + 2);
    EXPECT_EQ(Fake().PosRect(), (RECT{0, 0, 300, 200}));
}

TEST_F(AxHostTest, InvokePassesArgumentsInOrderAndReturnsResults) {
    CAxHost host;
    CVariant unused;
    // Before Create there is no control, so Invoke fails with E_UNEXPECTED.
    EXPECT_EQ(host.Invoke(test::kDispPlay, {CVariant(L"ch1")}, &unused), E_UNEXPECTED);  // nothing created yet
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));

    struct Case {
        const char* label;
        DISPID id;
        std::vector<CVariant> args;
        HRESULT hr;
        VARTYPE type;
        std::wstring text;  // the result as a string
    };
    const Case cases[] = {
        {"play a known channel", test::kDispPlay, {CVariant(L"ch1")}, S_OK, VT_BOOL, L"True"},
        {"play an unknown channel", test::kDispPlay, {CVariant(L"zz")}, S_OK, VT_BOOL, L"False"},
        {"three arguments", test::kDispJoin, {CVariant(5), CVariant(L"x"), CVariant(true)}, S_OK, VT_BSTR,
         L"5|x|true"},
        {"arguments of the wrong type", test::kDispJoin, {CVariant(L"x"), CVariant(5), CVariant(true)},
         DISP_E_TYPEMISMATCH, VT_EMPTY, L""},
        {"no such method", 99, {}, DISP_E_MEMBERNOTFOUND, VT_EMPTY, L""},
        {"an exception", test::kDispFail, {}, DISP_E_EXCEPTION, VT_EMPTY, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The result starts filled, so the failing cases prove the host leaves it VT_EMPTY.
        CVariant result(L"stale");
        EXPECT_EQ(host.Invoke(c.id, c.args, &result), c.hr);
        EXPECT_EQ(result.get()->vt, c.type);
        if (c.type != VT_EMPTY) {
            // VT_BOOL converts to the locale's words; compare the boolean.
            if (c.type == VT_BOOL) {
                EXPECT_EQ(result.AsBool(), c.text == L"True");
            } else {
                EXPECT_EQ(result.AsString(), c.text);
            }
        }
    }

    // The Flash control's LoadMovie: layer first, then the movie; no result
    // wanted.
    EXPECT_EQ(host.Invoke(test::kDispLoadMovie, {CVariant(0), CVariant(L"C:\\vexa\\VEXALive.swf")}), S_OK);
    EXPECT_EQ(Fake().LastLoadMovie(), L"0|C:\\vexa\\VEXALive.swf");
}

TEST_F(AxHostTest, PropertiesAreReadAndWrittenByDispatchId) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    CVariant value;
    // The buffer property starts as a 2-byte integer 0; the put of the string "17" below is read
    // back as the number 17.
    ASSERT_EQ(host.GetProperty(test::kDispBuffer, value), S_OK);
    EXPECT_EQ(value.get()->vt, VT_I2);
    EXPECT_EQ(value.AsLong(-1), 0);

    EXPECT_EQ(host.PutProperty(test::kDispBuffer, CVariant(42)), S_OK);
    ASSERT_EQ(host.GetProperty(test::kDispBuffer, value), S_OK);
    EXPECT_EQ(value.AsLong(-1), 42);

    EXPECT_EQ(host.PutProperty(test::kDispBuffer, CVariant(L"17")), S_OK);
    ASSERT_EQ(host.GetProperty(test::kDispBuffer, value), S_OK);
    EXPECT_EQ(value.AsLong(-1), 17);

    EXPECT_EQ(host.GetProperty(99, value), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.PutProperty(99, CVariant(1)), DISP_E_MEMBERNOTFOUND);
}

// What the handler saw of one event, arguments in DISPPARAMS order.
struct Seen {
    // The dispatch id the event was fired with.
    DISPID id = 0;
    std::vector<CVariant> args;
};

// Each case offers the event source interface a different way; handlerFirst alternates so a
// handler set before and one set after Create both receive events.
TEST_F(AxHostTest, EventsReachTheHandlerWhereverTheSourceInterfaceIsFound) {
    struct Case {
        const char* label;
        FakeOptions::Events events;
        bool handlerFirst;
    };
    const Case cases[] = {
        {"IProvideClassInfo2", FakeOptions::Events::ClassInfo2, true},
        {"coclass type information", FakeOptions::Events::TypeInfo, false},
        {"first connection point", FakeOptions::Events::ConnectionPoints, true},
    };
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NextOptions().events = c.events;
        std::vector<Seen> seen;
        auto handler = [&seen](DISPID id, const DISPPARAMS& params) {
            Seen s;
            s.id = id;
            for (UINT i = 0; i < params.cArgs; ++i) {
                // Each argument is copied, since the DISPPARAMS belong to the caller and are valid
                // only during the call.
                CVariant arg;
                ::VariantCopy(arg.get(), &params.rgvarg[i]);
                s.args.push_back(arg);
            }
            seen.push_back(s);
        };
        CAxHost host;
        if (c.handlerFirst) host.SetEventHandler(handler);
        ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
        if (!c.handlerFirst) host.SetEventHandler(handler);
        // The fakes accumulate across cases, so each case takes the next one.
        FakeControl& fake = Fake(index++);
        ASSERT_TRUE(fake.Advised());

        const CVariant status(L"Name List OK!");
        const CVariant state(4);
        const CVariant first(1);
        const CVariant second(L"two");
        EXPECT_EQ(fake.Fire(1, {*status.get()}), S_OK);
        EXPECT_EQ(fake.Fire(kReadyStateChange, {*state.get()}), S_OK);
        // Two arguments, passed in DISPPARAMS order, so the handler sees the second first.
        EXPECT_EQ(fake.Fire(5, {*first.get(), *second.get()}), S_OK);

        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].id, 1);
        ASSERT_EQ(seen[0].args.size(), 1u);
        EXPECT_EQ(seen[0].args[0].get()->vt, VT_BSTR);
        EXPECT_EQ(seen[0].args[0].AsString(), L"Name List OK!");
        EXPECT_EQ(seen[1].id, kReadyStateChange);
        ASSERT_EQ(seen[1].args.size(), 1u);
        EXPECT_EQ(seen[1].args[0].AsLong(), 4);
        EXPECT_EQ(seen[2].id, 5);
        ASSERT_EQ(seen[2].args.size(), 2u);
        EXPECT_EQ(seen[2].args[0].AsString(), L"two");  // last argument first
        EXPECT_EQ(seen[2].args[1].AsLong(), 1);

        host.Destroy();
        // After Destroy no sink is advised: the fake's Fire fails and the handler is not called
        // again.
        EXPECT_EQ(fake.Fire(1, {*status.get()}), E_FAIL);  // unadvised
        EXPECT_EQ(seen.size(), 3u);
    }
}

TEST_F(AxHostTest, AControlWithoutEventsIsStillHosted) {
    NextOptions().events = FakeOptions::Events::None;
    CAxHost host;
    host.SetEventHandler([](DISPID, const DISPPARAMS&) {});
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    EXPECT_FALSE(Fake().Advised());
    // Three site references, not four: with no event source there is no event sink.
    EXPECT_EQ(Fake().SiteRefsHeld(), 3);
    host.Destroy();
    // Teardown is the usual order without Unadvise, as nothing was advised.
    EXPECT_EQ(Only(Fake().Log(), kTeardownCalls),
              (std::vector<std::string>{"InPlaceDeactivate", "UIDeactivate", "SetClientSite(null)", "Close"}));
    EXPECT_EQ(Fake().Refs(), 1u);
    EXPECT_EQ(Fake().SiteRefsHeld(), 0);
}

// The handler destroys the host while the control is still firing the event into it.
TEST_F(AxHostTest, AHandlerMayDestroyTheHost) {
    CAxHost host;
    int calls = 0;
    host.SetEventHandler([&](DISPID, const DISPPARAMS&) {
        ++calls;
        host.Destroy();
    });
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    const CVariant status(L"Play!");
    // Fire still succeeds, and the teardown that ran inside the handler is complete, with every
    // reference given back.
    EXPECT_EQ(Fake().Fire(1, {*status.get()}), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(Only(Fake().Log(), kTeardownCalls), kTeardownCalls);
    EXPECT_EQ(Fake().Refs(), 1u);
    EXPECT_EQ(Fake().SiteRefsHeld(), 0);
}

TEST_F(AxHostTest, TheSiteAnswersAmbientPropertiesAndKeepsOneIdentity) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    // The ambient properties are read through the site the control was given.
    IOleClientSite* site = Fake().ClientSite();
    ASSERT_NE(site, nullptr);
    ComPtr<IDispatch> ambient;
    ASSERT_EQ(site->QueryInterface(IID_IDispatch, ambient.put_void()), S_OK);

    struct Case {
        const char* label;
        DISPID id;
        HRESULT hr;
        VARTYPE type;
        LONG value;  // VT_BOOL: 1 true, 0 false
    };
    const Case cases[] = {
        {"UserMode", DISPID_AMBIENT_USERMODE, S_OK, VT_BOOL, 1},
        {"UIDead", DISPID_AMBIENT_UIDEAD, S_OK, VT_BOOL, 0},
        {"ShowGrabHandles", DISPID_AMBIENT_SHOWGRABHANDLES, S_OK, VT_BOOL, 0},
        {"ShowHatching", DISPID_AMBIENT_SHOWHATCHING, S_OK, VT_BOOL, 0},
        {"MessageReflect", DISPID_AMBIENT_MESSAGEREFLECT, S_OK, VT_BOOL, 0},
        {"LocaleID", DISPID_AMBIENT_LOCALEID, S_OK, VT_I4, static_cast<LONG>(::GetUserDefaultLCID())},
        {"BackColor", DISPID_AMBIENT_BACKCOLOR, S_OK, VT_I4, static_cast<LONG>(::GetSysColor(COLOR_BTNFACE))},
        {"ForeColor", DISPID_AMBIENT_FORECOLOR, S_OK, VT_I4, static_cast<LONG>(::GetSysColor(COLOR_BTNTEXT))},
        {"Font", DISPID_AMBIENT_FONT, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {"a control's own id", 12, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CVariant value;
        // A property get takes no arguments.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(ambient->Invoke(c.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value.get(),
                                  nullptr, nullptr),
                  c.hr);
        // ASSERT, so a wrong type stops the case before the union member is read.
        ASSERT_EQ(value.get()->vt, c.type);
        if (c.type == VT_BOOL) {
            EXPECT_EQ(value.get()->boolVal, c.value ? VARIANT_TRUE : VARIANT_FALSE);
        }
        if (c.type == VT_I4) {
            EXPECT_EQ(value.get()->lVal, c.value);
        }
    }
    // Ambient properties are read-only.
    CVariant mode(false);
    // A property put carries its value as the named argument DISPID_PROPERTYPUT, as IDispatch
    // requires.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{mode.get(), &named, 1, 1};
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put,
                              nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // Every container interface is one object's.
    ComPtr<IUnknown> identity;
    // The IUnknown of each interface must be this one pointer, the COM identity rule.
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
    for (const IID* iid : {&IID_IOleInPlaceSite, &IID_IOleWindow, &IID_IOleInPlaceFrame, &IID_IOleInPlaceUIWindow,
                           &IID_IOleControlSite, &IID_IDispatch}) {
        ComPtr<IUnknown> part;
        ASSERT_EQ(site->QueryInterface(*iid, part.put_void()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
        EXPECT_EQ(back.get(), identity.get());
    }

    // Coordinates: an inch of HIMETRIC is the screen's pixels per inch.
    ComPtr<IOleControlSite> controlSite;
    ASSERT_EQ(site->QueryInterface(IID_IOleControlSite, controlSite.put_void()), S_OK);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    // 2540 HIMETRIC units (hundredths of a millimetre) are one inch, so they become dpi pixels,
    // e.g. 96.0 at 96 dpi; twice dpi pixels convert back to 5080.
    POINTL himetric{2540, 0};
    POINTF pixels{0, 0};
    ASSERT_EQ(controlSite->TransformCoords(&himetric, &pixels, XFORMCOORDS_SIZE | XFORMCOORDS_HIMETRICTOCONTAINER),
              S_OK);
    EXPECT_FLOAT_EQ(pixels.x, static_cast<float>(dpi));
    pixels = POINTF{static_cast<float>(dpi) * 2, 0};
    ASSERT_EQ(controlSite->TransformCoords(&himetric, &pixels, XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC),
              S_OK);
    EXPECT_EQ(himetric.x, 5080);
}

// A site extension that adds IServiceProvider (an interface the site does
// not answer itself) and records what the site asks it.
class CServiceExtension final : public CAxSiteExtension, public IServiceProvider {
public:
    // alive counts extensions in existence, so the tests see exactly when one is deleted.
    explicit CServiceExtension(int& alive) : m_alive(alive) { ++m_alive; }
    ~CServiceExtension() override { --m_alive; }

    void* QueryExtension(REFIID riid) noexcept override {
        // Every question is recorded, so the test can check the site asks only about interfaces it
        // lacks.
        m_asked.push_back(riid);
        return ::IsEqualIID(riid, IID_IServiceProvider) ? static_cast<IServiceProvider*>(this) : nullptr;
    }
    // The IUnknown methods go to the site, so the extension shares the site's identity and
    // reference count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override { return SiteQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return SiteAddRef(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return SiteRelease(); }
    // Answers no service, and notes the site's window when asked.
    STDMETHODIMP QueryService(REFGUID, REFIID, void** ppv) noexcept override {
        // The out-pointer is cleared before the refusal, and SiteWindow is recorded to show the
        // extension can reach the host window.
        if (ppv) *ppv = nullptr;
        m_window = SiteWindow();
        return E_NOINTERFACE;
    }

    const std::vector<IID>& Asked() const { return m_asked; }
    HWND WindowSeen() const { return m_window; }

private:
    int& m_alive;
    std::vector<IID> m_asked;
    HWND m_window = nullptr;
};

TEST_F(AxHostTest, ASiteExtensionAddsInterfacesToTheSitesOneIdentity) {
    int alive = 0;
    CServiceExtension* extension = nullptr;
    CAxHost host;
    // The factory keeps a plain pointer for the checks; the host takes ownership of the returned
    // object.
    host.SetSiteExtensionFactory([&] {
        auto made = std::make_unique<CServiceExtension>(alive);
        extension = made.get();
        return made;
    });
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(alive, 1);
    IOleClientSite* site = Fake().ClientSite();
    ASSERT_NE(site, nullptr);

    ComPtr<IUnknown> identity;
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
    ComPtr<IServiceProvider> provider;
    ASSERT_EQ(site->QueryInterface(IID_IServiceProvider, provider.put_void()), S_OK);
    ASSERT_NE(provider.get(), nullptr);
    // Its IUnknown is the site's, and from it every site interface is found,
    // each leading back to the same IUnknown.
    ComPtr<IUnknown> back;
    ASSERT_EQ(provider->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
    EXPECT_EQ(back.get(), identity.get());
    for (const IID* iid : {&IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleInPlaceFrame, &IID_IOleControlSite,
                           &IID_IDispatch, &IID_IServiceProvider}) {
        ComPtr<IUnknown> part;
        ASSERT_EQ(provider->QueryInterface(*iid, part.put_void()), S_OK);
        ComPtr<IUnknown> again;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, again.put_void()), S_OK);
        EXPECT_EQ(again.get(), identity.get());
    }
    ComPtr<IServiceProvider> same;
    ASSERT_EQ(identity->QueryInterface(IID_IServiceProvider, same.put_void()), S_OK);
    EXPECT_EQ(same.get(), provider.get());
    // An interface neither answers: refused, with the out-pointer cleared.
    for (IUnknown* from : {static_cast<IUnknown*>(site), static_cast<IUnknown*>(provider.get())}) {
        // Starts non-null, so the check proves the refusal cleared it.
        void* none = this;
        EXPECT_EQ(from->QueryInterface(IID_IPersist, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    // The extension is asked only what the site does not know itself.
    for (const IID& asked : extension->Asked()) {
        for (const IID* own : {&IID_IUnknown, &IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleWindow,
                               &IID_IOleInPlaceFrame, &IID_IOleInPlaceUIWindow, &IID_IOleControlSite, &IID_IDispatch})
            EXPECT_FALSE(::IsEqualIID(asked, *own));
    }
    // One reference count for both.
    const ULONG base = site->AddRef();
    EXPECT_EQ(provider->AddRef(), base + 1);
    EXPECT_EQ(provider->Release(), base);
    EXPECT_EQ(site->Release(), base - 1);
    // The extension reaches the site's window.
    void* service = nullptr;
    // QueryService records the site's window, which must be the host window.
    EXPECT_EQ(provider->QueryService(IID_IUnknown, IID_IUnknown, &service), E_NOINTERFACE);
    EXPECT_EQ(extension->WindowSeen(), host.GetHwnd());
}

// made counts factory calls and alive the extensions still in existence.
TEST_F(AxHostTest, ASiteExtensionLivesAsLongAsItsSite) {
    int alive = 0;
    int made = 0;
    CAxHost host;
    host.SetSiteExtensionFactory([&] {
        ++made;
        return std::make_unique<CServiceExtension>(alive);
    });
    // Each creation makes its own; destroying the host with no other
    // reference on the site deletes it.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
        EXPECT_EQ(made, round);
        EXPECT_EQ(alive, 1);
        host.Destroy();
        EXPECT_EQ(alive, 0);
    }
    // A reference on one of its interfaces keeps the whole site, and the
    // extension, alive past the host.
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    ComPtr<IServiceProvider> provider;
    // The third Create made the third fake, index 2; this reference on the extension's interface
    // holds the whole site.
    ASSERT_EQ(Fake(2).ClientSite()->QueryInterface(IID_IServiceProvider, provider.put_void()), S_OK);
    host.Destroy();
    EXPECT_EQ(Fake(2).SiteRefsHeld(), 0);
    // The host gave every site reference back, yet the extension lives while the test's reference
    // does.
    EXPECT_EQ(alive, 1);
    void* service = this;
    EXPECT_EQ(provider->QueryService(IID_IUnknown, IID_IUnknown, &service), E_NOINTERFACE);
    EXPECT_EQ(service, nullptr);
    provider.reset();
    EXPECT_EQ(alive, 0);
    // A failed creation leaves no extension behind either.
    EXPECT_FALSE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_Nowhere));
    // The factory ran for the failed creation too (the fourth call), and that extension was
    // deleted with the failure.
    EXPECT_EQ(made, 4);
    EXPECT_EQ(alive, 0);
}

TEST_F(AxHostTest, TheExtensionFactoryDecidesPerCreation) {
    // No extension: the site answers its own interfaces only.
    CAxHost plain;
    // A factory that returns null: the site runs with its own interfaces only.
    plain.SetSiteExtensionFactory([] { return std::unique_ptr<CAxSiteExtension>(); });
    ASSERT_TRUE(plain.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    ComPtr<IServiceProvider> provider;
    EXPECT_EQ(Fake(0).ClientSite()->QueryInterface(IID_IServiceProvider, provider.put_void()), E_NOINTERFACE);
    // A factory given after creation changes nothing of the live site.
    int alive = 0;
    plain.SetSiteExtensionFactory([&] { return std::make_unique<CServiceExtension>(alive); });
    // The live site was built with the earlier factory, so nothing new is answered and no
    // extension is made.
    EXPECT_EQ(Fake(0).ClientSite()->QueryInterface(IID_IServiceProvider, provider.put_void()), E_NOINTERFACE);
    EXPECT_EQ(alive, 0);
    // A factory that throws fails the creation before any control is made.
    test::ReleaseFakes();
    // The fakes were released just before, so an empty list proves this host created no control.
    CAxHost failing;
    failing.SetSiteExtensionFactory([]() -> std::unique_ptr<CAxSiteExtension> { throw std::bad_alloc(); });
    EXPECT_FALSE(failing.Create(m_parent, kHostId + 1, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    EXPECT_TRUE(CreatedFakes().empty());
    EXPECT_EQ(failing.GetHwnd(), nullptr);
    // Nor was a host window left in the parent under the new id.
    EXPECT_EQ(::GetDlgItem(m_parent, kHostId + 1), nullptr);
}

TEST_F(AxHostTest, KeysReachTheControlsAcceleratorsFirst) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    HWND control = Fake().Window();
    ASSERT_NE(control, nullptr);
    // F5 is taken by the fake's TranslateAccelerator, F6 is not, and the mouse click is never
    // offered to it.
    MSG f5{control, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_TRUE(CDialog::RouteMessage(f5));
    MSG f6{control, WM_KEYDOWN, VK_F6, 0, 0, {}};
    EXPECT_FALSE(CDialog::RouteMessage(f6));
    MSG click{control, WM_LBUTTONDOWN, 0, 0, 0, {}};
    EXPECT_FALSE(CDialog::RouteMessage(click));
    // Two TranslateAccelerator calls: the two key messages alone reached the control.
    EXPECT_EQ(Only(Fake().Log(), {"TranslateAccelerator"}).size(), 2u);  // the keys only
}

// Global, as the affinity handler is a plain function pointer that cannot capture.
std::vector<std::string> g_violations;

void RecordViolation(HWND, const char* call) { g_violations.emplace_back(call); }

TEST_F(AxHostTest, CallsFromAnotherThreadAreCaught) {
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{0, 0, 100, 100}, CLSID_FakeControl));
    g_violations.clear();
    // The previous handler is kept and restored after the worker ends, so later tests see it
    // unchanged.
    const ThreadAffinityHandler before = SetThreadAffinityHandler(RecordViolation);
    CVariant value;
    EXPECT_EQ(host.Invoke(99), DISP_E_MEMBERNOTFOUND);  // the owner may
    EXPECT_TRUE(g_violations.empty());
    // Calls that send nothing to the window, so the worker cannot block on
    // this thread while it waits in join.
    std::thread worker([&] {
        // These calls fail with no such member; they only have to pass through the host's thread
        // check.
        host.Invoke(99);
        host.GetProperty(99, value);
        host.PutProperty(99, CVariant(1));
    });
    worker.join();
    SetThreadAffinityHandler(before);
#ifdef NDEBUG
    // Release builds record no violation; debug builds record each call, named, in order.
    EXPECT_TRUE(g_violations.empty());
#else
    EXPECT_EQ(g_violations,
              (std::vector<std::string>{"CAxHost::Invoke", "CAxHost::GetProperty", "CAxHost::PutProperty"}));
#endif
}

TEST_F(AxHostTest, CreateInPlaceOfTakesTheTemplateControlsPlace) {
    // The template holds IDC_BEFORE, the player and Flash placeholders, and IDC_AFTER, in that
    // z-order.
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND before = ::GetDlgItem(dialog, IDC_BEFORE);
    HWND after = ::GetDlgItem(dialog, IDC_AFTER);
    HWND playerPlaceholder = ::GetDlgItem(dialog, IDC_PLAYER);
    HWND flashPlaceholder = ::GetDlgItem(dialog, IDC_FLASH);
    ASSERT_TRUE(before && after && playerPlaceholder && flashPlaceholder);
    const RECT playerRect = RectIn(playerPlaceholder, dialog);
    const RECT flashRect = RectIn(flashPlaceholder, dialog);
    const int children = CountChildren(dialog);

    CAxHost player;
    CAxHost flash;
    ASSERT_TRUE(player.CreateInPlaceOf(dialog, IDC_PLAYER, CLSID_FakeControl));
    ASSERT_TRUE(flash.CreateInPlaceOf(dialog, IDC_FLASH, CLSID_FakeControl));
    // Each placeholder is destroyed and its host takes its place, so the dialog's child count is
    // unchanged.
    EXPECT_FALSE(::IsWindow(playerPlaceholder));
    EXPECT_FALSE(::IsWindow(flashPlaceholder));
    EXPECT_EQ(CountChildren(dialog), children);

    EXPECT_EQ(::GetDlgItem(dialog, IDC_PLAYER), player.GetHwnd());
    EXPECT_EQ(::GetDlgItem(dialog, IDC_FLASH), flash.GetHwnd());
    EXPECT_EQ(RectIn(player.GetHwnd(), dialog), playerRect);
    EXPECT_EQ(RectIn(flash.GetHwnd(), dialog), flashRect);
    EXPECT_TRUE(player.IsVisible());
    // The Flash placeholder's visibility and missing tab stop carry over to its host, as the
    // player's do to its own.
    EXPECT_FALSE(flash.IsVisible());
    EXPECT_NE(::GetWindowLongW(player.GetHwnd(), GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(::GetWindowLongW(flash.GetHwnd(), GWL_STYLE) & WS_TABSTOP, 0);
    // The z-order (and so the tab order) of the template.
    EXPECT_EQ(::GetWindow(before, GW_HWNDNEXT), player.GetHwnd());
    EXPECT_EQ(::GetWindow(player.GetHwnd(), GW_HWNDNEXT), flash.GetHwnd());
    EXPECT_EQ(::GetWindow(flash.GetHwnd(), GW_HWNDNEXT), after);

    // Each control fills its host; the two take turns in one rectangle.
    const RECT client{0, 0, playerRect.right - playerRect.left, playerRect.bottom - playerRect.top};
    // Both hosts are compared with the player's size: the two placeholders share one rectangle.
    EXPECT_EQ(RectIn(Fake(0).Window(), player.GetHwnd()), client);
    EXPECT_EQ(RectIn(Fake(1).Window(), flash.GetHwnd()), client);
    player.Show(false);
    flash.Show(true);
    EXPECT_FALSE(::IsWindowVisible(Fake(0).Window()));
    EXPECT_TRUE(::IsWindowVisible(Fake(1).Window()));
}

// Two ways to fail: a class registered nowhere makes no control, and a failing activation makes
// one that must then be fully torn down.
TEST_F(AxHostTest, FailuresLeaveThePlaceholderAndNothingElse) {
    struct Case {
        const char* label;
        const CLSID* clsid;
        bool failActivate;
    };
    const Case cases[] = {
        {"class not registered", &CLSID_Nowhere, false},
        {"activation fails", &CLSID_FakeControl, true},
    };
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND placeholder = ::GetDlgItem(dialog, IDC_PLAYER);
    const int children = CountChildren(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::ReleaseFakes();
        NextOptions().failActivate = c.failActivate;
        CAxHost host;
        EXPECT_FALSE(host.CreateInPlaceOf(dialog, IDC_PLAYER, *c.clsid));
        EXPECT_FALSE(host.IsCreated());
        EXPECT_EQ(host.GetHwnd(), nullptr);
        EXPECT_EQ(host.Control(), nullptr);
        // In both cases the placeholder stays in the dialog and nothing is added.
        EXPECT_EQ(::GetDlgItem(dialog, IDC_PLAYER), placeholder);
        EXPECT_EQ(CountChildren(dialog), children);
        if (c.failActivate) {
            ASSERT_EQ(CreatedFakes().size(), 1u);
            // The control made before the activation failed went through the full teardown and
            // holds no site reference.
            EXPECT_EQ(Only(Fake().Log(), kTeardownCalls), kTeardownCalls);
            EXPECT_EQ(Fake().Window(), nullptr);
            EXPECT_EQ(Fake().Refs(), 1u);
            EXPECT_EQ(Fake().SiteRefsHeld(), 0);
        } else {
            EXPECT_TRUE(CreatedFakes().empty());
        }
    }
    test::ReleaseFakes();
    CAxHost host;
    // With no template control of that id, Create fails before any control is made.
    EXPECT_FALSE(host.CreateInPlaceOf(dialog, 999, CLSID_FakeControl));  // no such template control
    EXPECT_TRUE(CreatedFakes().empty());
}

// The system's own web browser control, where the system has one: the
// host must carry a real control as well as the fake.
TEST_F(AxHostTest, HostsTheSystemsWebBrowserControl) {
    {
        // The probe is released at the end of its block, before the host creates its own browser.
        ComPtr<IUnknown> probe;
        if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      probe.put_void())))
            GTEST_SKIP() << "no web browser control on this system";
    }
    CAxHost host;
    ASSERT_TRUE(host.Create(m_parent, kHostId, RECT{10, 10, 330, 250}, CLSID_WebBrowser));
    EXPECT_NE(::GetWindow(host.GetHwnd(), GW_CHILD), nullptr);
    ComPtr<IWebBrowser2> browser;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IWebBrowser2, browser.put_void()), S_OK);
    // A property through the control's own dispatch interface.
    CVariant state;
    // Read through the browser's own dispatch interface; the ready state comes back as a 4-byte
    // integer.
    EXPECT_EQ(host.GetProperty(DISPID_READYSTATE, state), S_OK);
    EXPECT_EQ(state.get()->vt, VT_I4);
    host.Move(RECT{0, 0, 400, 300});
    HWND child = ::GetWindow(host.GetHwnd(), GW_CHILD);
    ASSERT_NE(child, nullptr);
    // The browser's child window follows the host's move to fill the new 400 x 300 client area.
    EXPECT_EQ(RectIn(child, host.GetHwnd()), (RECT{0, 0, 400, 300}));
    // The test's browser reference is released before Destroy, so none is left pointing into the
    // torn-down control.
    browser.reset();
    host.Destroy();
    EXPECT_FALSE(host.IsCreated());
}

}  // namespace
}  // namespace vexa
