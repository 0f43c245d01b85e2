// CLinkLabel on real windows: text, fitting, colours, cursor, tooltip and
// the click message.
#include "tests/widgets/WidgetFixture.h"

namespace vexa::widget_test {
namespace {

// --- CLinkLabel ---------------------------------------------------------------

constexpr int kLinkId = 1200;
// The URL that Make installs unless told otherwise.
const wchar_t kUrl[] = L"http://www.example.com/vexa";
// Link, visited and hover colours are all distinct, so a snapshot can show which state painted the
// text.
constexpr COLORREF kLink = RGB(0, 0, 200);
constexpr COLORREF kVisited = RGB(120, 0, 120);
constexpr COLORREF kHoverLink = RGB(200, 0, 0);

class LinkLabelTest : public WidgetTest {
protected:
    // The URL is set before Attach, and the colours after it. With url null, the label has to
    // derive its URL from the window text.
    void Make(const wchar_t* text, DWORD style = SS_LEFT, const wchar_t* url = kUrl) {
        HWND hwnd = CreateChild(L"STATIC", text, style, 20, 100, 240, 40, Parent(), kLinkId);
        ASSERT_TRUE(hwnd);
        if (url) m_link.SetUrl(url);
        ASSERT_TRUE(m_link.Attach(hwnd));
        m_link.SetLinkColor(kLink);
        m_link.SetVisitedColor(kVisited);
        m_link.SetHoverColor(kHoverLink);
        // The parent is settled, not just the label, because autosizing can move the label within
        // its parent.
        Settle(Parent());
    }
    void TearDown() override {
        m_link.Detach();
        WidgetTest::TearDown();
    }
    // Measures the current window text in the label's font. That is the size autosizing is
    // expected to give the window.
    SIZE TextExtent() const {
        WindowDC dc(m_link.GetHwnd());
        SelectGuard select(dc.get(), m_link.GetFont());
        const std::wstring text = TextOf(m_link.GetHwnd());
        SIZE size{};
        ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    // Sends a press and a release at the same client point. Both are sent, so the label handles
    // them before Click returns.
    void Click(HWND at, POINT client) {
        ::SendMessageW(at, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        ::SendMessageW(at, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    }

    CLinkLabel m_link;
};

// An empty window text is replaced by the URL. SS_NOTIFY is added, since a static without it
// answers hit-tests as transparent and gets no mouse input.
TEST_F(LinkLabelTest, AnEmptyWindowTextShowsTheUrl) {
    Make(L"");
    EXPECT_EQ(TextOf(m_link.GetHwnd()), kUrl);
    EXPECT_EQ(m_link.GetUrl(), kUrl);
    EXPECT_TRUE(::GetWindowLongPtrW(m_link.GetHwnd(), GWL_STYLE) & SS_NOTIFY);
    Snapshot shot(m_link.GetHwnd());
    EXPECT_TRUE(shot.Contains(kLink));
}

// With no URL set, the window text serves as both the URL and the tooltip text.
TEST_F(LinkLabelTest, AnEmptyUrlTakesTheWindowText) {
    Make(L"www.example.org", SS_LEFT, nullptr);
    EXPECT_EQ(m_link.GetUrl(), L"www.example.org");
    EXPECT_EQ(m_link.GetToolTip().GetText(), L"www.example.org");
}

TEST_F(LinkLabelTest, TheTooltipShowsTheUrl) {
    Make(L"Home page");
    ASSERT_TRUE(m_link.GetToolTip().IsCreated());
    EXPECT_EQ(m_link.GetToolTip().GetText(), kUrl);
    EXPECT_EQ(::SendMessageW(m_link.GetToolTip().GetHwnd(), TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    // Changing the URL afterwards updates the tooltip and leaves the window text unchanged.
    m_link.SetUrl(L"http://other.example.com/");
    EXPECT_EQ(m_link.GetUrl(), L"http://other.example.com/");
    EXPECT_EQ(m_link.GetToolTip().GetText(), L"http://other.example.com/");
    EXPECT_EQ(TextOf(m_link.GetHwnd()), L"Home page");
}

struct FitCase {
    const char* name;
    DWORD style;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class LinkLabelFit : public LinkLabelTest, public ::testing::WithParamInterface<FitCase> {};

// The window shrinks to the text extent and is placed inside Make's original 240x40 rect. For
// example, text 30 wide with SS_CENTER gives left = 20 + (240 - 30) / 2 = 125, and with SS_RIGHT
// it gives 260 - 30 = 230.
TEST_P(LinkLabelFit, TheWindowTakesTheTextSizeAlignedLikeTheStatic) {
    const RECT before{20, 100, 260, 140};
    Make(L"Link", GetParam().style);
    const SIZE size = TextExtent();
    const RECT rc = RectInParent(m_link.GetHwnd());
    EXPECT_EQ(rc.right - rc.left, size.cx);
    EXPECT_EQ(rc.bottom - rc.top, size.cy);
    const DWORD style = GetParam().style;
    const int width = before.right - before.left;
    // The alignment is a value in the SS_TYPEMASK field, with SS_LEFT equal to zero, so it is
    // compared after masking rather than bit-tested.
    const LONG left = (style & SS_TYPEMASK) == SS_CENTER  ? before.left + (width - size.cx) / 2
                      : (style & SS_TYPEMASK) == SS_RIGHT ? before.right - size.cx
                                                          : before.left;
    // SS_CENTERIMAGE centres the text height within Make's original height of 40.
    const LONG top = (style & SS_CENTERIMAGE) ? before.top + (40 - size.cy) / 2 : before.top;
    EXPECT_EQ(rc.left, left);
    EXPECT_EQ(rc.top, top);
}

INSTANTIATE_TEST_SUITE_P(Alignments, LinkLabelFit,
                         ::testing::Values(FitCase{"Left", SS_LEFT}, FitCase{"Centre", SS_CENTER},
                                           FitCase{"Right", SS_RIGHT},
                                           FitCase{"LeftCentreImage", SS_LEFT | SS_CENTERIMAGE},
                                           FitCase{"CentreCentreImage", SS_CENTER | SS_CENTERIMAGE},
                                           FitCase{"RightCentreImage", SS_RIGHT | SS_CENTERIMAGE}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(LinkLabelTest, WithoutAutoSizeTheWindowKeepsItsSize) {
    HWND hwnd = CreateChild(L"STATIC", L"Link", SS_LEFT, 20, 100, 240, 40, Parent(), kLinkId);
    // SetAutoSize(false) is called before Attach, so the window keeps its 240x40 size when it is
    // taken over.
    m_link.SetAutoSize(false);
    ASSERT_TRUE(m_link.Attach(hwnd));
    const RECT rc = RectInParent(hwnd);
    EXPECT_EQ(rc.right - rc.left, 240);
    EXPECT_EQ(rc.bottom - rc.top, 40);
}

struct ClickCase {
    const char* name;
    bool otherOwner;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class LinkLabelClick : public LinkLabelTest, public ::testing::WithParamInterface<ClickCase> {};

// Runs for two owners: by default the parent, or after SetOwner a separate window, which must then
// be the only one notified.
TEST_P(LinkLabelClick, PostsTheClickMessageToItsOwner) {
    TestParent other;
    if (GetParam().otherOwner) {
        ASSERT_TRUE(other.Create(500, 100, 50, 50));
    }
    Make(L"Link");
    if (GetParam().otherOwner) m_link.SetOwner(other.GetHwnd());
    TestParent& owner = GetParam().otherOwner ? other : m_parent;

    // A release without a press on the label is no click.
    ::SendMessageW(m_link.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // A lone release does not count as a visit either.
    EXPECT_FALSE(m_link.IsVisited());
    Click(m_link.GetHwnd(), {2, 2});
    // The click message is posted, so messages are pumped until it arrives. PumpPending then
    // drains the rest, showing that exactly one was posted.
    ASSERT_TRUE(PumpUntil([&] { return !owner.clicks.empty(); }));
    PumpPending();
    ASSERT_EQ(owner.clicks.size(), 1u);
    // The click message carries zero in both wParam and lParam.
    EXPECT_EQ(owner.clicks[0].wParam, 0u);
    EXPECT_EQ(owner.clicks[0].lParam, 0);
    EXPECT_TRUE(m_link.IsVisited());
    if (GetParam().otherOwner) {
        EXPECT_TRUE(m_parent.clicks.empty());
    }
    // Pins the message number, since owners match on that exact value.
    EXPECT_EQ(kLinkLabelClickMessage, static_cast<UINT>(WM_USER + 40));
}

INSTANTIATE_TEST_SUITE_P(Owners, LinkLabelClick,
                         ::testing::Values(ClickCase{"Parent", false}, ClickCase{"SetOwner", true}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

struct LinkStateCase {
    const char* name;
    bool visited;
    bool inside;
    COLORREF colour;
};

void PrintTo(const LinkStateCase& c, std::ostream* os) { *os << c.name; }

class LinkLabelState : public LinkLabelTest, public ::testing::WithParamInterface<LinkStateCase> {};

// Visited state and pointer position together pick the text colour. The table shows hover winning
// over visited.
TEST_P(LinkLabelState, PointerAndVisitsChooseTheColour) {
    const LinkStateCase& c = GetParam();
    Make(L"Link text");
    m_link.SetVisited(c.visited);
    HWND hwnd = m_link.GetHwnd();
    // Moving onto the centre must start hovering and take the mouse capture.
    MoveMouse(hwnd, CentreOnScreen(hwnd));
    ASSERT_TRUE(m_link.IsHovered());
    EXPECT_EQ(::GetCapture(), hwnd);
    if (!c.inside) {
        RECT rc{};
        ::GetWindowRect(hwnd, &rc);
        // A point 20 pixels beyond the bottom-right corner is outside the label, so hovering ends
        // and the capture is released.
        MoveMouse(hwnd, {rc.right + 20, rc.bottom + 20});
        EXPECT_NE(::GetCapture(), hwnd);
    }
    EXPECT_EQ(m_link.IsHovered(), c.inside);
    EXPECT_EQ(m_link.GetCurrentColor(), c.colour);
    Snapshot shot(hwnd);
    EXPECT_TRUE(shot.Contains(c.colour));
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LinkLabelState,
    ::testing::Values(LinkStateCase{"Link", false, false, kLink},
                      LinkStateCase{"Visited", true, false, kVisited},
                      LinkStateCase{"Hover", false, true, kHoverLink},
                      LinkStateCase{"HoverWhenVisited", true, true, kHoverLink}),
    [](const ::testing::TestParamInfo<LinkStateCase>& info) { return std::string(info.param.name); });

TEST_F(LinkLabelTest, ShowsTheHandCursor) {
    Make(L"Link");
    ASSERT_TRUE(m_link.GetCursor());
    // WM_SETCURSOR over the client area must be answered TRUE, meaning handled, after the label
    // has set its own cursor.
    const LRESULT answered = ::SendMessageW(m_link.GetHwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link.GetHwnd()),
                                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(answered, TRUE);
    EXPECT_EQ(::GetCursor(), m_link.GetCursor());
}

// The tooltip window is destroyed with the control, and the wrapper then reports that no tooltip
// exists.
TEST_F(LinkLabelTest, DestroyingTheControlRemovesItsTooltip) {
    Make(L"Link");
    HWND tip = m_link.GetToolTip().GetHwnd();
    ASSERT_TRUE(::IsWindow(tip));
    ::DestroyWindow(m_link.GetHwnd());
    EXPECT_FALSE(::IsWindow(tip));
    EXPECT_FALSE(m_link.GetToolTip().IsCreated());
}

}  // namespace
}  // namespace vexa::widget_test
