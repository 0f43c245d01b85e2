// The skinned widgets on real windows: which picture a bitmap button shows
// in each state, its hover tracking, latching and tooltip; the label's
// fonts, colours, erasing and painting; the link label's text, fitting,
// colours, cursor, tooltip and click message.
#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/Label.h"
#include "skin/LinkLabel.h"
#include "skin/SkinButton.h"
#include "tests/support/Pump.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::PumpPending;
using test::PumpUntil;

// Window class shared by every TestParent, including the second owner in the click test. Create
// returns false whenever RegisterClass fails, and the tests assert that Create succeeds, so
// registering a class that already exists must still succeed.
constexpr wchar_t kParentClass[] = L"VexaWidgetTestParent";
// Default prefill of a Snapshot, and the colour expected under a transparent label, where nothing
// else is drawn.
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Where the real pointer waits, far from every test window.
constexpr POINT kParkedPointer{1200, 760};

// A top-level window hosting the widgets: draws skinned buttons through the
// WM_DRAWITEM hook, counting draws per control id, and records the link
// labels' click messages.
class TestParent : public CWindow {
public:
    // The wParam and lParam of one click message, kept in the order the messages arrive.
    struct Posted {
        WPARAM wParam;
        LPARAM lParam;
    };

    // Registers the class and then creates a visible, topmost popup at screen position (x, y).
    // Fails without creating a window if registration fails.
    bool Create(int x, int y, int width, int height) {
        if (!RegisterClass(kParentClass, CS_HREDRAW | CS_VREDRAW, nullptr, ::GetSysColorBrush(COLOR_WINDOW)))
            return false;
        return CWindow::Create(kParentClass, L"widgets", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_TOPMOST, x,
                               y, width, height, nullptr);
    }

    // Keyed by the control id taken from DRAWITEMSTRUCT::CtlID. operator[] inserts a zero for an
    // id not seen yet, so reading draws[kButtonA] before any draw gives 0.
    std::map<UINT, int> draws;
    // Appended in arrival order; the click test expects exactly one entry after a click.
    std::vector<Posted> clicks;

protected:
    // Returning false leaves the message unhandled by this override. Only skinned-button draws and
    // link clicks are claimed.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Draws that CSkinButton::DrawItem does not accept are neither counted nor claimed.
            if (!CSkinButton::DrawItem(item)) return false;
            ++draws[item->CtlID];
            // TRUE is the WM_DRAWITEM answer that reports the item as drawn.
            result = TRUE;
            return true;
        }
        // The click is recorded with its parameters untouched; result is left as it was.
        if (msg == kLinkLabelClickMessage) {
            clicks.push_back({wParam, lParam});
            return true;
        }
        return false;
    }
};

// The client area of a window as it paints itself through WM_PRINTCLIENT
// into a memory bitmap prefilled with `fill`.
class Snapshot {
public:
    // The client rect starts at (0,0), so right and bottom are the width and height. The fill
    // comes before WM_PRINTCLIENT, so any pixel the window leaves unpainted keeps `fill`. With the
    // default flags no erase is requested; the label tests add PRF_ERASEBKGND to get their
    // background.
    Snapshot(HWND hwnd, UINT flags = PRF_CLIENT, COLORREF fill = kWhite) {
        ::GetClientRect(hwnd, &m_rect);
        // The screen DC is only a template; it is released when the constructor returns.
        WindowDC screen(nullptr);
        m_dc.reset(::CreateCompatibleDC(screen.get()));
        // The bitmap is made compatible with the screen and not with m_dc, because a new memory DC
        // holds a 1x1 monochrome bitmap and would yield a monochrome picture.
        m_bitmap.reset(::CreateCompatibleBitmap(screen.get(), m_rect.right, m_rect.bottom));
        // The previous object is kept so the destructor can select it back. A bitmap still
        // selected into a DC cannot be deleted.
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
        UniqueBrush brush(::CreateSolidBrush(fill));
        ::FillRect(m_dc.get(), &m_rect, brush.get());
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()), flags);
    }
    // The body runs before the members are destroyed, so the bitmap is already deselected when
    // m_bitmap and then m_dc free their handles.
    ~Snapshot() { ::SelectObject(m_dc.get(), m_old); }
    // Copies would share and free the same DC and bitmap twice.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // Reads the memory bitmap, not the screen, so overlapping windows cannot change the result.
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc.get(), x, y); }
    // For a 40x30 button this reads pixel (20, 15).
    COLORREF Centre() const { return At(m_rect.right / 2, m_rect.bottom / 2); }
    // Scans every pixel with GetPixel, 9600 calls for a 240x40 link label. An empty client rect
    // always gives false.
    bool Contains(COLORREF color) const {
        for (int y = 0; y < m_rect.bottom; ++y)
            for (int x = 0; x < m_rect.right; ++x)
                if (At(x, y) == color) return true;
        return false;
    }

private:
    // Client coordinates; left and top are always 0.
    RECT m_rect{};
    // Owns the memory DC that the window prints into.
    UniqueMemDC m_dc;
    // Declared after m_dc, so it is destroyed before the DC.
    UniqueBitmap m_bitmap;
    // The object m_bitmap displaced in m_dc; restored on destruction.
    HGDIOBJ m_old = nullptr;
};

// Locals are destroyed in reverse order, so the SelectGuard deselects the bitmap before the memory
// DC is deleted. The caller then owns a bitmap that is not selected anywhere.
UniqueBitmap SolidBitmap(COLORREF color, int width, int height) {
    WindowDC screen(nullptr);
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(dc.get(), bitmap.get());
    UniqueBrush brush(::CreateSolidBrush(color));
    RECT rc{0, 0, width, height};
    ::FillRect(dc.get(), &rc, brush.get());
    return bitmap;
}

// WS_CHILD and WS_VISIBLE are always added to `style`. The id travels in the HMENU slot, as Win32
// expects for child windows, and null is returned if creation fails.
HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width, int height,
                 HWND parent, int id) {
    return ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                             nullptr);
}

// Text longer than 255 characters is cut short. The buffer starts zeroed, so a failed call gives
// an empty string.
std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

// Maps both corners from the screen into the parent's client coordinates, so results compare
// directly with the x and y passed to CreateChild.
RECT RectInParent(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Window rect (110,110)-(150,140) gives (130,125), using integer division.
POINT CentreOnScreen(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Tells `receiver` (the window under the point or the one holding the
// capture) that the pointer moved to `screen`. The real pointer stays parked
// away from the test windows: the moves it reports carry no button state and
// would contradict the moves sent here.
void MoveMouse(HWND receiver, POINT screen, WPARAM keys = 0) {
    // The point can lie outside the receiver, for example below a captured button, and then gives
    // client coordinates outside its client area. MAKELPARAM keeps the low 16 bits of each, so
    // negative values survive for GET_X_LPARAM and GET_Y_LPARAM.
    POINT client = screen;
    ::ScreenToClient(receiver, &client);
    ::SendMessageW(receiver, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
}

// Starts zeroed, so a failed GetObjectW leaves an empty face name and zero height.
LOGFONTW LogFontOf(HFONT font) {
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof(lf), &lf);
    return lf;
}

// A parent window, active and painted, for every widget test.
class WidgetTest : public ::testing::Test {
protected:
    // The pointer is parked before any window exists, so the real pointer never sits over a test
    // window. SetUp waits until the parent is really active, because SetForegroundWindow may take
    // effect only after messages are pumped.
    void SetUp() override {
        ::SetCursorPos(kParkedPointer.x, kParkedPointer.y);
        ASSERT_TRUE(m_parent.Create(100, 100, 320, 240));
        ::SetForegroundWindow(m_parent.GetHwnd());
        ::SetActiveWindow(m_parent.GetHwnd());
        // Fails the test if activation does not arrive within PumpUntil's limit.
        ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_parent.GetHwnd(); }));
    }
    // The capture is released before the parent is destroyed so no hover capture from a test
    // carries over. The pump then handles the messages the destruction leaves queued.
    void TearDown() override {
        ::ReleaseCapture();
        m_parent.Destroy();
        PumpPending();
    }
    // The parent of every widget created by the tests.
    HWND Parent() const { return m_parent.GetHwnd(); }
    // Waits until nothing of `hwnd` is left to paint.
    static void Settle(HWND hwnd) {
        // GetUpdateRect with a null rect returns nonzero while any part of the window still waits
        // for WM_PAINT.
        EXPECT_TRUE(PumpUntil([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE); }));
    }

    // Also receives the link label's clicks unless a test sets another owner.
    TestParent m_parent;
};

// --- CSkinButton --------------------------------------------------------------

constexpr int kButtonA = 1000;
// A and B get distinct ids so draws can be counted per button.
constexpr int kButtonB = 1001;
// Each picture is one pure, distinct colour, so the centre pixel alone tells which bitmap was
// drawn.
constexpr COLORREF kNormal = RGB(255, 0, 0);
// Drawn while the pointer hovers the button.
constexpr COLORREF kHover = RGB(0, 255, 0);
// Drawn for a pushed or latched button.
constexpr COLORREF kPressed = RGB(0, 0, 255);
// Drawn for a disabled plain button.
constexpr COLORREF kDisabled = RGB(255, 255, 0);
// The bitmaps are exactly button-sized, so the centre pixel always falls inside the picture.
constexpr int kButtonWidth = 40;
// Height shared by both buttons and their bitmaps.
constexpr int kButtonHeight = 30;

// Two adjacent skinned buttons on the parent, each with four solid-colour pictures.
class SkinButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        // The parent must exist before the buttons can be created on it.
        WidgetTest::SetUp();
        // A is an ordinary default push button taken over; B is created by
        // the class itself right next to it.
        HWND a = CreateChild(L"BUTTON", L"A", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, kButtonWidth, kButtonHeight,
                             Parent(), kButtonA);
        // Attach takes over a BUTTON window created outside the class. The first test expects its
        // style to become owner-drawn with no tab stop.
        ASSERT_TRUE(m_a.Attach(a));
        // B spans x 50 to 90, so it starts where A ends. The hover test relies on this to move
        // straight from one button onto the other.
        RECT rb{10 + kButtonWidth, 10, 10 + 2 * kButtonWidth, 10 + kButtonHeight};
        // B is created by CSkinButton itself, in parent coordinates.
        ASSERT_TRUE(m_b.Create(Parent(), kButtonB, rb, L"B"));
        // SetBitmaps receives owning handles. The replacement test expects the button to delete
        // the old set when it is given a new one.
        for (CSkinButton* button : {&m_a, &m_b})
            button->SetBitmaps(SolidBitmap(kNormal, kButtonWidth, kButtonHeight),
                               SolidBitmap(kHover, kButtonWidth, kButtonHeight),
                               SolidBitmap(kPressed, kButtonWidth, kButtonHeight),
                               SolidBitmap(kDisabled, kButtonWidth, kButtonHeight));
        // Pending paints are finished first, so later draw counts and update-region checks start
        // from zero work.
        Settle(m_a.GetHwnd());
        Settle(m_b.GetHwnd());
    }
    // A is detached because its window was created outside the class. B is left attached and goes
    // away with the parent's children.
    void TearDown() override {
        m_a.Detach();
        WidgetTest::TearDown();
    }
    // Puts the pointer on `button` and hovers it.
    void Hover(CSkinButton& button) { MoveMouse(button.GetHwnd(), CentreOnScreen(button.GetHwnd())); }
    // The temporary Snapshot is destroyed at the end of the full-expression, after the centre
    // pixel is read.
    static COLORREF Shown(const CSkinButton& button) { return Snapshot(button.GetHwnd()).Centre(); }

    // Button A, the one checked by most tests.
    CSkinButton m_a;
    // Button B, the right-hand neighbour.
    CSkinButton m_b;
};

// Both ways of getting a button, attaching and creating, are expected to give the same style.
TEST_F(SkinButtonTest, AttachMakesTheButtonOwnerDrawnWithoutTabStop) {
    // Checks both buttons in turn.
    for (HWND hwnd : {m_a.GetHwnd(), m_b.GetHwnd()}) {
        // Reads the current style after the attach or create.
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        // BS_TYPEMASK isolates the button type from other style bits such as BS_DEFPUSHBUTTON.
        EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
        // WS_TABSTOP was given to A on creation and is expected to be gone.
        EXPECT_EQ(style & WS_TABSTOP, 0);
    }
    // No hover before any pointer move reaches the button.
    EXPECT_FALSE(m_a.IsHovered());
    // A fresh button shows its Normal picture.
    EXPECT_EQ(Shown(m_a), kNormal);
}

// One row of the picture table: toggle and latched configure the button; hover, pushed and
// disabled are the live states; image is what ImageFor must choose and shown is the expected
// centre colour.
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

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ButtonStateCase& c, std::ostream* os) { *os << c.name; }

// A parameterised SkinButtonTest; each instance gets one ButtonStateCase.
class SkinButtonState : public SkinButtonTest, public ::testing::WithParamInterface<ButtonStateCase> {};

// The mode and latch are set first, then push and disable, and hover last. Hovering after
// disabling checks that a disabled plain button can still report hover.
TEST_P(SkinButtonState, ShowsThePictureOfTheState) {
    // The case for this instance.
    const ButtonStateCase& c = GetParam();
    // Toggle mode is set before the latch, so the latch applies in the right mode.
    m_a.SetToggleMode(c.toggle);
    // The latch is set in every case, false as well as true.
    m_a.SetLatched(c.latched);
    // BM_SETSTATE with TRUE sets the pushed look, which an owner-drawn button receives as
    // ODS_SELECTED.
    if (c.pushed) ::SendMessageW(m_a.GetHwnd(), BM_SETSTATE, TRUE, 0);
    // The disable arrives before any hover, so hover is tested on a window that is already
    // disabled.
    if (c.disabled) ::EnableWindow(m_a.GetHwnd(), FALSE);
    // Hover is applied last, after every other state.
    if (c.hover) Hover(m_a);
    // ASSERT stops the case before the colour checks if the hover state itself is wrong.
    ASSERT_EQ(m_a.IsHovered(), c.hover);

    // Rebuilds the itemState bits a real WM_DRAWITEM would carry, so the choice can be checked
    // apart from the drawing.
    UINT itemState = (c.pushed ? ODS_SELECTED : 0) | (c.disabled ? ODS_DISABLED : 0);
    // The choice for the rebuilt itemState must match the expected image.
    EXPECT_EQ(m_a.ImageFor(itemState), c.image);
    // The drawing must show the expected picture.
    EXPECT_EQ(Shown(m_a), c.shown);
}

using Image = CSkinButton::Image;
// Toggle buttons show Pressed only when latched, and otherwise Normal or Hover, ignoring pushed
// and disabled. Plain buttons rank hover over latch, and latch over disabled:
// PlainDisabledButLatched shows blue, while PlainLatchedWhileHovered shows green.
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

// A move carrying MK_LBUTTON must neither start hovering nor take the capture. A move with no
// buttons must do both.
TEST_F(SkinButtonTest, HoverTakesTheCaptureAndNeedsNoHeldButton) {
    // The move reaches the centre of A with the left button flagged.
    MoveMouse(m_a.GetHwnd(), CentreOnScreen(m_a.GetHwnd()), MK_LBUTTON);
    // A held button does not start a hover.
    EXPECT_FALSE(m_a.IsHovered());
    // Nor does it take the capture.
    EXPECT_NE(::GetCapture(), m_a.GetHwnd());

    // The same point without MK_LBUTTON starts the hover.
    Hover(m_a);
    // The plain move starts hovering.
    EXPECT_TRUE(m_a.IsHovered());
    // The capture lets the button see the move that later leaves it.
    EXPECT_EQ(::GetCapture(), m_a.GetHwnd());
    // The Hover picture is shown at once.
    EXPECT_EQ(Shown(m_a), kHover);

    // Moving within the button changes nothing.
    POINT inside = CentreOnScreen(m_a.GetHwnd());
    // The centre is at x 20 of 40, so x 25 is still inside.
    inside.x += 5;
    // The move arrives on the captured button again.
    MoveMouse(m_a.GetHwnd(), inside);
    // Still hovered after the move.
    EXPECT_TRUE(m_a.IsHovered());
    // Still holding the capture.
    EXPECT_EQ(::GetCapture(), m_a.GetHwnd());
}

// A named action that should end A's hover; act gets the parent and both buttons.
struct HoverEndCase {
    const char* name;
    std::function<void(HWND parent, CSkinButton& a, CSkinButton& b)> act;
};

// Prints the case by name.
void PrintTo(const HoverEndCase& c, std::ostream* os) { *os << c.name; }

// A parameterised SkinButtonTest; each instance ends the hover in one way.
class SkinButtonHoverEnd : public SkinButtonTest, public ::testing::WithParamInterface<HoverEndCase> {};

// Each action runs on a hovered A.
TEST_P(SkinButtonHoverEnd, ClearsTheHoverAtOnce) {
    // Starts from a hovered A.
    Hover(m_a);
    // The hover must be in place before the action.
    ASSERT_TRUE(m_a.IsHovered());
    // The action may also make its own checks, such as where the capture goes.
    GetParam().act(Parent(), m_a, m_b);
    // Checked before any message is pumped: the change is immediate.
    EXPECT_FALSE(m_a.IsHovered());
    // The Normal picture is shown again.
    EXPECT_EQ(Shown(m_a), kNormal);
}

// Ending a hover by moving onto B, moving off with the button held, losing the capture, and losing
// the focus.
INSTANTIATE_TEST_SUITE_P(
    Events, SkinButtonHoverEnd,
    ::testing::Values(
        HoverEndCase{"StraightOntoTheNextButton",
                     [](HWND, CSkinButton& a, CSkinButton& b) {
                         // The captured button gets the move onto its neighbour.
                         MoveMouse(a.GetHwnd(), CentreOnScreen(b.GetHwnd()));
                         // A move outside A's rect is expected to make A release the capture.
                         EXPECT_NE(::GetCapture(), a.GetHwnd());
                         // With no capture left, the window under the point, here B, gets the next
                         // move, so it is sent there directly.
                         MoveMouse(b.GetHwnd(), CentreOnScreen(b.GetHwnd()));
                         // B is now hovered.
                         EXPECT_TRUE(b.IsHovered());
                         // B now holds the capture.
                         EXPECT_EQ(::GetCapture(), b.GetHwnd());
                     }},
        HoverEndCase{"OffTheButtonsWithTheLeftButtonHeld",
                     [](HWND, CSkinButton& a, CSkinButton&) {
                         // A's screen rect, used to place the point.
                         RECT rc{};
                         ::GetWindowRect(a.GetHwnd(), &rc);
                         // A point 40 pixels below A, over neither button, with the left button
                         // flagged.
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

// Unlike the label setters, SetLatched is expected to repaint only when the value changes. The
// first step sets false on an already unlatched button and must draw nothing.
TEST_F(SkinButtonTest, SetLatchedRepaintsOnlyOnChange) {
    const struct {
        bool latched;
        bool repaints;
        COLORREF shown;
    } steps[] = {{false, false, kNormal}, {true, true, kPressed}, {true, false, kPressed}, {false, true, kNormal}};
    // Applies each step in order, so each step starts from the state the previous one left.
    for (const auto& step : steps) {
        // The count is read before the call; operator[] yields 0 if A has not been drawn yet.
        const int before = m_parent.draws[kButtonA];
        // A needed repaint happens inside this call. The draw count rises without any message
        // pumping.
        m_a.SetLatched(step.latched);
        // Compares whether a draw happened with whether one was expected.
        EXPECT_EQ(m_parent.draws[kButtonA] > before, step.repaints) << "latched " << step.latched;
        // No invalidation is left pending, so the repaint is not merely scheduled.
        EXPECT_FALSE(::GetUpdateRect(m_a.GetHwnd(), nullptr, FALSE));
        // The latch reads back as set.
        EXPECT_EQ(m_a.IsLatched(), step.latched);
        // The picture matches the latch.
        EXPECT_EQ(Shown(m_a), step.shown);
    }
}

// The old handles are saved so they can be tested after replacement.
TEST_F(SkinButtonTest, NewBitmapsReplaceAndFreeTheOldOnes) {
    // Old handles of all four pictures, read before the replacement.
    const HBITMAP old[] = {m_a.GetBitmap(Image::Normal), m_a.GetBitmap(Image::Hover),
                           m_a.GetBitmap(Image::Pressed), m_a.GetBitmap(Image::Disabled)};
    // Only the Normal picture changes colour, so the centre pixel shows whether the new set is
    // used.
    const COLORREF grey = RGB(128, 128, 128);
    // The new set replaces the old one.
    m_a.SetBitmaps(SolidBitmap(grey, kButtonWidth, kButtonHeight), SolidBitmap(kHover, kButtonWidth, kButtonHeight),
                   SolidBitmap(kPressed, kButtonWidth, kButtonHeight),
                   SolidBitmap(kDisabled, kButtonWidth, kButtonHeight));
    // GetObjectType returns 0 for a handle that no longer names a GDI object, so all four old
    // bitmaps must have been deleted.
    for (HBITMAP bitmap : old) EXPECT_EQ(::GetObjectType(bitmap), 0u);
    // The new Normal picture is shown.
    EXPECT_EQ(Shown(m_a), grey);
}

// The tooltip window does not exist until text is first set. A second call reuses the same window
// and only replaces the text.
TEST_F(SkinButtonTest, TooltipShowsItsTextAndGoesWithTheButton) {
    // No tooltip before any text is set.
    EXPECT_FALSE(m_b.GetToolTip().IsCreated());
    // A non-ASCII text checks that the wide string comes back unchanged.
    ASSERT_TRUE(m_b.SetToolTipText(L"关闭", true));
    // The tooltip window, which later must be destroyed along with the button.
    HWND tip = m_b.GetToolTip().GetHwnd();
    // A window now exists for the tooltip.
    ASSERT_TRUE(::IsWindow(tip));
    // Room for the class name.
    wchar_t className[64] = {};
    ::GetClassNameW(tip, className, 64);
    // The window is a common-controls tooltip.
    EXPECT_STREQ(className, TOOLTIPS_CLASSW);
    // The text comes back as set.
    EXPECT_EQ(m_b.GetToolTip().GetText(), L"关闭");
    // The initial delay is expected to be 500 ms.
    EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);

    // The second call passes false.
    ASSERT_TRUE(m_b.SetToolTipText(L"Close", false));
    // The same window is kept.
    EXPECT_EQ(m_b.GetToolTip().GetHwnd(), tip);
    // Only the text changes.
    EXPECT_EQ(m_b.GetToolTip().GetText(), L"Close");

    ::DestroyWindow(m_b.GetHwnd());
    // Destroying the button must also destroy its tooltip window.
    EXPECT_FALSE(::IsWindow(tip));
}

// --- CLabel -------------------------------------------------------------------

constexpr int kLabelId = 1100;

// Vertical dots per inch of the display: the resolution the point and height conversions are
// checked against.
int DisplayPpi() {
    // A DC for the whole display.
    UniqueMemDC display(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    // LOGPIXELSY is the vertical resolution.
    return ::GetDeviceCaps(display.get(), LOGPIXELSY);
}

// The height is -(points * ppi / 72), with integer division before negation. At 96 ppi, 10 points
// is 960 / 72 = 13, so -13, and converting back gives 13 * 72 / 96 = 9, which truncates 9.75.
TEST(LabelConversion, PointsAndHeightsThroughTheDisplayResolution) {
    // Read once for the whole test.
    const int ppi = DisplayPpi();
    // A zero resolution would make the expected values meaningless.
    ASSERT_GT(ppi, 0);
    // Sizes from 6 to 72 points.
    for (int points : {6, 8, 9, 10, 12, 16, 72}) {
        // The expected height for this display.
        const int height = -(points * ppi / 72);
        // Points to height matches the formula.
        EXPECT_EQ(CLabel::HeightFromPoints(points), height) << points;
        // The sign of the height is ignored when converting back.
        EXPECT_EQ(CLabel::PointsFromHeight(height), std::abs(height * 72 / ppi)) << points;
        // A positive height converts to the same points as its negative.
        EXPECT_EQ(CLabel::PointsFromHeight(-height), CLabel::PointsFromHeight(height)) << points;
    }
    // Exact heights are known only for a 96 ppi display; other resolutions get only the formula
    // checks.
    if (ppi == 96) {
        // Known pairs at 96 ppi.
        const struct {
            int points;
            int height;
        } known[] = {{8, -10}, {9, -12}, {10, -13}, {12, -16}, {72, -96}};
        // Each known pair must match.
        for (const auto& k : known) EXPECT_EQ(CLabel::HeightFromPoints(k.points), k.height) << k.points;
        // The worked truncation from 9.75 points.
        EXPECT_EQ(CLabel::PointsFromHeight(-13), 9);  // 9.75 points, truncated
    }
}

// Label tests on a STATIC control that a CLabel takes over.
class LabelTest : public WidgetTest {
protected:
    // A static with `style`, given `font` when not null, taken over.
    void Make(DWORD style, HFONT font, const wchar_t* text = L"Label", int width = 120, int height = 40) {
        // Always placed at (10, 60) in the parent.
        HWND hwnd = CreateChild(L"STATIC", text, style, 10, 60, width, height, Parent(), kLabelId);
        // A failed creation stops the test.
        ASSERT_TRUE(hwnd);
        // The font is set before Attach so the label starts from it. FALSE asks the static not to
        // redraw.
        if (font) ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The label takes over the static.
        ASSERT_TRUE(m_label.Attach(hwnd));
        // Settling empties the update region, so the setter tests can tell whether a setter
        // invalidated the window.
        Settle(hwnd);
    }
    // The label is detached before the parent destroys the static.
    void TearDown() override {
        // Releases the static before it is destroyed.
        m_label.Detach();
        // The base destroys the parent.
        WidgetTest::TearDown();
    }

    // The label under test.
    CLabel m_label;
    // Height -15 is checked later as the label's inherited height. Declared after m_label, it is
    // deleted first; the tests expect the label to hold its own copy, not this handle.
    UniqueFont m_controlFont{::CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                           L"Tahoma")};
};

// Colours come from the system and the font from the control.
TEST_F(LabelTest, DefaultsFollowTheSystemAndTheControlsFont) {
    // A left-aligned static with the Tahoma font.
    Make(SS_LEFT, m_controlFont.get());
    // Text colour defaults to the button text colour.
    EXPECT_EQ(m_label.GetTextColor(), ::GetSysColor(COLOR_BTNTEXT));
    // Background defaults to the button face colour.
    EXPECT_EQ(m_label.GetBkColor(), ::GetSysColor(COLOR_BTNFACE));
    // Opaque by default.
    EXPECT_FALSE(m_label.IsTransparent());
    // No bold, italic or underline by default.
    EXPECT_FALSE(m_label.IsBold() || m_label.IsItalic() || m_label.IsUnderline());
    // The height matches the control's font.
    EXPECT_EQ(m_label.GetFontHeight(), -15);
    // The label has a font.
    ASSERT_TRUE(m_label.GetFont());
    // The label's font is not the control's handle.
    EXPECT_NE(m_label.GetFont(), m_controlFont.get());  // a copy, owned by the label
    // The face of the copy is Tahoma.
    EXPECT_STREQ(LogFontOf(m_label.GetFont()).lfFaceName, L"Tahoma");
}

// With no WM_SETFONT, the label is expected to start from DEFAULT_GUI_FONT's height and face.
TEST_F(LabelTest, WithoutAControlFontTheDefaultGuiFontIsCopied) {
    // No font is given.
    Make(SS_LEFT, nullptr);
    // The stock GUI font's description.
    const LOGFONTW gui = LogFontOf(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    // The height is copied from the stock font.
    EXPECT_EQ(m_label.GetFontHeight(), gui.lfHeight);
    // The face is copied from the stock font.
    EXPECT_STREQ(m_label.GetLogFont().lfFaceName, gui.lfFaceName);
}

// apply runs a setter with the given redraw flag; check verifies its effect.
struct LabelSetterCase {
    const char* name;
    std::function<void(CLabel&, bool redraw)> apply;
    std::function<void(const CLabel&)> check;
};

// Prints the case by name.
void PrintTo(const LabelSetterCase& c, std::ostream* os) { *os << c.name; }

// A parameterised LabelTest; each instance covers one setter.
class LabelSetter : public LabelTest, public ::testing::WithParamInterface<LabelSetterCase> {};

// The second apply sets the same value again and must still invalidate. Unlike SetLatched, these
// setters repaint on request even without a change.
TEST_P(LabelSetter, ChangesTheLabelAndRedrawsOnlyWhenAsked) {
    // Every setter starts from the same Tahoma label.
    Make(SS_LEFT, m_controlFont.get());
    // The setter without redraw.
    GetParam().apply(m_label, false);
    // Make settled the label, so any update region here could only come from the setter.
    EXPECT_FALSE(::GetUpdateRect(m_label.GetHwnd(), nullptr, FALSE));
    // The effect is in place without a redraw.
    GetParam().check(m_label);
    // The same setter with redraw.
    GetParam().apply(m_label, true);
    // The repaint is only scheduled, not done at once.
    EXPECT_TRUE(::GetUpdateRect(m_label.GetHwnd(), nullptr, FALSE));
    // The effect is unchanged after the second call.
    GetParam().check(m_label);
}

// Arial, height -20, bold and italic. All other fields stay zero.
LOGFONTW ArialDescription() {
    // Starts zeroed.
    LOGFONTW lf{};
    // Differs from the control font's -15.
    lf.lfHeight = -20;
    // Bold is part of the description.
    lf.lfWeight = FW_BOLD;
    // Italic is part of the description.
    lf.lfItalic = TRUE;
    ::wcscpy(lf.lfFaceName, L"Arial");
    // Returned by value for each use.
    return lf;
}

// Every label setter, with its read-back checks.
INSTANTIATE_TEST_SUITE_P(
    Setters, LabelSetter,
    ::testing::Values(
        LabelSetterCase{"TextColor", [](CLabel& l, bool r) { l.SetTextColor(RGB(1, 2, 3), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetTextColor(), RGB(1, 2, 3)); }},
        LabelSetterCase{"BkColor", [](CLabel& l, bool r) { l.SetBkColor(RGB(4, 5, 6), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetBkColor(), RGB(4, 5, 6)); }},
        LabelSetterCase{"Transparent", [](CLabel& l, bool r) { l.SetTransparent(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(l.IsTransparent()); }},
        LabelSetterCase{"Icon",
                        [](CLabel& l, bool r) { l.SetIcon(::LoadIconW(nullptr, IDI_APPLICATION), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetIcon(), ::LoadIconW(nullptr, IDI_APPLICATION)); }},
        LabelSetterCase{"FontSize", [](CLabel& l, bool r) { l.SetFontSize(12, r); },
                        [](const CLabel& l) {
                            // The size in points is stored as a height.
                            EXPECT_EQ(l.GetFontHeight(), CLabel::HeightFromPoints(12));
                            // GetFontSize returns the round-tripped points, not the 12 that was
                            // set.
                            EXPECT_EQ(l.GetFontSize(), CLabel::PointsFromHeight(CLabel::HeightFromPoints(12)));
                            // The font object has the new height.
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfHeight, CLabel::HeightFromPoints(12));
                        }},
        LabelSetterCase{"Bold", [](CLabel& l, bool r) { l.SetFontBold(true, r); },
                        [](const CLabel& l) {
                            // The flag reads back.
                            EXPECT_TRUE(l.IsBold());
                            // The font weight reads back as bold.
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfWeight, FW_BOLD);
                        }},
        LabelSetterCase{"Italic", [](CLabel& l, bool r) { l.SetFontItalic(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(LogFontOf(l.GetFont()).lfItalic); }},
        LabelSetterCase{"Underline", [](CLabel& l, bool r) { l.SetFontUnderline(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(LogFontOf(l.GetFont()).lfUnderline); }},
        LabelSetterCase{"FontName", [](CLabel& l, bool r) { l.SetFontName(L"Arial", r); },
                        [](const CLabel& l) {
                            // The face changes.
                            EXPECT_STREQ(LogFontOf(l.GetFont()).lfFaceName, L"Arial");
                            // The height stays -15.
                            EXPECT_EQ(l.GetFontHeight(), -15);
                        }},
        LabelSetterCase{"FontNameColorAndSize",
                        [](CLabel& l, bool r) { l.SetFontName(L"Arial", RGB(7, 8, 9), 16, r); },
                        [](const CLabel& l) {
                            // The face changes.
                            EXPECT_STREQ(LogFontOf(l.GetFont()).lfFaceName, L"Arial");
                            // The colour changes in the same call.
                            EXPECT_EQ(l.GetTextColor(), RGB(7, 8, 9));
                            // The size changes in the same call.
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfHeight, CLabel::HeightFromPoints(16));
                        }},
        LabelSetterCase{"FontObjectKeepsTheLabelsHeightAndStyle",
                        [](CLabel& l, bool r) {
                            // Bold is set first without redraw, to show that SetFont(HFONT) keeps
                            // the label's style.
                            l.SetFontBold(true, false);
                            // An Arial font that is -20, bold and italic.
                            const LOGFONTW arial = ArialDescription();
                            // The font is deleted when the lambda returns. The check can read the
                            // label's font only if the label built its own.
                            UniqueFont font(::CreateFontIndirectW(&arial));
                            // Only the face is expected to come from this font.
                            l.SetFont(font.get(), r);
                        },
                        [](const CLabel& l) {
                            // The font the label built.
                            const LOGFONTW lf = LogFontOf(l.GetFont());
                            // The face is taken from the font object.
                            EXPECT_STREQ(lf.lfFaceName, L"Arial");
                            // The label's height is kept, not Arial's -20.
                            EXPECT_EQ(lf.lfHeight, -15);
                            // The label's bold is kept.
                            EXPECT_EQ(lf.lfWeight, FW_BOLD);
                            // The font object's italic is not taken.
                            EXPECT_FALSE(lf.lfItalic);
                        }},
        LabelSetterCase{"FontDescription", [](CLabel& l, bool r) { l.SetFont(ArialDescription(), r); },
                        [](const CLabel& l) {
                            // Unlike the HFONT overload, the LOGFONT setter takes the whole
                            // description.
                            const LOGFONTW lf = LogFontOf(l.GetFont());
                            // The face is taken.
                            EXPECT_STREQ(lf.lfFaceName, L"Arial");
                            // The height is taken.
                            EXPECT_EQ(lf.lfHeight, -20);
                            // The stored height follows.
                            EXPECT_EQ(l.GetFontHeight(), -20);
                            // Bold is taken.
                            EXPECT_TRUE(l.IsBold());
                            // Italic is taken.
                            EXPECT_TRUE(lf.lfItalic);
                        }}),
    [](const ::testing::TestParamInfo<LabelSetterCase>& info) { return std::string(info.param.name); });

// In both modes WM_ERASEBKGND must return TRUE. Only the opaque mode paints its background colour.
TEST_F(LabelTest, ErasingFillsTheBackgroundUnlessTransparent) {
    // The label with the Tahoma font.
    Make(SS_LEFT, m_controlFont.get());
    // A colour distinct from the white prefill.
    const COLORREF green = RGB(0, 160, 0);
    // Stays set for both passes.
    m_label.SetBkColor(green);
    // Opaque first, then transparent.
    for (bool transparent : {false, true}) {
        // Set without redraw before each erase.
        m_label.SetTransparent(transparent);
        // Template for the memory DC.
        WindowDC screen(nullptr);
        // The DC the label erases into.
        UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
        // An 8x8 target is enough to sample one pixel.
        UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 8, 8));
        // The bitmap is deselected when the pass ends.
        SelectGuard select(dc.get(), bitmap.get());
        // The whole 8x8 target.
        RECT all{0, 0, 8, 8};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        // TRUE even when transparent: the erase is claimed as handled.
        EXPECT_EQ(::SendMessageW(m_label.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), TRUE);
        // Pixel (2,2) is inside the erased area.
        EXPECT_EQ(::GetPixel(dc.get(), 2, 2), transparent ? kWhite : green) << "transparent " << transparent;
    }
}

// Text and background colours both appear in a real paint.
TEST_F(LabelTest, PaintsTextInItsColoursOverItsBackground) {
    // A centred label, 150 by 40.
    Make(SS_CENTER | SS_CENTERIMAGE, m_controlFont.get(), L"Label text", 150, 40);
    // Text colour to look for.
    const COLORREF text = RGB(200, 0, 0);
    // Background colour for the corner pixel.
    const COLORREF back = RGB(0, 0, 160);
    // Set without redraw.
    m_label.SetTextColor(text);
    // Set without redraw.
    m_label.SetBkColor(back);
    m_label.SetFontUnderline(true);  // the underline is solid text colour
    // PRF_ERASEBKGND makes the print erase first, which is where the background colour comes from.
    Snapshot shot(m_label.GetHwnd(), PRF_CLIENT | PRF_ERASEBKGND);
    // Pixel (1,1) lies left of the centred text.
    EXPECT_EQ(shot.At(1, 1), back);
    // Contains needs an exact colour match somewhere in the client area.
    EXPECT_TRUE(shot.Contains(text));
}

// An icon replaces the text.
TEST_F(LabelTest, AnIconIsDrawnCentredInsteadOfTheText) {
    // A 64 by 64 label.
    Make(SS_LEFT, m_controlFont.get(), L"Text", 64, 64);
    // The icon's colour, looked for at the centre.
    const COLORREF iconColour = RGB(0, 128, 128);
    // The icon's colour bitmap.
    UniqueBitmap colour = SolidBitmap(iconColour, 16, 16);
    // A 1-plane, 1-bit mask whose contents are undefined until filled, so it is blackened next.
    UniqueBitmap mask(::CreateBitmap(16, 16, 1, 1, nullptr));
    {
        // A DC compatible with the screen; a monochrome bitmap can be selected into any memory DC.
        UniqueMemDC dc(::CreateCompatibleDC(nullptr));
        // The mask is deselected when the block ends.
        SelectGuard select(dc.get(), mask.get());
        ::PatBlt(dc.get(), 0, 0, 16, 16, BLACKNESS);  // opaque everywhere
    }
    // fIcon TRUE makes an icon, so the hotspot is ignored. An all-black mask lets every colour
    // pixel show.
    ICONINFO info{TRUE, 0, 0, mask.get(), colour.get()};
    // The icon handle is owned here.
    UniqueIcon icon(::CreateIconIndirect(&info));
    // Stops the test if no icon was made.
    ASSERT_TRUE(icon);
    // Magenta text would be detectable, so its absence shows the text was not drawn.
    m_label.SetTextColor(RGB(255, 0, 255));
    // Background for the corner check.
    m_label.SetBkColor(RGB(0, 0, 160));
    // The icon replaces the text.
    m_label.SetIcon(icon.get());
    // The print includes the erase.
    Snapshot shot(m_label.GetHwnd(), PRF_CLIENT | PRF_ERASEBKGND);
    // Centred in 64x64, the 16x16 icon covers 24 to 40, which includes the centre (32,32).
    EXPECT_EQ(shot.Centre(), iconColour);
    // Pixel (2,2) lies outside the icon, on the background.
    EXPECT_EQ(shot.At(2, 2), RGB(0, 0, 160));
    // No text pixels appear anywhere.
    EXPECT_FALSE(shot.Contains(RGB(255, 0, 255)));
}

// --- CLinkLabel ---------------------------------------------------------------

constexpr int kLinkId = 1200;
// The default URL given by Make. Compared with the window text when the static starts empty.
const wchar_t kUrl[] = L"http://www.example.com/vexa";
// The three colours are distinct, so both GetCurrentColor and a snapshot identify the state.
constexpr COLORREF kLink = RGB(0, 0, 200);
// The visited colour.
constexpr COLORREF kVisited = RGB(120, 0, 120);
// The hover colour.
constexpr COLORREF kHoverLink = RGB(200, 0, 0);

// Link label tests on a STATIC control.
class LinkLabelTest : public WidgetTest {
protected:
    // The URL is set before Attach so the attach can use it for the text and tooltip. Colours are
    // set afterwards.
    void Make(const wchar_t* text, DWORD style = SS_LEFT, const wchar_t* url = kUrl) {
        // Always created at (20, 100), 240 by 40.
        HWND hwnd = CreateChild(L"STATIC", text, style, 20, 100, 240, 40, Parent(), kLinkId);
        // A failed creation stops the test.
        ASSERT_TRUE(hwnd);
        // A null url leaves the URL unset, so the fallback to the window text can be tested.
        if (url) m_link.SetUrl(url);
        // The link takes over the static.
        ASSERT_TRUE(m_link.Attach(hwnd));
        // Link colour, set after attach.
        m_link.SetLinkColor(kLink);
        // Visited colour.
        m_link.SetVisitedColor(kVisited);
        // Hover colour.
        m_link.SetHoverColor(kHoverLink);
        // The parent has settled before the test starts.
        Settle(Parent());
    }
    // The link is detached before the parent destroys the static.
    void TearDown() override {
        // Releases the static.
        m_link.Detach();
        // The base destroys the parent.
        WidgetTest::TearDown();
    }
    // Measures the window text in the label's own font. The fit test expects the window to take
    // exactly this size.
    SIZE TextExtent() const {
        // The label's DC.
        WindowDC dc(m_link.GetHwnd());
        // The DC's previous font is put back on return.
        SelectGuard select(dc.get(), m_link.GetFont());
        // The text the label shows.
        const std::wstring text = TextOf(m_link.GetHwnd());
        // Filled by the measure.
        SIZE size{};
        ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
        // Width and height of the text.
        return size;
    }
    // Press then release at one client point, sent directly, so both are handled before the call
    // returns.
    void Click(HWND at, POINT client) {
        ::SendMessageW(at, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        ::SendMessageW(at, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    }

    // The link under test.
    CLinkLabel m_link;
};

// An empty window text takes the URL.
TEST_F(LinkLabelTest, AnEmptyWindowTextShowsTheUrl) {
    // The static starts with no text.
    Make(L"");
    // The URL becomes the window text.
    EXPECT_EQ(TextOf(m_link.GetHwnd()), kUrl);
    // The URL is unchanged.
    EXPECT_EQ(m_link.GetUrl(), kUrl);
    // A static without SS_NOTIFY reports itself transparent to hit tests and gets no mouse
    // messages, so the link needs this bit.
    EXPECT_TRUE(::GetWindowLongPtrW(m_link.GetHwnd(), GWL_STYLE) & SS_NOTIFY);
    // A print of the label.
    Snapshot shot(m_link.GetHwnd());
    // The text is drawn in the link colour.
    EXPECT_TRUE(shot.Contains(kLink));
}

// With no URL, the window text becomes the URL and the tooltip text.
TEST_F(LinkLabelTest, AnEmptyUrlTakesTheWindowText) {
    // Text given, URL left unset.
    Make(L"www.example.org", SS_LEFT, nullptr);
    // The text becomes the URL.
    EXPECT_EQ(m_link.GetUrl(), L"www.example.org");
    // The tooltip shows it too.
    EXPECT_EQ(m_link.GetToolTip().GetText(), L"www.example.org");
}

// The tooltip follows the URL.
TEST_F(LinkLabelTest, TheTooltipShowsTheUrl) {
    // Window text and URL differ here.
    Make(L"Home page");
    // Attach created the tooltip.
    ASSERT_TRUE(m_link.GetToolTip().IsCreated());
    // The tooltip shows the URL, not the text.
    EXPECT_EQ(m_link.GetToolTip().GetText(), kUrl);
    // The same 500 ms initial delay as the button tooltip.
    EXPECT_EQ(::SendMessageW(m_link.GetToolTip().GetHwnd(), TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    // The URL changes after attach.
    m_link.SetUrl(L"http://other.example.com/");
    // The new URL reads back.
    EXPECT_EQ(m_link.GetUrl(), L"http://other.example.com/");
    // The tooltip follows the URL change.
    EXPECT_EQ(m_link.GetToolTip().GetText(), L"http://other.example.com/");
    // The window text is left alone.
    EXPECT_EQ(TextOf(m_link.GetHwnd()), L"Home page");
}

// One alignment style for the fit test.
struct FitCase {
    const char* name;
    DWORD style;
};

// Prints the case by name.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// A parameterised LinkLabelTest; each instance has one style.
class LinkLabelFit : public LinkLabelTest, public ::testing::WithParamInterface<FitCase> {};

// Centred: a text 30 wide gives left 20 + (240 - 30) / 2 = 125. With SS_CENTERIMAGE, a text 16
// high gives top 100 + (40 - 16) / 2 = 112.
TEST_P(LinkLabelFit, TheWindowTakesTheTextSizeAlignedLikeTheStatic) {
    // The creation rect in parent coordinates, as passed by Make.
    const RECT before{20, 100, 260, 140};
    // Attach resizes the window to the text.
    Make(L"Link", GetParam().style);
    // The measured text size.
    const SIZE size = TextExtent();
    // The window's rect after the attach.
    const RECT rc = RectInParent(m_link.GetHwnd());
    // The width is exactly the text's.
    EXPECT_EQ(rc.right - rc.left, size.cx);
    // The height is exactly the text's.
    EXPECT_EQ(rc.bottom - rc.top, size.cy);
    // The style of this case.
    const DWORD style = GetParam().style;
    // 240, the creation width.
    const int width = before.right - before.left;
    // SS_TYPEMASK isolates the alignment. Right alignment keeps the right edge at 260.
    const LONG left = (style & SS_TYPEMASK) == SS_CENTER  ? before.left + (width - size.cx) / 2
                      : (style & SS_TYPEMASK) == SS_RIGHT ? before.right - size.cx
                                                          : before.left;
    // 40 is the creation height. Without SS_CENTERIMAGE the top edge stays at 100.
    const LONG top = (style & SS_CENTERIMAGE) ? before.top + (40 - size.cy) / 2 : before.top;
    // The left edge follows the alignment.
    EXPECT_EQ(rc.left, left);
    // The top edge follows SS_CENTERIMAGE.
    EXPECT_EQ(rc.top, top);
}

// Three horizontal alignments, each with and without vertical centring.
INSTANTIATE_TEST_SUITE_P(Alignments, LinkLabelFit,
                         ::testing::Values(FitCase{"Left", SS_LEFT}, FitCase{"Centre", SS_CENTER},
                                           FitCase{"Right", SS_RIGHT},
                                           FitCase{"LeftCentreImage", SS_LEFT | SS_CENTERIMAGE},
                                           FitCase{"CentreCentreImage", SS_CENTER | SS_CENTERIMAGE},
                                           FitCase{"RightCentreImage", SS_RIGHT | SS_CENTERIMAGE}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Autosize is turned off before Attach, so the creation size of 240 by 40 must survive.
TEST_F(LinkLabelTest, WithoutAutoSizeTheWindowKeepsItsSize) {
    // Same rect as Make, without its URL or colours.
    HWND hwnd = CreateChild(L"STATIC", L"Link", SS_LEFT, 20, 100, 240, 40, Parent(), kLinkId);
    // Must precede Attach to matter.
    m_link.SetAutoSize(false);
    // Takes over the static.
    ASSERT_TRUE(m_link.Attach(hwnd));
    // Rect in parent coordinates.
    const RECT rc = RectInParent(hwnd);
    // The width is unchanged.
    EXPECT_EQ(rc.right - rc.left, 240);
    // The height is unchanged.
    EXPECT_EQ(rc.bottom - rc.top, 40);
}

// Whether the click goes to the parent or to a second window set as owner.
struct ClickCase {
    const char* name;
    bool otherOwner;
};

// Prints the case by name.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

// A parameterised LinkLabelTest; each instance has one owner.
class LinkLabelClick : public LinkLabelTest, public ::testing::WithParamInterface<ClickCase> {};

// A click is recorded only after a press on the label.
TEST_P(LinkLabelClick, PostsTheClickMessageToItsOwner) {
    // A second top-level window, at (500,100) when created, away from the label.
    TestParent other;
    // Created only for the SetOwner case.
    if (GetParam().otherOwner) {
        ASSERT_TRUE(other.Create(500, 100, 50, 50));
    }
    // The default link at (20,100).
    Make(L"Link");
    // The owner is changed after attach.
    if (GetParam().otherOwner) m_link.SetOwner(other.GetHwnd());
    // The window expected to receive the click.
    TestParent& owner = GetParam().otherOwner ? other : m_parent;

    // A release without a press on the label is no click.
    ::SendMessageW(m_link.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // The stray release must not mark the link visited.
    EXPECT_FALSE(m_link.IsVisited());
    // Press and release at (2,2) on the label.
    Click(m_link.GetHwnd(), {2, 2});
    // The click message is posted, not sent, so it appears only after pumping.
    ASSERT_TRUE(PumpUntil([&] { return !owner.clicks.empty(); }));
    // The extra pump would let a second, duplicate message arrive before the count is checked.
    PumpPending();
    // Exactly one click.
    ASSERT_EQ(owner.clicks.size(), 1u);
    // Both parameters of the click are expected to be zero.
    EXPECT_EQ(owner.clicks[0].wParam, 0u);
    // lParam is zero as well.
    EXPECT_EQ(owner.clicks[0].lParam, 0);
    // A click marks the link visited.
    EXPECT_TRUE(m_link.IsVisited());
    // With another owner, the parent must stay silent.
    if (GetParam().otherOwner) {
        // No click reached the parent.
        EXPECT_TRUE(m_parent.clicks.empty());
    }
    // Checked last. Every earlier check uses the constant itself and would still pass if its
    // number changed.
    EXPECT_EQ(kLinkLabelClickMessage, static_cast<UINT>(WM_USER + 40));
}

// The parent, and a window set with SetOwner.
INSTANTIATE_TEST_SUITE_P(Owners, LinkLabelClick,
                         ::testing::Values(ClickCase{"Parent", false}, ClickCase{"SetOwner", true}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// The colour expected for each pair of visited and hovered states.
struct LinkStateCase {
    const char* name;
    bool visited;
    bool inside;
    COLORREF colour;
};

// Prints the case by name.
void PrintTo(const LinkStateCase& c, std::ostream* os) { *os << c.name; }

// A parameterised LinkLabelTest; each instance is one colour state.
class LinkLabelState : public LinkLabelTest, public ::testing::WithParamInterface<LinkStateCase> {};

// Hover comes from a move onto the label's centre. For the outside cases, a second move 20 pixels
// past the bottom-right corner ends it.
TEST_P(LinkLabelState, PointerAndVisitsChooseTheColour) {
    // The case for this instance.
    const LinkStateCase& c = GetParam();
    // A wide enough label for a snapshot.
    Make(L"Link text");
    // Visited is set before any hover.
    m_link.SetVisited(c.visited);
    // The label's window.
    HWND hwnd = m_link.GetHwnd();
    // Every case first hovers the label.
    MoveMouse(hwnd, CentreOnScreen(hwnd));
    // The move must start the hover.
    ASSERT_TRUE(m_link.IsHovered());
    // The label captures the pointer while hovered.
    EXPECT_EQ(::GetCapture(), hwnd);
    // Only the outside cases leave the label.
    if (!c.inside) {
        // The label's screen rect.
        RECT rc{};
        ::GetWindowRect(hwnd, &rc);
        // The captured label gets the move to a point beyond its corner.
        MoveMouse(hwnd, {rc.right + 20, rc.bottom + 20});
        // Leaving gives up the capture.
        EXPECT_NE(::GetCapture(), hwnd);
    }
    // Hovered only in the inside cases.
    EXPECT_EQ(m_link.IsHovered(), c.inside);
    // Hover outranks visited: HoverWhenVisited shows the hover colour.
    EXPECT_EQ(m_link.GetCurrentColor(), c.colour);
    // A print of the label in its current state.
    Snapshot shot(hwnd);
    // The print uses the same colour.
    EXPECT_TRUE(shot.Contains(c.colour));
}

// All four combinations of visited and inside.
INSTANTIATE_TEST_SUITE_P(
    Colours, LinkLabelState,
    ::testing::Values(LinkStateCase{"Link", false, false, kLink},
                      LinkStateCase{"Visited", true, false, kVisited},
                      LinkStateCase{"Hover", false, true, kHoverLink},
                      LinkStateCase{"HoverWhenVisited", true, true, kHoverLink}),
    [](const ::testing::TestParamInfo<LinkStateCase>& info) { return std::string(info.param.name); });

// The label answers WM_SETCURSOR with its own cursor.
TEST_F(LinkLabelTest, ShowsTheHandCursor) {
    // The default link.
    Make(L"Link");
    // The label has a cursor.
    ASSERT_TRUE(m_link.GetCursor());
    // HTCLIENT in the low word and the mouse message in the high word, as Windows sends them for a
    // pointer over the client area.
    const LRESULT answered = ::SendMessageW(m_link.GetHwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link.GetHwnd()),
                                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // TRUE tells the sender the cursor is set, which stops further processing.
    EXPECT_EQ(answered, TRUE);
    // The active cursor is the label's.
    EXPECT_EQ(::GetCursor(), m_link.GetCursor());
}

// Destroying the static while still attached must destroy the tooltip window and leave the wrapper
// reporting none.
TEST_F(LinkLabelTest, DestroyingTheControlRemovesItsTooltip) {
    // Attach creates the tooltip.
    Make(L"Link");
    // The tooltip window.
    HWND tip = m_link.GetToolTip().GetHwnd();
    // The tooltip exists before destruction.
    ASSERT_TRUE(::IsWindow(tip));
    ::DestroyWindow(m_link.GetHwnd());
    // The tooltip window is gone.
    EXPECT_FALSE(::IsWindow(tip));
    // The wrapper also reports no tooltip.
    EXPECT_FALSE(m_link.GetToolTip().IsCreated());
}

}  // namespace
}  // namespace vexa
