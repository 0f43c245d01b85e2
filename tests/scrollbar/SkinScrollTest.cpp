// The skinned scroll bar: its geometry as tables, then the frame wrapped
// around real windows (a scroll-recording window and a list box): layout,
// forwarding, arrow repeat, thumb drag, drawing and teardown in either order.
#include "skin/SkinScrollFrame.h"
#include "tests/support/Processes.h"
#include "tests/widgets/WidgetFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace vexa::widget_test {
namespace {

// --- The skin picture ------------------------------------------------------------

constexpr int kCell = 12;  // 9 x 3 cells: 108 x 36 pixels

// Each cell its own colour; the thumb cell has marked ends and the track
// cell a marked first line, so drawing can be followed pixel by pixel.
COLORREF CellColour(int column, int row) { return RGB(16 + column * 24, 32 + row * 96, 240 - column * 24); }
// These colours have green 8 while CellColour's green is at least 32, so a mark can never be
// mistaken for a plain cell.
COLORREF ThumbHead(int row) { return RGB(8, 8, 8 + row * 8); }
COLORREF ThumbTail(int row) { return RGB(16, 16, 8 + row * 8); }
COLORREF TrackLine(int row) { return RGB(24, 24, 8 + row * 8); }

// Draws the test skin: one 12-pixel cell per column in each of 3 rows, with the tests reading row
// 0 as normal, row 1 as hovered and row 2 as pressed. The marks are drawn after the cells so they
// overwrite them.
UniqueBitmap MakeSkin() {
    WindowDC screen(nullptr);
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), kScrollCellColumns * kCell, 3 * kCell));
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(dc.get(), bitmap.get());
    auto fill = [&](int x, int y, int width, int height, COLORREF colour) {
        UniqueBrush brush(::CreateSolidBrush(colour));
        RECT rc{x, y, x + width, y + height};
        ::FillRect(dc.get(), &rc, brush.get());
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < kScrollCellColumns; ++column)
            fill(column * kCell, row * kCell, kCell, kCell, CellColour(column, row));
        // Thumb ends along each bar's axis: rows for the vertical thumb,
        // columns for the horizontal one.
        const int vertical = kScrollCellThumb * kCell;
        // Vertical thumb cell: its top 3 lines are the head and its bottom 3 lines the tail.
        fill(vertical, row * kCell, kCell, 3, ThumbHead(row));
        fill(vertical, (row + 1) * kCell - 3, kCell, 3, ThumbTail(row));
        const int horizontal = (kScrollCellHorizontal + kScrollCellThumb) * kCell;
        // Horizontal thumb cell: its left 3 columns are the head and its right 3 columns the tail.
        fill(horizontal, row * kCell, 3, kCell, ThumbHead(row));
        fill(horizontal + kCell - 3, row * kCell, 3, kCell, ThumbTail(row));
        // Only the vertical track cell gets the one-pixel line; the horizontal track stays a plain
        // colour, which HorizontalBarUsesItsOwnColumns relies on.
        fill(kScrollCellTrack * kCell, row * kCell, kCell, 1, TrackLine(row));
    }
    return bitmap;
}

// --- Geometry tables -------------------------------------------------------------

SCROLLINFO ScrollInfo(UINT mask) {
    // Zeroed except for cbSize and the mask, the form GetScrollInfo and SetScrollInfo accept.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return info;
}

// Fields in SkinScrollState's aggregate order: min, max, page, pos, then the drag position, -1
// when none is given.
SkinScrollState State(int min, int max, int page, int pos, int trackPos = -1) {
    return SkinScrollState{min, max, page, pos, trackPos};
}

struct HitCase {
    const char* name;
    int length;
    SkinScrollState state;
    bool dragging;
    std::vector<std::pair<int, int>> parts;  // position along the bar -> part
};

// With length 120 and 12-pixel arrows the track is 12..107 (96 pixels). A page of 10 over 100
// positions gives a 9-pixel thumb (9.6 truncated), so it spans 12..20 at position 0 and 99..107 at
// position 90. Drag position 45 gives offset 45 * 87 / 90 = 43, so 55..63. An empty range centres
// a 6-pixel thumb at 12 + 45 = 57. In the 20-pixel bar the table expects 0..11 in the up arrow and
// 12 already in the down arrow.
TEST(SkinScrollGeometry, HitTestFindsEachPart) {
    const HitCase cases[] = {
        // track 96, thumb 10 * 96 / 100 = 9 at the start
        {"thumb at the start", 120, State(0, 99, 10, 0), false,
         {{-1, kScrollPartNone}, {0, kScrollPartLineUp}, {11, kScrollPartLineUp}, {12, kScrollPartThumb},
          {20, kScrollPartThumb}, {21, kScrollPartPageDown}, {107, kScrollPartPageDown}, {108, kScrollPartLineDown},
          {119, kScrollPartLineDown}}},
        {"thumb at the end", 120, State(0, 99, 10, 90), false,
         {{12, kScrollPartPageUp}, {98, kScrollPartPageUp}, {99, kScrollPartThumb}, {107, kScrollPartThumb},
          {108, kScrollPartLineDown}}},
        {"a small page still gets 6 pixels", 120, State(0, 999, 1, 0), false,
         {{12, kScrollPartThumb}, {17, kScrollPartThumb}, {18, kScrollPartPageDown}}},
        {"a dragged thumb sits at the drag position", 120, State(0, 99, 10, 0, 45), true,
         {{54, kScrollPartPageUp}, {55, kScrollPartThumb}, {63, kScrollPartThumb}, {64, kScrollPartPageDown}}},
        {"the drag position counts only while dragging", 120, State(0, 99, 10, 0, 45), false,
         {{12, kScrollPartThumb}, {55, kScrollPartPageDown}}},
        {"positions count from the minimum", 120, State(100, 199, 10, 100), false,
         {{12, kScrollPartThumb}, {21, kScrollPartPageDown}}},
        {"no thumb under a 6-pixel track, start", 29, State(0, 99, 10, 0), false,
         {{11, kScrollPartLineUp}, {12, kScrollPartPageDown}, {16, kScrollPartPageDown}, {17, kScrollPartLineDown}}},
        {"no thumb under a 6-pixel track, end", 29, State(0, 99, 10, 90), false,
         {{12, kScrollPartPageUp}, {16, kScrollPartPageUp}, {17, kScrollPartLineDown}}},
        {"empty range: a short thumb in the middle", 120, State(0, -1, 0, 0), false,
         {{56, kScrollPartPageUp}, {57, kScrollPartThumb}, {62, kScrollPartThumb}, {63, kScrollPartPageDown}}},
        {"a page as large as the range fills the track", 120, State(0, 9, 10, 0), false,
         {{11, kScrollPartLineUp}, {12, kScrollPartThumb}, {107, kScrollPartThumb}, {108, kScrollPartLineDown}}},
        {"a bar shorter than its arrows", 20, State(0, 99, 10, 50), false,
         {{0, kScrollPartLineUp}, {11, kScrollPartLineUp}, {12, kScrollPartLineDown}}},
    };
    // SCOPED_TRACE names the failing case; the per-point message names the position.
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [p, part] : c.parts)
            EXPECT_EQ(CSkinScrollCtrl::HitTest(p, c.length, kCell, c.state, c.dragging), part) << "at " << p;
    }
}

struct ThumbCase {
    const char* name;
    int length;
    SkinScrollState state;
    SkinScrollThumb expected;
};

// Proportional: a page of 50 over 100 positions on a 96-pixel track gives 48 pixels, and position
// 25 gives 25 * (96 - 48) / (100 - 50) = 24. A 10-pixel bar has no room after its two 12-pixel
// arrows, so the track is 0. Positions outside the range are clamped first, so 500 ends at offset
// 96 - 9 = 87.
TEST(SkinScrollGeometry, ThumbLengthAndOffset) {
    const ThumbCase cases[] = {
        {"proportional", 120, State(0, 99, 50, 25), {96, 24, 48}},
        {"at least 6 pixels", 120, State(0, 9999, 1, 0), {96, 0, 6}},
        {"exactly a 6-pixel track", 30, State(0, 9999, 1, 0), {6, 0, 6}},
        {"no thumb under a 6-pixel track", 29, State(0, 99, 10, 0), {5, 0, 0}},
        {"empty range is centred", 120, State(0, -1, 0, 0), {96, 45, 6}},
        {"empty range with a page is centred", 120, State(5, 4, 0, 3), {96, 45, 6}},
        {"page over the range fills the track", 120, State(0, 9, 50, 5), {96, 0, 96}},
        {"position past the end stays in the track", 120, State(0, 99, 10, 500), {96, 87, 9}},
        {"position before the start stays in the track", 120, State(0, 99, 10, -50), {96, 0, 9}},
        {"no track at all", 10, State(0, 99, 10, 50), {0, 0, 0}},
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SkinScrollThumb thumb = CSkinScrollCtrl::ThumbOf(c.length, kCell, c.state, false);
        EXPECT_EQ(thumb.nTrack, c.expected.nTrack);
        EXPECT_EQ(thumb.nOffset, c.expected.nOffset);
        EXPECT_EQ(thumb.nLength, c.expected.nLength);
    }
}

struct DragCase {
    const char* name;
    int length;
    SkinScrollState state;
    int startPos;
    int delta;
    int expected;
};

// 29 pixels of the 87 pixels of travel move 29 * 90 / 87 = 30 positions. The last position is max
// - page + 1: 99 - 10 + 1 = 90, and with range 10..209 and page 20, 209 - 20 + 1 = 190. When the
// page covers the range, the track is gone or the range is empty, the position does not move.
TEST(SkinScrollGeometry, DragPositionIsClamped) {
    // track 96, thumb 9: 87 pixels of travel for 90 positions
    const DragCase cases[] = {
        {"moves in proportion", 120, State(0, 99, 10, 0), 0, 29, 30},
        {"clamped to the minimum", 120, State(0, 99, 10, 40), 40, -500, 0},
        {"clamped to maximum - page + 1", 120, State(0, 99, 10, 40), 40, 500, 90},
        {"clamped with a non-zero minimum", 120, State(10, 209, 20, 60), 60, -500, 10},
        {"clamped to the end with a non-zero minimum", 120, State(10, 209, 20, 60), 60, 500, 190},
        {"no room to move: the position stays", 120, State(0, 9, 10, 0), 0, 40, 0},
        {"no track: the position stays", 20, State(0, 99, 10, 30), 30, 40, 30},
        {"empty range stays at the minimum", 120, State(0, -1, 0, 0), 0, 40, 0},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSkinScrollCtrl::DragPosition(c.length, kCell, c.state, c.startPos, c.delta), c.expected);
    }
}

// --- A window that records the scroll messages it is sent --------------------------

constexpr wchar_t kTargetClass[] = L"VexaScrollTestTarget";
// The target's control id; the frame must take it over.
constexpr int kTargetId = 321;
// Left, top, right, bottom in the parent's client coordinates: a 200 x 150 window.
constexpr RECT kTargetRect{10, 10, 210, 160};

// One scroll message as received: which message, the SB_ code from the low word and the position
// from the high word.
struct ScrollMessage {
    UINT msg;
    int code;
    int pos;
};

// Scrolls like an ordinary window: one unit per line, a page per page,
// the thumb position as reported.
class ScrollTarget : public CWindow {
public:
    // Always a visible child with the fixed id and rectangle; RegisterClass runs on every Create,
    // so it is called once per attach.
    bool Create(HWND parent, DWORD style, DWORD exStyle) {
        if (!RegisterClass(kTargetClass, 0, nullptr, ::GetSysColorBrush(COLOR_WINDOW))) return false;
        return CWindow::Create(kTargetClass, L"", WS_CHILD | WS_VISIBLE | style, exStyle, kTargetRect.left,
                               kTargetRect.top, kTargetRect.right - kTargetRect.left,
                               kTargetRect.bottom - kTargetRect.top, parent, kTargetId);
    }
    // The number of recorded messages whose code equals code.
    int Count(int code) const {
        int n = 0;
        for (const ScrollMessage& m : scrolls) n += m.code == code ? 1 : 0;
        return n;
    }

    std::vector<ScrollMessage> scrolls;

protected:
    // Every WM_VSCROLL or WM_HSCROLL is recorded before being acted on, so the tests see the exact
    // sequence the bar sends. Codes with no movement, such as SB_ENDSCROLL, are recorded and left
    // there. SetScrollInfo clamps the new position to the range, so stepping past an end stays at
    // the end.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) override {
        if (msg != WM_VSCROLL && msg != WM_HSCROLL) return false;
        const int code = LOWORD(wParam);
        const int which = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
        scrolls.push_back({msg, code, HIWORD(wParam)});
        SCROLLINFO info = ScrollInfo(SIF_ALL);
        ::GetScrollInfo(m_hWnd, which, &info);
        int pos = info.nPos;
        switch (code) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        // The position travels in the 16-bit high word, so these tests keep their ranges below
        // 65536.
        case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
        default: return true;
        }
        SCROLLINFO update = ScrollInfo(SIF_POS);
        update.nPos = pos;
        ::SetScrollInfo(m_hWnd, which, &update, TRUE);
        return true;
    }
};

// redraw = false changes the state without repainting, which BarFollowsTheTargetsScrollState uses
// so that only the frame's periodic check can notice it.
void SetTargetScroll(HWND hwnd, int which, int min, int max, int page, int pos, bool redraw = true) {
    SCROLLINFO info = ScrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    info.nMin = min;
    info.nMax = max;
    info.nPage = static_cast<UINT>(page);
    info.nPos = pos;
    ::SetScrollInfo(hwnd, which, &info, redraw);
}

RECT ClientOf(HWND hwnd) {
    RECT rc{};
    ::GetClientRect(hwnd, &rc);
    return rc;
}

class SkinScrollFrameTest : public WidgetTest {
protected:
    // The skin is made once per test; ASSERT_TRUE stops the test here if the bitmap could not be
    // created.
    void SetUp() override {
        WidgetTest::SetUp();
        m_skin = MakeSkin();
        ASSERT_TRUE(m_skin);
    }
    // The pointer is parked first so no later test starts with a bar hovered. The frame goes
    // before the target so its teardown still finds a live target to hand back, as
    // FrameDestroyedBeforeTheTargetGivesItBack checks.
    void TearDown() override {
        ::SetCursorPos(kParkedPointer.x, kParkedPointer.y);
        m_frame.reset();
        m_target.Destroy();
        WidgetTest::TearDown();
    }

    // Creates the recording target with `style` and wraps it; the target
    // scrolls over `min`..`max` with `page` when it has bars.
    void AttachTarget(DWORD style, DWORD exStyle = 0, int min = 0, int max = 99, int page = 10, int pos = 0) {
        // The scroll state is set before attaching, so the bars show it right after attach without
        // waiting for a periodic check.
        ASSERT_TRUE(m_target.Create(Parent(), style, exStyle));
        if (style & WS_VSCROLL) SetTargetScroll(m_target.GetHwnd(), SB_VERT, min, max, page, pos);
        if (style & WS_HSCROLL) SetTargetScroll(m_target.GetHwnd(), SB_HORZ, min, max, page, pos);
        // The frame must wrap a window that already exists and already holds its scroll state.
        AttachTo(m_target.GetHwnd());
    }
    void AttachTo(HWND target) {
        // The returned frame owns the wrapping; resetting it undoes the wrap.
        m_frame = AttachSkinScroll(target, m_skin.get());
        ASSERT_TRUE(m_frame);
        WaitForLayout();
    }
    // The clip window is laid out by a posted message.
    void WaitForLayout() {
        // Waits up to 2000 ms for the queue to hold no posted message, then drains what is left
        // and lets the frame finish painting.
        EXPECT_TRUE(PumpUntil([&] { return !::GetQueueStatus(QS_POSTMESSAGE); }, 2000));
        PumpPending();
        Settle(m_frame->GetHwnd());
    }
    // true gives the vertical bar and false the horizontal one; both exist even when hidden.
    CSkinScrollCtrl& Bar(bool vertical = true) { return m_frame->GetBar(vertical); }

    // Pointer actions on a bar at a client point. The real pointer goes
    // there too, so that the moves and leave notices the system reports
    // agree with the ones sent here.
    static POINT PointerTo(HWND bar, POINT client) {
        // Client point to screen point; the real pointer is moved there too.
        POINT screen = client;
        ::ClientToScreen(bar, &screen);
        ::SetCursorPos(screen.x, screen.y);
        return screen;
    }
    static void Move(HWND bar, POINT client) {
        // Every move reports the left button as held, for hovering as well as dragging.
        MoveMouse(bar, PointerTo(bar, client), MK_LBUTTON);
    }
    static void Press(HWND bar, POINT client) {
        PointerTo(bar, client);
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    }
    // No pointer move: a release lands wherever the last press or move left the pointer.
    static void Release(HWND bar, POINT client) {
        ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    }
    // Whether the bar's repeat timer is set. KillTimer succeeds only on a
    // timer that exists; a timer found is set again, so looking changes
    // nothing but the phase of the next tick.
    static bool RepeatTimerRuns(HWND bar) {
        // KillTimer fails when no timer exists, so this returns false without creating one.
        if (!::KillTimer(bar, kScrollRepeatTimer)) return false;
        ::SetTimer(bar, kScrollRepeatTimer, kScrollRepeatMs, nullptr);
        return true;
    }
    // Delivers one repeat tick now, as the timer would.
    static void Tick(HWND bar) {
        ::SendMessageW(bar, WM_TIMER, kScrollRepeatTimer, 0);
        // Pending messages are pumped so whatever the tick causes, such as a scroll sent to the
        // target, has happened before the count is read.
        PumpPending();
    }
    // The middle of the vertical bar's down arrow.
    POINT DownArrow() {
        const RECT rc = ClientOf(Bar().GetHwnd());
        // The down arrow is the bottom kCell pixels of the bar, so its middle is kCell / 2 above
        // the bottom.
        return {rc.right / 2, rc.bottom - kCell / 2};
    }

    UniqueBitmap m_skin;
    ScrollTarget m_target;
    std::unique_ptr<CSkinScrollFrame> m_frame;
};

// --- Wrapping ----------------------------------------------------------------------

TEST_F(SkinScrollFrameTest, FrameTakesTheTargetsPlace) {
    // The frame takes over the target's parent, id, rectangle and border. The target moves into
    // the limit window without its border, and both bars are children of the frame under their own
    // ids.
    AttachTarget(WS_VSCROLL | WS_BORDER);
    HWND frame = m_frame->GetHwnd();
    HWND target = m_target.GetHwnd();
    EXPECT_EQ(TextOf(frame), L"ZepsSkinScrollBar");
    EXPECT_EQ(::GetParent(frame), Parent());
    EXPECT_EQ(::GetDlgCtrlID(frame), kTargetId);
    const RECT frameRect = RectInParent(frame);
    EXPECT_TRUE(::EqualRect(&frameRect, &kTargetRect));
    EXPECT_TRUE(::GetWindowLongPtrW(frame, GWL_STYLE) & WS_BORDER);

    HWND limit = ::GetDlgItem(frame, kSkinScrollLimitId);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit, m_frame->GetLimit());
    EXPECT_EQ(TextOf(limit), L"LIMIT");
    EXPECT_EQ(::GetParent(target), limit);
    EXPECT_EQ(::GetDlgItem(frame, kSkinScrollHorzId), Bar(false).GetHwnd());
    EXPECT_EQ(::GetDlgItem(frame, kSkinScrollVertId), Bar(true).GetHwnd());
    EXPECT_FALSE(::GetWindowLongPtrW(target, GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(m_frame->GetCellSize(), kCell);
}

struct LayoutCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    bool vertical;
    bool horizontal;
    int corner;
};

// Each case attaches a fresh target and tears everything down at the end of the loop, so the next
// case can reuse the same class, id and rectangle.
TEST_F(SkinScrollFrameTest, BarsAndCornerFollowTheTargetsScrollBars) {
    const LayoutCase cases[] = {
        {"no system scroll bars", 0, 0, false, false, kScrollCornerNone},
        {"vertical", WS_VSCROLL, 0, true, false, kScrollCornerNone},
        {"horizontal", WS_HSCROLL, 0, false, true, kScrollCornerNone},
        {"both, vertical on the right", WS_VSCROLL | WS_HSCROLL, 0, true, true, kScrollCornerBottomRight},
        {"both, vertical on the left", WS_VSCROLL | WS_HSCROLL, WS_EX_LEFTSCROLLBAR, true, true,
         kScrollCornerBottomLeft},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTarget(c.style, c.exStyle);
        HWND frame = m_frame->GetHwnd();
        const RECT client = ClientOf(frame);
        const bool left = (c.exStyle & WS_EX_LEFTSCROLLBAR) != 0;

        EXPECT_EQ(::IsWindowVisible(Bar(true).GetHwnd()) != FALSE, c.vertical);
        EXPECT_EQ(::IsWindowVisible(Bar(false).GetHwnd()) != FALSE, c.horizontal);
        EXPECT_EQ(m_frame->GetCornerMode(), c.corner);

        RECT clip = client;
        if (c.horizontal) clip.bottom -= kCell;
        // Left bar: clip.left moves right by kCell; right bar: clip.right moves left by kCell.
        // With the 200 x 150 client and a right bar, the clip is 0..188 wide, and 0..138 tall when
        // a horizontal bar also takes the bottom.
        if (c.vertical) (left ? clip.left : clip.right) += left ? kCell : -kCell;
        const RECT limit = RectInParent(m_frame->GetLimit());
        EXPECT_TRUE(::EqualRect(&limit, &clip)) << limit.left << "," << limit.top << "," << limit.right << ","
                                                << limit.bottom;
        // The target's client area fills the clip window; its system bars
        // lie outside it.
        const RECT targetClient = ClientOf(m_target.GetHwnd());
        // The target's client area equals the clip size, so its own system bars lie outside the
        // clip window.
        EXPECT_EQ(targetClient.right, clip.right - clip.left);
        EXPECT_EQ(targetClient.bottom, clip.bottom - clip.top);
        if (c.vertical) {
            const RECT bar = RectInParent(Bar(true).GetHwnd());
            EXPECT_EQ(bar.left, left ? 0 : client.right - kCell);
            EXPECT_EQ(bar.right - bar.left, kCell);
            EXPECT_EQ(bar.bottom, client.bottom - (c.horizontal ? kCell : 0));
        }
        if (c.horizontal) {
            const RECT bar = RectInParent(Bar(false).GetHwnd());
            EXPECT_EQ(bar.top, client.bottom - kCell);
            EXPECT_EQ(bar.bottom - bar.top, kCell);
        }

        // The corner piece: column 8, row 0 at the bottom right, row 1 at
        // the bottom left; nothing at all without both bars.
        const Snapshot shot(frame);
        // Probes sit half a cell in from the bottom corners; without a corner piece the test
        // expects white there.
        const int y = client.bottom - kCell / 2;
        const COLORREF right = shot.At(client.right - kCell / 2, y);
        const COLORREF leftCorner = shot.At(kCell / 2, y);
        EXPECT_EQ(right, c.corner == kScrollCornerBottomRight ? CellColour(8, 0) : kWhite);
        EXPECT_EQ(leftCorner, c.corner == kScrollCornerBottomLeft ? CellColour(8, 1) : kWhite);

        m_frame.reset();
        m_target.Destroy();
    }
}

TEST_F(SkinScrollFrameTest, BarFollowsTheTargetsScrollState) {
    // Range 0..99, page 10, position 5.
    AttachTarget(WS_VSCROLL, 0, 0, 99, 10, 5);
    EXPECT_EQ(Bar().GetState().nPos, 5);
    EXPECT_EQ(Bar().GetState().nMax, 99);
    EXPECT_EQ(Bar().GetState().nPage, 10);

    // Set without redrawing: only the periodic check can notice it.
    SetTargetScroll(m_target.GetHwnd(), SB_VERT, 0, 199, 20, 37, false);
    // Up to 3000 ms, because only the frame's periodic check sees a change made without redraw.
    EXPECT_TRUE(PumpUntil([&] { return Bar().GetState().nPos == 37; }, 3000));
    EXPECT_EQ(Bar().GetState().nMax, 199);
    EXPECT_EQ(Bar().GetState().nPage, 20);

    // What SBM_GETSCROLLINFO reports.
    SCROLLINFO info = ScrollInfo(SIF_ALL);
    // The bar answers SBM_GETSCROLLINFO itself; nTrackPos is -1 when no drag is under way.
    ASSERT_TRUE(::SendMessageW(Bar().GetHwnd(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.nPos, 37);
    EXPECT_EQ(info.nTrackPos, -1);
}

// --- Pointer handling --------------------------------------------------------------

TEST_F(SkinScrollFrameTest, HeldArrowRepeatsWhileThePointerStaysOnIt) {
    // A range of 0..999 keeps the target well away from its end, so each line step moves it by
    // exactly one.
    AttachTarget(WS_VSCROLL, 0, 0, 999, 10, 0);
    HWND bar = Bar().GetHwnd();
    const POINT arrow = DownArrow();
    auto lineDowns = [&] { return m_target.Count(SB_LINEDOWN); };

    Press(bar, arrow);
    // The press steps once at once, before any timer tick.
    EXPECT_EQ(lineDowns(), 1) << "the first step comes at once";
    EXPECT_EQ(Bar().GetPressedPart(), kScrollPartLineDown);
    EXPECT_TRUE(RepeatTimerRuns(bar));
    // At least two repeats; the timer runs every 100 ms.
    EXPECT_TRUE(PumpUntil([&] { return lineDowns() >= 3; }, 1000));
    // The target started at 0 and each SB_LINEDOWN moved it by one, so its position equals the
    // count.
    EXPECT_EQ(::GetScrollPos(m_target.GetHwnd(), SB_VERT), lineDowns());
    // Each tick is one more step.
    const int before = lineDowns();
    Tick(bar);
    EXPECT_EQ(lineDowns(), before + 1);

    // Off the arrow the repeat pauses: the timer is gone, and a tick that
    // was already on its way steps nothing.
    const POINT track{arrow.x, kCell + 2};
    Move(bar, track);
    EXPECT_FALSE(Bar().IsPressedInside());
    // The pressed part is kept while the pointer is away; only being inside it changes.
    EXPECT_EQ(Bar().GetPressedPart(), kScrollPartLineDown);
    EXPECT_FALSE(RepeatTimerRuns(bar));
    const int paused = lineDowns();
    Tick(bar);
    EXPECT_EQ(lineDowns(), paused);
    // Back on it, it goes on.
    Move(bar, arrow);
    EXPECT_TRUE(Bar().IsPressedInside());
    EXPECT_TRUE(RepeatTimerRuns(bar));
    // Back on the arrow the timer is set again, so repeats come without a new press.
    EXPECT_TRUE(PumpUntil([&] { return lineDowns() > paused; }, 1000));

    // Released, the repeat ends for good in the same way.
    Release(bar, arrow);
    // Releasing clears the pressed part and gives up capture.
    EXPECT_EQ(Bar().GetPressedPart(), kScrollPartNone);
    EXPECT_NE(::GetCapture(), bar);
    EXPECT_FALSE(RepeatTimerRuns(bar));
    const int stopped = lineDowns();
    Tick(bar);
    EXPECT_EQ(lineDowns(), stopped);
    // No step in the other direction was ever sent.
    EXPECT_EQ(m_target.Count(SB_LINEUP), 0);
}

struct DragEndCase {
    const char* name;
    // Negative values put the pointer above the bar's top; positive values put it below the bar's
    // bottom.
    int beyond;  // pixels past the start (negative) or the end of the bar
    int expected;
};

// Each case drags far past one end and expects the first or last position: range 10..209 with a
// page of 20 ends at 10 and at 209 - 20 + 1 = 190.
TEST_F(SkinScrollFrameTest, DragClampsToTheEnds) {
    // Range 10..209 with a page of 20: positions 10..190.
    const DragEndCase cases[] = {
        {"beyond the top", -40, 10},
        {"beyond the bottom", 40, 190},
    };
    for (const DragEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTarget(WS_VSCROLL, 0, 10, 209, 20, 60);
        HWND bar = Bar().GetHwnd();
        const RECT rc = ClientOf(bar);
        // The bar's client height is its length; the grip is the thumb's middle, kCell below the
        // bar's top plus the thumb's offset.
        const SkinScrollThumb thumb = CSkinScrollCtrl::ThumbOf(rc.bottom, kCell, Bar().GetState(), false);
        const POINT grip{rc.right / 2, kCell + thumb.nOffset + thumb.nLength / 2};
        ASSERT_EQ(Bar().PartFromPoint(grip), kScrollPartThumb);

        Press(bar, grip);
        EXPECT_TRUE(Bar().IsDragging());
        // A point well outside the bar; the drag must still follow it and clamp.
        const POINT outside{grip.x, c.beyond < 0 ? c.beyond : rc.bottom + c.beyond};
        Move(bar, outside);
        ASSERT_FALSE(m_target.scrolls.empty());
        EXPECT_EQ(m_target.scrolls.back().code, SB_THUMBTRACK);
        // While dragging the bar sends SB_THUMBTRACK with the clamped position and keeps that
        // position as its own drag position.
        EXPECT_EQ(m_target.scrolls.back().pos, c.expected);
        EXPECT_EQ(Bar().GetState().nTrackPos, c.expected);
        // The thumb now covers the track's first pixel when dragged to the top, or its last pixel
        // when dragged to the bottom.
        EXPECT_EQ(Bar().PartFromPoint({grip.x, kCell + (c.beyond < 0 ? 0 : thumb.nTrack - 1)}), kScrollPartThumb);

        Release(bar, outside);
        EXPECT_FALSE(Bar().IsDragging());
        ASSERT_GE(m_target.scrolls.size(), 2u);
        // The release sends SB_THUMBPOSITION with the final position and then SB_ENDSCROLL, in
        // that order.
        const ScrollMessage& position = m_target.scrolls[m_target.scrolls.size() - 2];
        EXPECT_EQ(position.code, SB_THUMBPOSITION);
        EXPECT_EQ(position.pos, c.expected);
        EXPECT_EQ(m_target.scrolls.back().code, SB_ENDSCROLL);
        // The target applied SB_THUMBPOSITION itself, and the bar took that position back, ending
        // the drag position at -1.
        EXPECT_EQ(::GetScrollPos(m_target.GetHwnd(), SB_VERT), c.expected);
        EXPECT_EQ(Bar().GetState().nPos, c.expected);
        EXPECT_EQ(Bar().GetState().nTrackPos, -1);

        m_frame.reset();
        m_target.Destroy();
    }
}

// --- Drawing -----------------------------------------------------------------------

TEST_F(SkinScrollFrameTest, DrawsTiledCellsAndKeepsTheThumbEnds) {
    // A page of 30 over 100 positions makes a thumb long enough to show more than one copy of its
    // middle.
    AttachTarget(WS_VSCROLL, 0, 0, 99, 30, 0);
    HWND bar = Bar().GetHwnd();
    const RECT rc = ClientOf(bar);
    const int x = rc.right / 2;
    const SkinScrollThumb thumb = CSkinScrollCtrl::ThumbOf(rc.bottom, kCell, Bar().GetState(), false);
    ASSERT_GT(thumb.nLength, 3 * kCell) << "a thumb longer than its cell shows the tiling";
    // The pixel just past the thumb, which sits at the top at position 0.
    const int thumbEnd = kCell + thumb.nLength;
    {
        const Snapshot shot(bar);
        EXPECT_EQ(shot.At(x, kCell / 2), CellColour(kScrollCellLineUp, 0));
        EXPECT_EQ(shot.At(x, rc.bottom - kCell / 2), CellColour(kScrollCellLineDown, 0));
        // The thumb: 3 pixels of each end of its cell, the middle repeated.
        EXPECT_EQ(shot.At(x, kCell), ThumbHead(0));
        EXPECT_EQ(shot.At(x, kCell + 2), ThumbHead(0));
        EXPECT_EQ(shot.At(x, kCell + 3), CellColour(kScrollCellThumb, 0));
        EXPECT_EQ(shot.At(x, kCell + thumb.nLength / 2), CellColour(kScrollCellThumb, 0));
        EXPECT_EQ(shot.At(x, thumbEnd - 4), CellColour(kScrollCellThumb, 0));
        EXPECT_EQ(shot.At(x, thumbEnd - 3), ThumbTail(0));
        EXPECT_EQ(shot.At(x, thumbEnd - 1), ThumbTail(0));
        // The track cell repeats from the thumb's end: its first line
        // comes back every cell, where a stretched copy would show it once.
        int lines = 0;
        for (int y = thumbEnd; y < rc.bottom - kCell; ++y) {
            // Each pixel whose distance from the thumb's end is a whole multiple of kCell must be
            // the track line, and every other pixel the plain track colour.
            const COLORREF expected = (y - thumbEnd) % kCell == 0 ? TrackLine(0) : CellColour(kScrollCellTrack, 0);
            EXPECT_EQ(shot.At(x, y), expected) << "at " << y;
            lines += shot.At(x, y) == TrackLine(0) ? 1 : 0;
        }
        EXPECT_GE(lines, 2);
    }

    struct StateCase {
        const char* name;
        POINT at;
        bool press;
        POINT probe;
        COLORREF expected;
    };
    // Hovering shows a part from row 1 of the skin and pressing shows it from row 2; only the part
    // under the pointer changes.
    const StateCase states[] = {
        {"hovered up arrow", {x, kCell / 2}, false, {x, kCell / 2}, CellColour(kScrollCellLineUp, 1)},
        {"hovered thumb", {x, kCell + 5}, false, {x, kCell + 5}, CellColour(kScrollCellThumb, 1)},
        {"hovered page area", {x, thumbEnd + 2}, false, {x, thumbEnd + 2}, CellColour(kScrollCellTrack, 1)},
        {"pressed down arrow", {x, rc.bottom - kCell / 2}, true, {x, rc.bottom - kCell / 2},
         CellColour(kScrollCellLineDown, 2)},
        {"dragged thumb", {x, kCell + 5}, true, {x, kCell + 5}, CellColour(kScrollCellThumb, 2)},
    };
    for (const StateCase& s : states) {
        SCOPED_TRACE(s.name);
        if (s.press)
            Press(bar, s.at);
        else
            Move(bar, s.at);
        EXPECT_EQ(Snapshot(bar).At(s.probe.x, s.probe.y), s.expected);
        // Each pressed case is released and the queue drained, so the next case starts with
        // nothing pressed.
        if (s.press) Release(bar, s.at);
        PumpPending();
    }
    // The pointer gone: everything normal again.
    PointerTo(bar, {-20, -20});
    ::SendMessageW(bar, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Bar().GetHoverPart(), kScrollPartNone);
    EXPECT_EQ(Snapshot(bar).At(x, kCell / 2), CellColour(kScrollCellLineUp, 0));
}

TEST_F(SkinScrollFrameTest, HorizontalBarUsesItsOwnColumns) {
    AttachTarget(WS_HSCROLL, 0, 0, 99, 30, 0);
    HWND bar = Bar(false).GetHwnd();
    const RECT rc = ClientOf(bar);
    const int y = rc.bottom / 2;
    const SkinScrollThumb thumb = CSkinScrollCtrl::ThumbOf(rc.right, kCell, Bar(false).GetState(), false);
    const int thumbEnd = kCell + thumb.nLength;
    const Snapshot shot(bar);
    // The horizontal bar reads its cells from the columns starting at kScrollCellHorizontal; the
    // arrows sit at its left and right ends.
    EXPECT_EQ(shot.At(kCell / 2, y), CellColour(kScrollCellHorizontal + kScrollCellLineUp, 0));
    EXPECT_EQ(shot.At(rc.right - kCell / 2, y), CellColour(kScrollCellHorizontal + kScrollCellLineDown, 0));
    ASSERT_GT(thumb.nLength, 2 * kCell);
    EXPECT_EQ(shot.At(kCell, y), ThumbHead(0));
    EXPECT_EQ(shot.At(kCell + 2, y), ThumbHead(0));
    EXPECT_EQ(shot.At(kCell + 3, y), CellColour(kScrollCellHorizontal + kScrollCellThumb, 0));
    EXPECT_EQ(shot.At(kCell + thumb.nLength / 2, y), CellColour(kScrollCellHorizontal + kScrollCellThumb, 0));
    EXPECT_EQ(shot.At(thumbEnd - 4, y), CellColour(kScrollCellHorizontal + kScrollCellThumb, 0));
    EXPECT_EQ(shot.At(thumbEnd - 3, y), ThumbTail(0));
    EXPECT_EQ(shot.At(thumbEnd - 1, y), ThumbTail(0));
    // Past the thumb the horizontal track shows only its plain cell colour, since only the
    // vertical track cell has the marked line.
    EXPECT_EQ(shot.At(thumbEnd + 1, y), CellColour(kScrollCellHorizontal + kScrollCellTrack, 0));

    // Its actions arrive as WM_HSCROLL.
    Press(bar, {rc.right - kCell / 2, y});
    Release(bar, {rc.right - kCell / 2, y});
    ASSERT_FALSE(m_target.scrolls.empty());
    EXPECT_EQ(m_target.scrolls.front().msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(m_target.scrolls.front().code, SB_LINEDOWN);
    EXPECT_EQ(::GetScrollPos(m_target.GetHwnd(), SB_HORZ), 1);
    EXPECT_EQ(Bar(false).GetState().nPos, 1);
}

// --- A list box ----------------------------------------------------------------------

constexpr int kListId = 400;

TEST_F(SkinScrollFrameTest, ListBoxScrollsThroughTheSkinnedBar) {
    // A real list box with a client edge and a vertical bar, at the same place and size as the
    // recording target.
    HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 10, 10,
                                  200, 150, Parent(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(list);
    for (int i = 0; i < 100; ++i)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"Item " + std::to_wstring(i)).c_str()));
    AttachTo(list);
    // The client edge moved from the list to the frame.
    EXPECT_FALSE(::GetWindowLongPtrW(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    HWND bar = Bar().GetHwnd();
    EXPECT_TRUE(::IsWindowVisible(bar));
    EXPECT_FALSE(::IsWindowVisible(Bar(false).GetHwnd()));
    SCROLLINFO info = ScrollInfo(SIF_ALL);
    ASSERT_TRUE(::GetScrollInfo(list, SB_VERT, &info));
    // The bar mirrors the list's own scroll state.
    EXPECT_EQ(Bar().GetState().nMax, info.nMax);
    EXPECT_EQ(Bar().GetState().nPage, static_cast<int>(info.nPage));
    EXPECT_EQ(::GetScrollPos(list, SB_VERT), 0);
    // The client edge went to the frame's border; the list's client area
    // fills the clip window, so nothing of its system bar shows.
    EXPECT_EQ(ClientOf(list).right, ClientOf(m_frame->GetLimit()).right);
    EXPECT_EQ(ClientOf(list).bottom, ClientOf(m_frame->GetLimit()).bottom);

    // One click on the down arrow scrolls the list by one item, so the top index becomes 1.
    Press(bar, DownArrow());
    Release(bar, DownArrow());
    EXPECT_EQ(::GetScrollPos(list, SB_VERT), 1);
    EXPECT_EQ(::SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(Bar().GetState().nPos, 1);

    // Scrolled by the program: the bar follows.
    ::SendMessageW(list, LB_SETTOPINDEX, 40, 0);
    EXPECT_TRUE(PumpUntil([&] { return Bar().GetState().nPos == 40; }, 3000));

    // The pointer is moved off and the hover cleared, so the screenshot shows the bar in its
    // normal state.
    PointerTo(bar, {-200, -200});
    ::SendMessageW(bar, WM_MOUSELEAVE, 0, 0);
    ::RedrawWindow(Parent(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle(bar);
    EXPECT_TRUE(test::CaptureWindow(Parent(), test::BuildPath(L"screenshot-scrollbar.png")));

    m_frame.reset();
    ::DestroyWindow(list);
}

// Starts with one item so the list needs no scrolling and the bar starts hidden.
TEST_F(SkinScrollFrameTest, BarAppearsWhenTheListBoxStartsToScroll) {
    HWND list = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10,
                                  10, 200, 150, Parent(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(list);
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"only"));
    AttachTo(list);
    // One item needs no scrolling: the list drops its system bar.
    EXPECT_FALSE(::GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(::IsWindowVisible(Bar().GetHwnd()));
    for (int i = 0; i < 100; ++i)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"Item " + std::to_wstring(i)).c_str()));
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Bar().GetHwnd()) != FALSE; }, 3000));
    // 101 items give a range of 0..100.
    EXPECT_TRUE(PumpUntil([&] { return Bar().GetState().nMax == 100; }, 3000));
    EXPECT_EQ(ClientOf(list).right, ClientOf(m_frame->GetLimit()).right);
    m_frame.reset();
    ::DestroyWindow(list);
}

// --- Teardown in either order ----------------------------------------------------------

TEST_F(SkinScrollFrameTest, TargetDestroyedBeforeTheFrame) {
    // The frame outlives the target here.
    AttachTarget(WS_VSCROLL);
    HWND frame = m_frame->GetHwnd();
    m_target.Destroy();
    // The frame notices its target's destruction and holds no handle to it.
    EXPECT_EQ(m_frame->GetTarget(), nullptr);
    // The bars and the timer keep working on nothing.
    Press(Bar().GetHwnd(), DownArrow());
    Release(Bar().GetHwnd(), DownArrow());
    ::SendMessageW(frame, WM_TIMER, kSkinScrollSyncTimer, 0);
    ::SendMessageW(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 50));
    m_frame.reset();
    EXPECT_FALSE(::IsWindow(frame));
}

TEST_F(SkinScrollFrameTest, FrameDestroyedBeforeTheTargetGivesItBack) {
    // A border on the target shows it is handed back on teardown.
    AttachTarget(WS_VSCROLL | WS_BORDER);
    HWND frame = m_frame->GetHwnd();
    HWND target = m_target.GetHwnd();
    m_frame.reset();
    EXPECT_FALSE(::IsWindow(frame));
    ASSERT_TRUE(::IsWindow(target));
    // The target is back under the original parent with its border and rectangle.
    EXPECT_EQ(::GetParent(target), Parent());
    EXPECT_TRUE(::GetWindowLongPtrW(target, GWL_STYLE) & WS_BORDER);
    const RECT rect = RectInParent(target);
    EXPECT_TRUE(::EqualRect(&rect, &kTargetRect));
    // The target runs on its own procedure alone.
    SetTargetScroll(target, SB_VERT, 0, 50, 5, 7);
    ::SetWindowPos(target, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ::RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpPending();
    m_target.Destroy();
    EXPECT_FALSE(::IsWindow(target));
}

TEST_F(SkinScrollFrameTest, ParentDestroyedTakesFrameAndTargetAlong) {
    AttachTarget(WS_VSCROLL);
    HWND frame = m_frame->GetHwnd();
    HWND target = m_target.GetHwnd();
    // Destroying the parent destroys the frame and the target with it.
    m_parent.Destroy();
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_FALSE(::IsWindow(target));
    // The frame object stays alive but reports no window and no target, so resetting it afterwards
    // has nothing left to destroy.
    EXPECT_EQ(m_frame->GetTarget(), nullptr);
    EXPECT_EQ(m_frame->GetHwnd(), nullptr);
    m_frame.reset();
}

}  // namespace
}  // namespace vexa::widget_test
