// The framework's HTML view with the system's web browser control: the
// browser filling the view at every size, navigation through the
// before-navigate hook (a cancelled address never reaches the server, any
// other does, after the hook), the browser's event arguments read in their
// declared order with the cancel flags written back, and failures and
// teardowns that leave nothing behind.
#include "tests/axhost/FakeControl.h"
#include "tests/htmlview/HtmlTestSupport.h"
#include "tests/support/Pump.h"

#include <mshtmhst.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::ClientOf;
using test::CRecording;
using test::NavEvent;
using test::RectIn;

constexpr int kViewId = 1008;
// The longest a loopback navigation may take to end on a loaded machine.
constexpr DWORD kNavigationMs = 20000;

class HtmlViewTest : public test::WebViewTest {};

TEST_F(HtmlViewTest, TheBrowserFillsTheViewAtEverySize) {
    CRecording<CHtmlView> view;
    const RECT rect{10, 20, 10 + 400, 20 + 300};
    ASSERT_TRUE(view.Create(m_parent, kViewId, rect));
    HWND hwnd = view.GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(view.Browser(), nullptr);
    EXPECT_EQ(::GetDlgItem(m_parent, kViewId), hwnd);
    EXPECT_EQ(RectIn(hwnd, m_parent), rect);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_NE(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN, 0);

    HWND host = ::GetDlgItem(hwnd, CHtmlView::kBrowserId);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(host), 0xE900);
    EXPECT_EQ(RectIn(host, hwnd), ClientOf(hwnd));
    HWND browser = ::GetWindow(host, GW_CHILD);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(RectIn(browser, host), ClientOf(host));

    // The parent's layout sizes the view; the browser follows.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 250, 120, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(RectIn(host, hwnd), (RECT{0, 0, 250, 120}));
    EXPECT_EQ(RectIn(browser, host), (RECT{0, 0, 250, 120}));

    // The framework's view adds nothing to the browser's site.
    ComPtr<IOleClientSite> site = test::ClientSiteOf(view.Browser());
    ASSERT_TRUE(site);
    ComPtr<IDocHostUIHandler> handler;
    EXPECT_EQ(site.As(handler), E_NOINTERFACE);

    // A second creation of a live view is refused.
    EXPECT_FALSE(view.Create(m_parent, kViewId + 1, rect));
    EXPECT_EQ(view.GetHwnd(), hwnd);
}

TEST_F(HtmlViewTest, TheHookCancelsNavigationsAndLetsTheOthersReachTheServer) {
    test::CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    test::HttpReply page;
    page.body = "<html><body>page</body></html>";
    page.contentType = "text/html";
    server.Script("/allowed.html", page);
    server.Script("/blocked.html", page);
    const std::wstring allowed = test::Wide(server.Url("/allowed.html"));
    const std::wstring blocked = test::Wide(server.Url("/blocked.html"));

    CRecording<CHtmlView> view;
    view.server = &server;
    view.cancelIf = [&](const std::wstring& url) { return url == blocked; };
    ASSERT_TRUE(view.Create(m_parent, kViewId, RECT{0, 0, 400, 300}));
    const std::wstring before = view.LocationURL();

    ASSERT_TRUE(view.Navigate(blocked));
    ASSERT_TRUE(test::PumpUntil([&] { return view.Count(NavEvent::Before, blocked) == 1; }, kNavigationMs))
        << view.Dump();
    EXPECT_EQ(view.LocationURL(), before);

    ASSERT_TRUE(view.Navigate(allowed));
    ASSERT_TRUE(test::PumpUntil(
        [&] { return server.RequestCount("/allowed.html") == 1 && view.Ended(allowed); }, kNavigationMs))
        << view.Dump();
    EXPECT_EQ(server.RequestCount("/blocked.html"), 0u);
    EXPECT_FALSE(view.Ended(blocked)) << view.Dump();
    // The hook saw the address before the server did, and let it go.
    ASSERT_EQ(view.Count(NavEvent::Before, allowed), 1u);
    for (const NavEvent& e : view.events) {
        if (e.kind == NavEvent::Before && e.url == allowed) {
            EXPECT_FALSE(e.cancel);
            EXPECT_EQ(e.serverRequests, 0u);
        }
        // A failed navigation says why.
        if (e.kind == NavEvent::Error) {
            EXPECT_NE(e.status, 0) << view.Dump();
        }
    }
    EXPECT_EQ(view.LocationURL(), allowed);
}

// The browser's event sink, as the view's site advised it.
ComPtr<IDispatch> EventSinkOf(IWebBrowser2* browser) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    ComPtr<IEnumConnections> connections;
    if (FAILED(browser->QueryInterface(IID_IConnectionPointContainer, container.put_void())) ||
        FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put())) ||
        FAILED(point->EnumConnections(connections.put())) || !connections)
        return {};
    CONNECTDATA data{};
    ULONG fetched = 0;
    if (connections->Next(1, &data, &fetched) != S_OK || !data.pUnk) return {};
    ComPtr<IUnknown> sink;
    *sink.put() = data.pUnk;
    ComPtr<IDispatch> dispatch;
    sink.As(dispatch);
    return dispatch;
}

// Raises event `id` on `sink` with `args` given first argument first; the
// DISPPARAMS hold them last first, as a browser passes them.
HRESULT Raise(IDispatch* sink, DISPID id, std::vector<VARIANT> args) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

VARIANT ByRef(VARIANT* value) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = value;
    return v;
}

VARIANT BoolRef(VARIANT_BOOL* flag) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = flag;
    return v;
}

TEST_F(HtmlViewTest, EventArgumentsAreReadInTheirOrderAndTheCancelFlagsWrittenBack) {
    CRecording<CHtmlView> view;
    ASSERT_TRUE(view.Create(m_parent, kViewId, RECT{0, 0, 200, 150}));
    ComPtr<IDispatch> sink = EventSinkOf(view.Browser());
    ASSERT_TRUE(sink);
    view.cancelIf = [](const std::wstring& url) { return url == L"http://h/blocked"; };
    view.cancelErrorIf = [](const std::wstring& url) { return url == L"http://h/quiet"; };

    VARIANT browser;
    ::VariantInit(&browser);
    browser.vt = VT_DISPATCH;
    browser.pdispVal = view.Browser();  // lent for the calls
    CVariant empty;
    CVariant frame(L"");

    // BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData,
    // Headers, Cancel).
    struct BeforeCase {
        const char* label;
        const wchar_t* url;
        bool urlByRef;
        bool flagInVariant;  // the flag as VT_BYREF|VT_VARIANT holding VT_BOOL
        VARIANT_BOOL initial;
        VARIANT_BOOL expected;
    };
    const BeforeCase beforeCases[] = {
        {"cancelled by the hook", L"http://h/blocked", true, false, VARIANT_FALSE, VARIANT_TRUE},
        {"let go", L"http://h/fine", true, false, VARIANT_FALSE, VARIANT_FALSE},
        {"already cancelled stays so", L"http://h/fine", true, false, VARIANT_TRUE, VARIANT_TRUE},
        {"URL by value", L"http://h/blocked", false, false, VARIANT_FALSE, VARIANT_TRUE},
        {"flag inside a VARIANT", L"http://h/blocked", true, true, VARIANT_FALSE, VARIANT_TRUE},
    };
    for (const BeforeCase& c : beforeCases) {
        SCOPED_TRACE(c.label);
        view.events.clear();
        CVariant url(c.url);
        CVariant headers(L"X-Test: 1\r\n");
        VARIANT_BOOL flag = c.initial;
        CVariant flagHolder(c.initial != VARIANT_FALSE);
        const VARIANT cancel = c.flagInVariant ? ByRef(flagHolder.get()) : BoolRef(&flag);
        ASSERT_EQ(Raise(sink.get(), CHtmlView::kDispBeforeNavigate2,
                        {browser, c.urlByRef ? ByRef(url.get()) : *url.get(), ByRef(empty.get()), ByRef(frame.get()),
                         ByRef(empty.get()), ByRef(headers.get()), cancel}),
                  S_OK);
        ASSERT_EQ(view.events.size(), 1u);
        EXPECT_EQ(view.events[0].kind, NavEvent::Before);
        EXPECT_EQ(view.events[0].url, c.url);
        const VARIANT_BOOL written = c.flagInVariant ? flagHolder.get()->boolVal : flag;
        EXPECT_EQ(written, c.expected);
    }

    // NavigateComplete2 and DocumentComplete (pDisp, URL).
    view.events.clear();
    CVariant done(L"http://h/done");
    EXPECT_EQ(Raise(sink.get(), CHtmlView::kDispNavigateComplete2, {browser, ByRef(done.get())}), S_OK);
    EXPECT_EQ(Raise(sink.get(), CHtmlView::kDispDocumentComplete, {browser, ByRef(done.get())}), S_OK);
    ASSERT_EQ(view.events.size(), 2u);
    EXPECT_EQ(view.events[0].kind, NavEvent::Complete);
    EXPECT_EQ(view.events[0].url, L"http://h/done");
    EXPECT_EQ(view.events[1].kind, NavEvent::Document);
    EXPECT_EQ(view.events[1].url, L"http://h/done");

    // NavigateError (pDisp, URL, Frame, StatusCode, Cancel).
    struct ErrorCase {
        const wchar_t* url;
        long status;
        VARIANT_BOOL expected;
    };
    const ErrorCase errorCases[] = {
        {L"http://h/quiet", 404, VARIANT_TRUE},
        {L"http://h/loud", static_cast<long>(0x800C0005) /* INET_E_RESOURCE_NOT_FOUND */, VARIANT_FALSE},
    };
    for (const ErrorCase& c : errorCases) {
        view.events.clear();
        CVariant url(c.url);
        CVariant status(c.status);
        VARIANT_BOOL flag = VARIANT_FALSE;
        ASSERT_EQ(Raise(sink.get(), CHtmlView::kDispNavigateError,
                        {browser, ByRef(url.get()), ByRef(frame.get()), ByRef(status.get()), BoolRef(&flag)}),
                  S_OK);
        ASSERT_EQ(view.events.size(), 1u);
        EXPECT_EQ(view.events[0].kind, NavEvent::Error);
        EXPECT_EQ(view.events[0].url, c.url);
        EXPECT_EQ(view.events[0].status, c.status);
        EXPECT_EQ(flag, c.expected);
    }

    // Arguments other than the declared ones, and events the view does not
    // handle, are left alone.
    view.events.clear();
    CVariant url(L"http://h/blocked");
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(Raise(sink.get(), CHtmlView::kDispBeforeNavigate2,
                    {browser, ByRef(url.get()), ByRef(empty.get()), ByRef(frame.get()), ByRef(empty.get()),
                     BoolRef(&flag)}),
              S_OK);
    EXPECT_EQ(Raise(sink.get(), 102 /* StatusTextChange */, {*url.get()}), S_OK);
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(flag, VARIANT_FALSE);
}

TEST_F(HtmlViewTest, ABrowserWithoutItsInterfaceFailsTheCreationAndLeavesNothing) {
    // The fake control stands in for the browser class; it has no
    // IWebBrowser2.
    test::FakeClassRegistration standIn(CLSID_WebBrowser);
    ASSERT_TRUE(standIn.ok());
    {
        CRecording<CHtmlView> view;
        EXPECT_FALSE(view.Create(m_parent, kViewId, RECT{0, 0, 200, 150}));
        EXPECT_EQ(view.GetHwnd(), nullptr);
        EXPECT_EQ(view.Browser(), nullptr);
        EXPECT_EQ(::GetWindow(m_parent, GW_CHILD), nullptr);
        EXPECT_FALSE(view.Navigate(L"http://h/"));
        ASSERT_EQ(test::CreatedFakes().size(), 1u);
        test::FakeControl& fake = *test::CreatedFakes()[0];
        EXPECT_EQ(fake.Refs(), 1u);  // the test's own reference alone
        EXPECT_EQ(fake.SiteRefsHeld(), 0);
        EXPECT_EQ(fake.Window(), nullptr);
        const std::vector<std::string>& log = fake.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), "Close"), log.end());
    }
    test::ReleaseFakes();
}

TEST_F(HtmlViewTest, TheParentGoingFirstReleasesTheBrowser) {
    CRecording<CHtmlView> view;
    ASSERT_TRUE(view.Create(m_parent, kViewId, RECT{0, 0, 200, 150}));
    ComPtr<IWebBrowser2> browser;
    {
        IWebBrowser2* live = view.Browser();
        live->AddRef();
        *browser.put() = live;
    }
    ::DestroyWindow(m_parent);
    m_parent = nullptr;
    EXPECT_EQ(view.GetHwnd(), nullptr);
    EXPECT_EQ(view.Browser(), nullptr);
    EXPECT_EQ(view.LocationURL(), L"");
    EXPECT_FALSE(view.Navigate(L"http://h/"));
    // Nothing but the test holds the browser now.
    EXPECT_EQ(browser->AddRef(), 2u);
    EXPECT_EQ(browser->Release(), 1u);
    ComPtr<IOleClientSite> site = test::ClientSiteOf(browser.get());
    EXPECT_FALSE(site);
}

}  // namespace
}  // namespace vexa
