// The player's web view with the system's web browser control: the view's
// name, class style and place in a dialog, the site's answers to the
// browser's document host (no borders, scroll bars, menus or message boxes)
// as one COM identity with the browser's site, and page commands: "app:"
// addresses in any case are cancelled and handed to the program, every
// other address loads.
#include "player/HtmlCtrl.h"
#include "tests/htmlview/HtmlTestSupport.h"
#include "tests/support/Pump.h"

#include <functional>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::ClientOf;
using test::CRecording;
using test::NavEvent;
using test::RectIn;

// The dialog resource must hold the statics IDC_BEFORE, IDC_VIEW and IDC_AFTER, in that order
// among its children, as CreateFromStaticTakesTheStaticsPlace checks.
constexpr UINT IDD_PANEL = 400;
constexpr int IDC_BEFORE = 401;
constexpr int IDC_VIEW = 1008;
constexpr int IDC_AFTER = 402;
// A deliberately generous wait for a navigation or a page command to finish.
constexpr DWORD kNavigationMs = 20000;

// A view that records its hooks and the page commands it is handed.
class CCommandCtrl : public CRecording<CHtmlCtrl> {
public:
    // Commands in the order the control handed them over.
    std::vector<std::wstring> commands;

protected:
    void OnAppCommand(const std::wstring& command) override { commands.push_back(command); }
};

// Returns TRUE only for WM_INITDIALOG so the dialog sets its default focus; for every other
// message it returns FALSE and leaves the message to default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class HtmlCtrlTest : public test::WebViewTest {
protected:
    // The dialog and the views in it are destroyed before the base class destroys the parent and
    // calls OleUninitialize.
    void TearDown() override {
        if (m_dialog && ::IsWindow(m_dialog)) ::DestroyWindow(m_dialog);
        WebViewTest::TearDown();
    }

    // A modeless dialog with no owner, shown without activation.
    HWND OpenPanel() {
        m_dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PANEL), nullptr,
                                        PlainDialogProc, 0);
        if (m_dialog) ::ShowWindow(m_dialog, SW_SHOWNOACTIVATE);
        return m_dialog;
    }

    // Tests that destroy the dialog themselves reset this so TearDown does not touch it.
    HWND m_dialog = nullptr;
};

// Counts only direct children, by walking the sibling chain from the first child.
int CountChildren(HWND parent) {
    int count = 0;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) ++count;
    return count;
}

TEST_F(HtmlCtrlTest, TheProgramsViewIsNamedAndTakesDoubleClicks) {
    RHtmlView view;
    const RECT rect{5, 5, 5 + 320, 5 + 200};
    ASSERT_TRUE(view.Create(m_parent, IDC_VIEW, rect));
    HWND hwnd = view.GetHwnd();
    ASSERT_NE(view.Browser(), nullptr);
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    EXPECT_STREQ(title, L"RHtmlView");
    EXPECT_NE(::GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS, 0u);
    EXPECT_EQ(RectIn(hwnd, m_parent), rect);
    // The view's child with id 0xE900 must exist and fill the view's whole client area.
    HWND host = ::GetDlgItem(hwnd, 0xE900);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(RectIn(host, hwnd), ClientOf(hwnd));
}

TEST_F(HtmlCtrlTest, TheSiteStripsTheBrowsersOwnUserInterface) {
    RHtmlView view;
    ASSERT_TRUE(view.Create(m_parent, IDC_VIEW, RECT{0, 0, 300, 200}));
    ComPtr<IOleClientSite> site = test::ClientSiteOf(view.Browser());
    ASSERT_TRUE(site);
    ComPtr<IDocHostUIHandler> handler;
    ASSERT_EQ(site.As(handler), S_OK);

    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
    // GetHostInfo rewrites the size field with the value pinned here instead of keeping the
    // caller's sizeof.
    EXPECT_EQ(info.cbSize, 12u);
    EXPECT_EQ(info.dwFlags, 0x0Eu);
    EXPECT_EQ(info.dwFlags,
              static_cast<DWORD>(DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO));
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
    EXPECT_EQ(info.pchHostCss, nullptr);
    EXPECT_EQ(info.pchHostNS, nullptr);
    // A null info pointer is refused with E_POINTER rather than written to.
    EXPECT_EQ(handler->GetHostInfo(nullptr), E_POINTER);

    // Every kind of context menu counts as shown: the browser shows none.
    POINT at{10, 10};
    for (DWORD kind : {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE, CONTEXT_MENU_CONTROL, CONTEXT_MENU_TABLE,
                       CONTEXT_MENU_TEXTSELECT, CONTEXT_MENU_ANCHOR, CONTEXT_MENU_UNKNOWN}) {
        // S_OK tells the browser the menu was handled, so it shows none of its own.
        EXPECT_EQ(handler->ShowContextMenu(kind, &at, nullptr, nullptr), S_OK) << kind;
    }
    EXPECT_EQ(handler->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->HideUI(), S_OK);
    EXPECT_EQ(handler->UpdateUI(), S_OK);

    // The rest is left to the browser, with every out-pointer cleared.
    struct Case {
        const char* label;
        // Each call gets a pointer slot; hasOut says whether the method writes to it and so
        // whether the slot must come back null.
        std::function<HRESULT(void*& out)> call;
        bool hasOut;
    };
    MSG msg{};
    RECT border{};
    wchar_t url[] = L"http://h/";
    const Case cases[] = {
        {"EnableModeless", [&](void*&) { return handler->EnableModeless(TRUE); }, false},
        {"OnDocWindowActivate", [&](void*&) { return handler->OnDocWindowActivate(TRUE); }, false},
        {"OnFrameWindowActivate", [&](void*&) { return handler->OnFrameWindowActivate(TRUE); }, false},
        {"ResizeBorder", [&](void*&) { return handler->ResizeBorder(&border, nullptr, TRUE); }, false},
        {"TranslateAccelerator", [&](void*&) { return handler->TranslateAccelerator(&msg, nullptr, 0); }, false},
        {"GetOptionKeyPath",
         [&](void*& out) { return handler->GetOptionKeyPath(reinterpret_cast<LPOLESTR*>(&out), 0); }, true},
        {"GetDropTarget",
         [&](void*& out) { return handler->GetDropTarget(nullptr, reinterpret_cast<IDropTarget**>(&out)); }, true},
        {"GetExternal", [&](void*& out) { return handler->GetExternal(reinterpret_cast<IDispatch**>(&out)); }, true},
        {"TranslateUrl",
         [&](void*& out) { return handler->TranslateUrl(0, url, reinterpret_cast<LPWSTR*>(&out)); }, true},
        {"FilterDataObject",
         [&](void*& out) { return handler->FilterDataObject(nullptr, reinterpret_cast<IDataObject**>(&out)); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A non-null sentinel, so a null slot afterwards proves the handler cleared it.
        void* out = &info;  // anything but null
        EXPECT_EQ(c.call(out), E_NOTIMPL);
        if (c.hasOut) {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST_F(HtmlCtrlTest, ThePagesMessageBoxesAndHelpAreSwallowed) {
    RHtmlView view;
    ASSERT_TRUE(view.Create(m_parent, IDC_VIEW, RECT{0, 0, 300, 200}));
    ComPtr<IOleClientSite> site = test::ClientSiteOf(view.Browser());
    ASSERT_TRUE(site);
    ComPtr<IDocHostShowUI> showUI;
    ASSERT_EQ(site.As(showUI), S_OK);

    // Each box answers as if the user had closed it.
    struct Case {
        DWORD type;
        // The button each box type must report without being shown; for example, MB_YESNO answers
        // IDNO.
        LRESULT answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONEXCLAMATION, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNO, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
    };
    wchar_t text[] = L"hello";
    wchar_t caption[] = L"page";
    for (const Case& c : cases) {
        // A sentinel that no case expects, so a result left unwritten fails the check.
        LRESULT answer = -7;
        EXPECT_EQ(showUI->ShowMessage(view.GetHwnd(), text, caption, c.type, nullptr, 0, &answer), S_OK) << c.type;
        EXPECT_EQ(answer, c.answer) << c.type;
    }
    // A null result pointer is accepted and still returns S_OK.
    EXPECT_EQ(showUI->ShowMessage(view.GetHwnd(), text, caption, MB_OK, nullptr, 0, nullptr), S_OK);
    wchar_t helpFile[] = L"help.chm";
    EXPECT_EQ(showUI->ShowHelp(view.GetHwnd(), helpFile, HELP_CONTEXT, 1, POINT{0, 0}, nullptr), S_OK);
}

TEST_F(HtmlCtrlTest, TheSitesInterfacesAreOneObject) {
    RHtmlView view;
    ASSERT_TRUE(view.Create(m_parent, IDC_VIEW, RECT{0, 0, 300, 200}));
    ComPtr<IOleClientSite> site = test::ClientSiteOf(view.Browser());
    ASSERT_TRUE(site);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(site.As(identity), S_OK);
    ComPtr<IDocHostUIHandler> handler;
    ComPtr<IDocHostShowUI> showUI;
    ASSERT_EQ(site.As(handler), S_OK);
    ASSERT_EQ(site.As(showUI), S_OK);

    // From each interface every other one is found, and IUnknown is the
    // site's.
    std::vector<IUnknown*> parts = {site.get(), handler.get(), showUI.get()};
    for (IUnknown* part : parts) {
        for (const IID* iid : {&IID_IUnknown, &IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleControlSite,
                               &IID_IDispatch, &__uuidof(IDocHostUIHandler), &__uuidof(IDocHostShowUI)}) {
            ComPtr<IUnknown> found;
            ASSERT_EQ(part->QueryInterface(*iid, found.put_void()), S_OK);
            ComPtr<IUnknown> back;
            ASSERT_EQ(found->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
            EXPECT_EQ(back.get(), identity.get());
        }
        ComPtr<IDocHostUIHandler> sameHandler;
        ASSERT_EQ(part->QueryInterface(__uuidof(IDocHostUIHandler), sameHandler.put_void()), S_OK);
        EXPECT_EQ(sameHandler.get(), handler.get());
        // An interface the site lacks gives E_NOINTERFACE and clears the out-pointer, which starts
        // out non-null.
        void* none = part;
        EXPECT_EQ(part->QueryInterface(IID_IPersist, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    // One reference count for all of them.
    const ULONG base = site->AddRef();
    EXPECT_EQ(handler->AddRef(), base + 1);
    EXPECT_EQ(showUI->AddRef(), base + 2);
    EXPECT_EQ(showUI->Release(), base + 1);
    EXPECT_EQ(handler->Release(), base);
    EXPECT_EQ(site->Release(), base - 1);
}

TEST_F(HtmlCtrlTest, CreateFromStaticTakesTheStaticsPlace) {
    HWND dialog = OpenPanel();
    ASSERT_NE(dialog, nullptr);
    HWND placeholder = ::GetDlgItem(dialog, IDC_VIEW);
    HWND before = ::GetDlgItem(dialog, IDC_BEFORE);
    HWND after = ::GetDlgItem(dialog, IDC_AFTER);
    ASSERT_TRUE(placeholder && before && after);
    // The placeholder's place is taken before the swap so the view can be compared with it
    // afterwards.
    const RECT rect = RectIn(placeholder, dialog);
    const int children = CountChildren(dialog);

    CHtmlCtrl missing;
    // An unknown control id fails without leaving a window behind or changing the dialog's
    // children.
    EXPECT_FALSE(missing.CreateFromStatic(dialog, 999));
    EXPECT_EQ(missing.GetHwnd(), nullptr);
    EXPECT_EQ(CountChildren(dialog), children);

    CHtmlCtrl ctrl;
    // The static is replaced, not covered: it is destroyed, and the view takes its id, rectangle
    // and z-order slot between IDC_BEFORE and IDC_AFTER, so the child count stays the same.
    ASSERT_TRUE(ctrl.CreateFromStatic(dialog, IDC_VIEW));
    HWND hwnd = ctrl.GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(::IsWindow(placeholder));
    EXPECT_EQ(::GetDlgItem(dialog, IDC_VIEW), hwnd);
    EXPECT_EQ(::GetDlgCtrlID(hwnd), IDC_VIEW);
    EXPECT_EQ(RectIn(hwnd, dialog), rect);
    EXPECT_EQ(CountChildren(dialog), children);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_EQ(::GetWindow(before, GW_HWNDNEXT), hwnd);
    EXPECT_EQ(::GetWindow(hwnd, GW_HWNDNEXT), after);
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    EXPECT_STREQ(title, L"RHtmlView");
    HWND host = ::GetDlgItem(hwnd, 0xE900);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(RectIn(host, hwnd), ClientOf(hwnd));
    // Once created, the view is not created again.
    EXPECT_FALSE(ctrl.CreateFromStatic(dialog, IDC_BEFORE));
    EXPECT_TRUE(::IsWindow(before));

    // A click gets the default answer: the view activates nothing of its
    // own.
    const LPARAM click = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
    EXPECT_EQ(::SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(dialog), click),
              ::DefWindowProcW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(dialog), click));
}

TEST_F(HtmlCtrlTest, TheControlOutlivesItsWindowAndLetsTheBrowserGo) {
    HWND dialog = OpenPanel();
    ASSERT_NE(dialog, nullptr);
    CHtmlCtrl ctrl;
    ASSERT_TRUE(ctrl.CreateFromStatic(dialog, IDC_VIEW));
    ComPtr<IWebBrowser2> browser;
    {
        // The extra AddRef gives the test its own reference, held in the ComPtr, that outlives the
        // control's.
        IWebBrowser2* live = ctrl.Browser();
        ASSERT_NE(live, nullptr);
        live->AddRef();
        *browser.put() = live;
    }
    ::DestroyWindow(dialog);
    m_dialog = nullptr;
    // The member object is still whole, without window or browser.
    EXPECT_EQ(ctrl.GetHwnd(), nullptr);
    EXPECT_EQ(ctrl.Browser(), nullptr);
    EXPECT_EQ(ctrl.LocationURL(), L"");
    // AddRef giving 2 shows the ComPtr's reference is now the only one, so the control released
    // the browser when its window went away.
    EXPECT_EQ(browser->AddRef(), 2u);
    EXPECT_EQ(browser->Release(), 1u);

    // The object going first takes its window out of the dialog.
    dialog = OpenPanel();
    ASSERT_NE(dialog, nullptr);
    HWND hwnd = nullptr;
    {
        // A control destroyed while its dialog lives must destroy its own window, leaving no child
        // with IDC_VIEW.
        CHtmlCtrl member;
        ASSERT_TRUE(member.CreateFromStatic(dialog, IDC_VIEW));
        hwnd = member.GetHwnd();
    }
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(::GetDlgItem(dialog, IDC_VIEW), nullptr);
}

TEST_F(HtmlCtrlTest, AppAddressesAreCommandsAndTheOthersLoad) {
    test::CTestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    test::HttpReply page;
    // Both paths serve the same page, which links to an "app:" address.
    page.body = "<html><body><a href=\"app:x\">x</a></body></html>";
    page.contentType = "text/html";
    server.Script("/hot.html", page);
    server.Script("/table.html", page);
    const std::wstring hot = test::Wide(server.Url("/hot.html"));
    const std::wstring table = test::Wide(server.Url("/table.html"));

    HWND dialog = OpenPanel();
    ASSERT_NE(dialog, nullptr);
    CCommandCtrl ctrl;
    // With the server set, each recorded hook also notes how many requests the server had logged
    // by then.
    ctrl.server = &server;
    ASSERT_TRUE(ctrl.CreateFromStatic(dialog, IDC_VIEW));

    // An ordinary address loads: the hook ran before the server was asked.
    ASSERT_TRUE(ctrl.Navigate(hot));
    ASSERT_TRUE(test::PumpUntil([&] { return server.RequestCount("/hot.html") == 1 && ctrl.Ended(hot); },
                                kNavigationMs))
        << ctrl.Dump();
    ASSERT_EQ(ctrl.Count(NavEvent::Before, hot), 1u);
    EXPECT_FALSE(ctrl.events.front().cancel);
    // Zero logged requests at BeforeNavigate2 shows the hook ran before the browser asked the
    // server.
    EXPECT_EQ(ctrl.events.front().serverRequests, 0u);
    const std::wstring shown = ctrl.LocationURL();
    EXPECT_EQ(shown, hot);

    // Page commands in any case: cancelled, handed over, nothing loads.
    struct Case {
        const wchar_t* url;
        const wchar_t* command;
    };
    const Case cases[] = {
        {L"app:x", L"x"},
        {L"APP:x", L"x"},
    };
    // For each case the navigation is cancelled, the text after "app:" is handed to OnAppCommand,
    // and the shown address stays the loaded page.
    for (const Case& c : cases) {
        const size_t handed = ctrl.commands.size();
        ASSERT_TRUE(ctrl.Navigate(c.url));
        ASSERT_TRUE(test::PumpUntil([&] { return ctrl.commands.size() > handed; }, kNavigationMs)) << ctrl.Dump();
        ASSERT_EQ(ctrl.commands.size(), handed + 1);
        EXPECT_EQ(ctrl.commands.back(), c.command);
        EXPECT_EQ(ctrl.LocationURL(), shown);
    }

    // The next ordinary address loads as before; the commands never turned
    // into a navigation of their own.
    ASSERT_TRUE(ctrl.Navigate(table));
    ASSERT_TRUE(test::PumpUntil([&] { return server.RequestCount("/table.html") == 1 && ctrl.Ended(table); },
                                kNavigationMs))
        << ctrl.Dump();
    EXPECT_EQ(ctrl.commands, (std::vector<std::wstring>{L"x", L"x"}));
    for (const NavEvent& e : ctrl.events) {
        // In this test only the page commands start with 'a' or 'A'; the loaded pages use the
        // server's http addresses.
        const bool command = e.url.size() >= 4 && (e.url[0] == L'a' || e.url[0] == L'A');
        if (e.kind == NavEvent::Before) {
            EXPECT_EQ(e.cancel, command) << ctrl.Dump();
        }
        if (command) {
            EXPECT_EQ(e.kind, NavEvent::Before) << ctrl.Dump();
        }
    }
    // One request per ordinary page: the commands never reached the server.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(ctrl.LocationURL(), table);
}

// SplitPageCommand accepts only "app:", in any case, at the very start of the address, and writes
// everything after it; for example "aPp:play?id=5&b=c" gives "play?id=5&b=c" and "app:" gives an
// empty text, while " app:x", "apps:x" and "app" are refused and leave the text untouched.
TEST(PageCommandTest, OnlyTheAppPrefixInAnyCaseMakesACommand) {
    struct Case {
        const wchar_t* url;
        bool command;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"app:x", true, L"x"},
        {L"APP:x", true, L"x"},
        {L"aPp:play?id=5&b=c", true, L"play?id=5&b=c"},
        {L"app:", true, L""},
        {L"app://x", true, L"//x"},
        {L"app", false, L""},
        {L"apps:x", false, L""},
        {L" app:x", false, L""},
        {L"http://h/app:x", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring text = L"untouched";
        EXPECT_EQ(CHtmlCtrl::SplitPageCommand(c.url, text), c.command) << c.url;
        EXPECT_EQ(text, c.command ? std::wstring(c.text) : std::wstring(L"untouched")) << c.url;
    }
}

}  // namespace
}  // namespace vexa
