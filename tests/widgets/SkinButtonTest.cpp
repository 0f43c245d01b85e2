// CSkinButton on real windows: the picture of each state, hover tracking,
// latching, bitmap replacement and the tooltip.
#include "tests/widgets/WidgetFixture.h"

namespace vexa::widget_test {
namespace {

// --- CSkinButton --------------------------------------------------------------

constexpr int kButtonA = 1000;
// Each image is a solid, distinct colour the size of the button, so the centre pixel of a snapshot
// shows which image was drawn.
constexpr int kButtonB = 1001;
constexpr COLORREF kNormal = RGB(255, 0, 0);
constexpr COLORREF kHover = RGB(0, 255, 0);
constexpr COLORREF kPressed = RGB(0, 0, 255);
constexpr COLORREF kDisabled = RGB(255, 255, 0);
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 30;

class SkinButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A is an ordinary default push button taken over; B is created by
        // the class itself right next to it.
        HWND a = CreateChild(L"BUTTON", L"A", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, kButtonWidth, kButtonHeight,
                             Parent(), kButtonA);
        ASSERT_TRUE(m_a.Attach(a));
        RECT rb{10 + kButtonWidth, 10, 10 + 2 * kButtonWidth, 10 + kButtonHeight};
        // B sits directly right of A and shares its top edge, so the pointer can pass straight
        // from one button to the other.
        ASSERT_TRUE(m_b.Create(Parent(), kButtonB, rb, L"B"));
        for (CSkinButton* button : {&m_a, &m_b})
            button->SetBitmaps(SolidBitmap(kNormal, kButtonWidth, kButtonHeight),
                               SolidBitmap(kHover, kButtonWidth, kButtonHeight),
                               SolidBitmap(kPressed, kButtonWidth, kButtonHeight),
                               SolidBitmap(kDisabled, kButtonWidth, kButtonHeight));
        Settle(m_a.GetHwnd());
        Settle(m_b.GetHwnd());
    }
    void TearDown() override {
        // Only A, which was taken over from an existing button, is detached here.
        m_a.Detach();
        WidgetTest::TearDown();
    }
    // Puts the pointer on `button` and hovers it.
    void Hover(CSkinButton& button) { MoveMouse(button.GetHwnd(), CentreOnScreen(button.GetHwnd())); }
    // Paints the button into a snapshot and samples its centre pixel.
    static COLORREF Shown(const CSkinButton& button) { return Snapshot(button.GetHwnd()).Centre(); }

    CSkinButton m_a;
    CSkinButton m_b;
};

TEST_F(SkinButtonTest, AttachMakesTheButtonOwnerDrawnWithoutTabStop) {
    for (HWND hwnd : {m_a.GetHwnd(), m_b.GetHwnd()}) {
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        // The button type is a value in the BS_TYPEMASK field, so A's BS_DEFPUSHBUTTON must be
        // replaced, not merely extended.
        EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
        // WS_TABSTOP is removed even from A, which was created with it.
        EXPECT_EQ(style & WS_TABSTOP, 0);
    }
    EXPECT_FALSE(m_a.IsHovered());
    EXPECT_EQ(Shown(m_a), kNormal);
}

struct ButtonStateCase {
    const char* name;
    bool toggle;
    bool latched;
    bool hover;
    bool pushed;
    bool disabled;
    CSkinButton::Image image;
    COLORREF shown;
};

void PrintTo(const ButtonStateCase& c, std::ostream* os) { *os << c.name; }

class SkinButtonState : public SkinButtonTest, public ::testing::WithParamInterface<ButtonStateCase> {};

// In toggle mode only the latch and hover count: latched gives Pressed even while hovered, and
// pushed or disabled are ignored. In plain mode hover wins over everything, including disabled and
// latched; after that, latched or pushed gives Pressed, then disabled gives Disabled.
TEST_P(SkinButtonState, ShowsThePictureOfTheState) {
    const ButtonStateCase& c = GetParam();
    m_a.SetToggleMode(c.toggle);
    m_a.SetLatched(c.latched);
    if (c.pushed) ::SendMessageW(m_a.GetHwnd(), BM_SETSTATE, TRUE, 0);
    if (c.disabled) ::EnableWindow(m_a.GetHwnd(), FALSE);
    if (c.hover) Hover(m_a);
    ASSERT_EQ(m_a.IsHovered(), c.hover);

    // Builds the same ODS_ flags an owner-draw request would carry, so ImageFor can be checked
    // without a paint.
    UINT itemState = (c.pushed ? ODS_SELECTED : 0) | (c.disabled ? ODS_DISABLED : 0);
    EXPECT_EQ(m_a.ImageFor(itemState), c.image);
    EXPECT_EQ(Shown(m_a), c.shown);
}

using Image = CSkinButton::Image;
INSTANTIATE_TEST_SUITE_P(
    Pictures, SkinButtonState,
    ::testing::Values(
        ButtonStateCase{"ToggleNormal", true, false, false, false, false, Image::Normal, kNormal},
        ButtonStateCase{"ToggleHover", true, false, true, false, false, Image::Hover, kHover},
        ButtonStateCase{"ToggleLatched", true, true, false, false, false, Image::Pressed, kPressed},
        ButtonStateCase{"ToggleLatchedWhileHovered", true, true, true, false, false, Image::Pressed, kPressed},
        ButtonStateCase{"ToggleIgnoresPushed", true, false, false, true, false, Image::Normal, kNormal},
        ButtonStateCase{"ToggleIgnoresDisabled", true, false, false, false, true, Image::Normal, kNormal},
        ButtonStateCase{"PlainNormal", false, false, false, false, false, Image::Normal, kNormal},
        ButtonStateCase{"PlainHover", false, false, true, false, false, Image::Hover, kHover},
        ButtonStateCase{"PlainPushed", false, false, false, true, false, Image::Pressed, kPressed},
        ButtonStateCase{"PlainDisabled", false, false, false, false, true, Image::Disabled, kDisabled},
        ButtonStateCase{"PlainDisabledButLatched", false, true, false, false, true, Image::Pressed, kPressed},
        ButtonStateCase{"PlainLatchedWhileHovered", false, true, true, false, false, Image::Hover, kHover},
        ButtonStateCase{"PlainDisabledWhileHovered", false, false, true, false, true, Image::Hover, kHover}),
    [](const ::testing::TestParamInfo<ButtonStateCase>& info) { return std::string(info.param.name); });

TEST_F(SkinButtonTest, HoverTakesTheCaptureAndNeedsNoHeldButton) {
    // Entering with the left button held does not start hovering and does not take the capture.
    MoveMouse(m_a.GetHwnd(), CentreOnScreen(m_a.GetHwnd()), MK_LBUTTON);
    EXPECT_FALSE(m_a.IsHovered());
    EXPECT_NE(::GetCapture(), m_a.GetHwnd());

    Hover(m_a);
    EXPECT_TRUE(m_a.IsHovered());
    EXPECT_EQ(::GetCapture(), m_a.GetHwnd());
    EXPECT_EQ(Shown(m_a), kHover);

    // Moving within the button changes nothing.
    POINT inside = CentreOnScreen(m_a.GetHwnd());
    // Five pixels right of the centre of a 40-wide button is still inside it.
    inside.x += 5;
    MoveMouse(m_a.GetHwnd(), inside);
    EXPECT_TRUE(m_a.IsHovered());
    EXPECT_EQ(::GetCapture(), m_a.GetHwnd());
}

struct HoverEndCase {
    const char* name;
    std::function<void(HWND parent, CSkinButton& a, CSkinButton& b)> act;
};

void PrintTo(const HoverEndCase& c, std::ostream* os) { *os << c.name; }

class SkinButtonHoverEnd : public SkinButtonTest, public ::testing::WithParamInterface<HoverEndCase> {};

// Each case ends an active hover in a different way, and all must repaint the normal image.
TEST_P(SkinButtonHoverEnd, ClearsTheHoverAtOnce) {
    Hover(m_a);
    ASSERT_TRUE(m_a.IsHovered());
    GetParam().act(Parent(), m_a, m_b);
    // Checked before any message is pumped: the change is immediate.
    EXPECT_FALSE(m_a.IsHovered());
    EXPECT_EQ(Shown(m_a), kNormal);
}

INSTANTIATE_TEST_SUITE_P(
    Events, SkinButtonHoverEnd,
    ::testing::Values(
        HoverEndCase{"StraightOntoTheNextButton",
                     [](HWND, CSkinButton& a, CSkinButton& b) {
                         // The captured button gets the move onto its neighbour.
                         MoveMouse(a.GetHwnd(), CentreOnScreen(b.GetHwnd()));
                         // The captured button A gets the move onto B and gives up the capture. B
                         // only starts hovering on its own move.
                         EXPECT_NE(::GetCapture(), a.GetHwnd());
                         MoveMouse(b.GetHwnd(), CentreOnScreen(b.GetHwnd()));
                         EXPECT_TRUE(b.IsHovered());
                         // B holds the capture afterwards, just as A did while hovered.
                         EXPECT_EQ(::GetCapture(), b.GetHwnd());
                     }},
        HoverEndCase{"OffTheButtonsWithTheLeftButtonHeld",
                     [](HWND, CSkinButton& a, CSkinButton&) {
                         RECT rc{};
                         ::GetWindowRect(a.GetHwnd(), &rc);
                         // A point 40 pixels below the button, with the left button held: the
                         // hover ends but the capture stays.
                         MoveMouse(a.GetHwnd(), {rc.left + 5, rc.bottom + 40}, MK_LBUTTON);
                         // A held button keeps the capture for the press.
                         EXPECT_EQ(::GetCapture(), a.GetHwnd());
                     }},
        HoverEndCase{"CaptureTakenAway",
                     [](HWND parent, CSkinButton&, CSkinButton&) { ::SetCapture(parent); }},
        HoverEndCase{"FocusLost",
                     [](HWND, CSkinButton& a, CSkinButton&) {
                         ::SendMessageW(a.GetHwnd(), WM_KILLFOCUS, 0, 0);
                     }}),
    [](const ::testing::TestParamInfo<HoverEndCase>& info) { return std::string(info.param.name); });

// Starting unlatched, only the steps that change the latch repaint: setting false again is a
// no-op, and setting true twice repaints once.
TEST_F(SkinButtonTest, SetLatchedRepaintsOnlyOnChange) {
    const struct {
        bool latched;
        bool repaints;
        COLORREF shown;
    } steps[] = {{false, false, kNormal}, {true, true, kPressed}, {true, false, kPressed}, {false, true, kNormal}};
    for (const auto& step : steps) {
        // The parent counts draws per control id, which shows whether SetLatched painted.
        const int before = m_parent.draws[kButtonA];
        m_a.SetLatched(step.latched);
        EXPECT_EQ(m_parent.draws[kButtonA] > before, step.repaints) << "latched " << step.latched;
        // No update region is left behind, so the repaint happens during the call rather than
        // being queued.
        EXPECT_FALSE(::GetUpdateRect(m_a.GetHwnd(), nullptr, FALSE));
        EXPECT_EQ(m_a.IsLatched(), step.latched);
        EXPECT_EQ(Shown(m_a), step.shown);
    }
}

TEST_F(SkinButtonTest, NewBitmapsReplaceAndFreeTheOldOnes) {
    const HBITMAP old[] = {m_a.GetBitmap(Image::Normal), m_a.GetBitmap(Image::Hover),
                           m_a.GetBitmap(Image::Pressed), m_a.GetBitmap(Image::Disabled)};
    const COLORREF grey = RGB(128, 128, 128);
    m_a.SetBitmaps(SolidBitmap(grey, kButtonWidth, kButtonHeight), SolidBitmap(kHover, kButtonWidth, kButtonHeight),
                   SolidBitmap(kPressed, kButtonWidth, kButtonHeight),
                   SolidBitmap(kDisabled, kButtonWidth, kButtonHeight));
    // GetObjectType returns 0 for a handle that no longer names a GDI object, so each old bitmap
    // must have been deleted.
    for (HBITMAP bitmap : old) EXPECT_EQ(::GetObjectType(bitmap), 0u);
    EXPECT_EQ(Shown(m_a), grey);
}

TEST_F(SkinButtonTest, TooltipShowsItsTextAndGoesWithTheButton) {
    // The tooltip window does not exist until the first SetToolTipText call.
    EXPECT_FALSE(m_b.GetToolTip().IsCreated());
    ASSERT_TRUE(m_b.SetToolTipText(L"关闭", true));
    HWND tip = m_b.GetToolTip().GetHwnd();
    ASSERT_TRUE(::IsWindow(tip));
    wchar_t className[64] = {};
    ::GetClassNameW(tip, className, 64);
    // The window created is a standard common-controls tooltip.
    EXPECT_STREQ(className, TOOLTIPS_CLASSW);
    EXPECT_EQ(m_b.GetToolTip().GetText(), L"关闭");
    EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);

    ASSERT_TRUE(m_b.SetToolTipText(L"Close", false));
    // A second call reuses the existing tooltip window and only replaces its text.
    EXPECT_EQ(m_b.GetToolTip().GetHwnd(), tip);
    EXPECT_EQ(m_b.GetToolTip().GetText(), L"Close");

    ::DestroyWindow(m_b.GetHwnd());
    // Destroying the button also destroys its tooltip window.
    EXPECT_FALSE(::IsWindow(tip));
}

}  // namespace
}  // namespace vexa::widget_test
