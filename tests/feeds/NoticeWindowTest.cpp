// The notice window in this process: where it rises and how it sinks, its
// display time and the hover pause, the title fitting and tooltip, the
// description lines, closing, and its painting from the skin.
#include "tests/feeds/NoticeFixture.h"
#include "tests/support/HttpTestServer.h"

#include <thread>
#include <vector>

namespace vexa::test {
namespace {

std::vector<HWND> g_activatedWindows;

// WH_CALLWNDPROC hook of this thread: which windows are told they become
// active.
LRESULT CALLBACK RecordActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == WM_ACTIVATE && LOWORD(call->wParam) != WA_INACTIVE)
            g_activatedWindows.push_back(call->hwnd);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct HookCloser {
    static HHOOK Empty() noexcept { return nullptr; }
    static void Close(HHOOK hook) noexcept { ::UnhookWindowsHookEx(hook); }
};
using UniqueHookForTest = UniqueResource<HHOOK, HookCloser>;

TEST_F(NoticeTest, RisesAtTheRightOfTheWorkAreaAndSinksBack) {
    CPopMsgDlg* notice = Build(Item("标题"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(::IsWindowVisible(notice->GetHwnd())) << "built hidden";
    EXPECT_TRUE(::GetWindowLongPtrW(notice->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Every activation the notice is told of while it rises is recorded.
    // (The desktop's foreground window is no measure: other programs, such
    // as tests running beside this one, move it as they come and go.)
    g_activatedWindows.clear();
    UniqueHookForTest hook(::SetWindowsHookExW(WH_CALLWNDPROC, RecordActivation, nullptr, ::GetCurrentThreadId()));
    ASSERT_TRUE(hook);

    // Rising: 5 pixels a tick, the full 242 x 160 window, its top never
    // above the final place.
    notice->Show();
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerSlideIn), 1u);
    int lastTop = 738;
    bool steady = true;
    ASSERT_TRUE(PumpUntil([&] {
        const RECT rc = WindowRect(notice);
        steady = steady && rc.top <= lastTop && rc.top >= 573 && rc.right - rc.left == 242 && rc.bottom - rc.top == 160;
        lastTop = rc.top;
        return notice->TimerPeriod(CPopMsgDlg::kTimerDisplay) != 0;
    }, 10000));
    EXPECT_TRUE(steady);
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerSlideIn), 0u);
    EXPECT_EQ(notice->ShownHeight(), 165);
    RECT rc = WindowRect(notice);
    EXPECT_EQ(rc.left, 757);
    EXPECT_EQ(rc.top, 573);
    EXPECT_EQ(rc.right, 757 + 242);
    EXPECT_EQ(rc.bottom, 733);
    EXPECT_TRUE(::IsWindowVisible(notice->GetHwnd()));
    EXPECT_TRUE(::GetWindowLongPtrW(notice->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    hook.reset();
    for (HWND activated : g_activatedWindows)
        EXPECT_NE(activated, notice->GetHwnd()) << "the notice never takes the activation";

    // The display time ends (delivered here): it sinks with its bottom on
    // the base line and is destroyed; the owner is told once.
    ::SendMessageW(notice->GetHwnd(), WM_TIMER, CPopMsgDlg::kTimerDisplay, 0);
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerSlideOut), 10u);
    HWND hwnd = notice->GetHwnd();
    int lastHeight = 160;
    bool sinking = true;
    ASSERT_TRUE(PumpUntil([&] {
        if (!::IsWindow(hwnd)) return true;
        RECT now{};
        ::GetWindowRect(hwnd, &now);
        const int height = now.bottom - now.top;
        // Before the first step it is where it rose to; the last step
        // leaves it 0 high, where its place no longer shows.
        const bool risen = now.top == 573 && height == 160;
        sinking = sinking && (risen || now.bottom == 738 || height == 0) && height <= lastHeight && now.left == 757;
        lastHeight = height;
        return false;
    }, 10000));
    EXPECT_TRUE(sinking);
    EXPECT_LE(lastHeight, 5);
    EXPECT_EQ(notice->GetHwnd(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_owner.closed == 1; }));
    Free(notice);  // the owner frees it later, as the feed manager does
    PumpPending();
    EXPECT_EQ(m_owner.closed, 1);
}

TEST_F(NoticeTest, DisplayTimeComesFromTheItem) {
    struct Case {
        const char* displaytime;
        UINT ms;
    };
    const Case cases[] = {
        {"", 10000}, {"0", 10000}, {"3", 3000}, {" 12", 12000}, {"7s", 7000},
        {"-4", 10000},             // a negative time keeps the default
        {"99999999999", 86400000},  // at most a day
    };
    for (const Case& c : cases) {
        NoticeItem item = Item("时间");
        item.displaytime = c.displaytime;
        CPopMsgDlg* notice = Build(item);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->DisplayTimeMs(), c.ms) << c.displaytime;
    }
    // What the window sets once it has risen.
    for (const Case& c : {cases[0], cases[2]}) {
        NoticeItem item = Item("时间");
        item.displaytime = c.displaytime;
        CPopMsgDlg* notice = Build(item);
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(ShowAndRise(notice));
        EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerDisplay), c.ms) << c.displaytime;
        Free(notice);
    }
}

TEST_F(NoticeTest, HoverPausesTheDisplayUntilAPauseAfterTheLastMove) {
    CPopMsgDlg* notice = Build(Item("悬停"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(ShowAndRise(notice));
    HWND hwnd = notice->GetHwnd();

    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(120, 100));
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerDisplay), 0u) << "the countdown rests";
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerHoverPause), 5000u);

    ::SendMessageW(hwnd, WM_TIMER, CPopMsgDlg::kTimerHoverPause, 0);
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerDisplay), 1000u) << "one second after the pause";
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerHoverPause), 0u);
    // A move outside the client area is no hover.
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(300, 100));
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerDisplay), 1000u);

    // Moving again pauses again; a late tick of the stopped countdown
    // changes nothing.
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 150));
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerDisplay), 0u);
    ::SendMessageW(hwnd, WM_TIMER, CPopMsgDlg::kTimerDisplay, 0);
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerSlideOut), 0u);
    EXPECT_EQ(notice->ShownHeight(), 165);

    ::SendMessageW(hwnd, WM_TIMER, CPopMsgDlg::kTimerHoverPause, 0);
    ::SendMessageW(hwnd, WM_TIMER, CPopMsgDlg::kTimerDisplay, 0);
    EXPECT_EQ(notice->TimerPeriod(CPopMsgDlg::kTimerSlideOut), 10u) << "then it slides away";
}

TEST_F(NoticeTest, LongTitleEndsInDotsAndTheTipShowsItAll) {
    const std::string shortTitle = "短标题 short";
    CPopMsgDlg* fits = Build(Item(shortTitle));
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->FittedTitle(), Utf8ToWide(shortTitle));
    EXPECT_EQ(fits->ToolTipText(), Utf8ToWide(shortTitle));

    const std::string longTitle =
        "这是一条很长很长的新闻标题，它在通知窗口里放不下，所以要截短 and some more words to be sure";
    CPopMsgDlg* notice = Build(Item(longTitle));
    ASSERT_NE(notice, nullptr);
    const std::wstring full = Utf8ToWide(longTitle);
    const std::wstring& fitted = notice->FittedTitle();
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), L"...");
    const std::wstring kept = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(full.compare(0, kept.size(), kept), 0) << "the dots follow the title's own beginning";
    EXPECT_EQ(notice->FullTitle(), full);
    EXPECT_EQ(notice->ToolTipText(), full);

    // Cut where the next character would no longer fit: the kept text and
    // three more characters are just too wide for the 224-pixel label.
    WindowDC screen(nullptr);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(notice->TitleLabel(), WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_TRUE(::GetObjectW(font, sizeof(lf), &lf));
    lf.lfUnderline = FALSE;
    UniqueFont plain(::CreateFontIndirectW(&lf));
    SelectGuard select(screen.get(), plain.get());
    auto width = [&](const std::wstring& text) {
        SIZE size{};
        ::GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    };
    EXPECT_GT(width(full.substr(0, kept.size() + 3)), 224);
    EXPECT_LE(width(full.substr(0, kept.size() + 2)), 224);

    // Shown, the title label carries the fitted title and the link.
    ASSERT_TRUE(ShowAndRise(notice));
    wchar_t text[256] = {};
    ::GetWindowTextW(notice->TitleLabel(), text, 256);
    EXPECT_EQ(std::wstring(text), fitted);
    RECT label{};
    ::GetWindowRect(notice->TitleLabel(), &label);
    ::MapWindowPoints(nullptr, notice->GetHwnd(), reinterpret_cast<POINT*>(&label), 2);
    EXPECT_EQ(label.left, 9);
    EXPECT_EQ(label.top, 35);
    EXPECT_EQ(label.right, 233);
    EXPECT_EQ(label.bottom, 55);
}

TEST_F(NoticeTest, DescriptionShowsAtMostSixLines) {
    CPopMsgDlg* notice = Build(Item("七行", "", "第1行\n第2行\r\n第3行\n第4行\n第5行\n第6行\n第7行"));
    ASSERT_NE(notice, nullptr);
    { NoticeSnapshot paint(notice->GetHwnd()); }
    const std::vector<std::wstring> expected = {L"第1行", L"第2行", L"第3行", L"第4行", L"第5行", L"第6行"};
    EXPECT_EQ(notice->DescriptionLines(), expected);

    // A long text is broken where the next character would pass x 233.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    CPopMsgDlg* wrapped = Build(Item("长", "", words));
    ASSERT_NE(wrapped, nullptr);
    NoticeSnapshot paint(wrapped->GetHwnd());
    const std::vector<std::wstring>& lines = wrapped->DescriptionLines();
    ASSERT_EQ(lines.size(), 6u);
    std::wstring joined;
    for (const std::wstring& line : lines) joined += line;
    const std::wstring all = Utf8ToWide(words);
    EXPECT_EQ(all.compare(0, joined.size(), joined), 0) << "no character lost or repeated";
    EXPECT_LT(joined.size(), all.size());
}

TEST_F(NoticeTest, CloseButtonAndCloseDestroyTheWindowAtOnce) {
    CPopMsgDlg* notice = Build(Item("关闭"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(ShowAndRise(notice));
    HWND button = notice->CloseButton();
    ASSERT_NE(button, nullptr);
    RECT rc{};
    ::GetWindowRect(button, &rc);
    ::MapWindowPoints(nullptr, notice->GetHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 204);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 237);
    EXPECT_EQ(rc.bottom, 19);
    EXPECT_EQ(::GetDlgCtrlID(button), CPopMsgDlg::kCloseButtonId);
    wchar_t name[16] = {};
    ::GetWindowTextW(button, name, 16);
    EXPECT_STREQ(name, L"关闭");
    auto* skinned = dynamic_cast<CSkinButton*>(CWindowBase::FromHandle(button));
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->GetToolTip().GetText(), L"close");
    // Its pictures are cut from the skin: normal and disabled at x 308,
    // hover and pressed at x 272.
    {
        WindowDC screen(nullptr);
        UniqueMemDC skinDc(::CreateCompatibleDC(screen.get()));
        UniqueMemDC imageDc(::CreateCompatibleDC(screen.get()));
        SelectGuard selectSkin(skinDc.get(), m_skin.get());
        struct Image {
            CSkinButton::Image which;
            int left;
        };
        for (const Image image : {Image{CSkinButton::Image::Normal, 308}, Image{CSkinButton::Image::Hover, 272},
                                  Image{CSkinButton::Image::Pressed, 272}, Image{CSkinButton::Image::Disabled, 308}}) {
            SelectGuard selectImage(imageDc.get(), skinned->GetBitmap(image.which));
            for (const POINT p : {POINT{0, 0}, POINT{16, 9}, POINT{10, 5}, POINT{32, 18}})
                EXPECT_EQ(::GetPixel(imageDc.get(), p.x, p.y), ::GetPixel(skinDc.get(), image.left + p.x, p.y))
                    << image.left << ": " << p.x << "," << p.y;
        }
    }

    HWND hwnd = notice->GetHwnd();
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CPopMsgDlg::kCloseButtonId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    EXPECT_FALSE(::IsWindow(hwnd)) << "destroyed within the close itself";
    ASSERT_TRUE(PumpUntil([&] { return m_owner.closed == 1; }));

    CPopMsgDlg* other = Build(Item("关闭"));
    ASSERT_NE(other, nullptr);
    hwnd = other->GetHwnd();
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    ASSERT_TRUE(PumpUntil([&] { return m_owner.closed == 2; }));
}

TEST_F(NoticeTest, FreeingANoticeDestroysItsWindowWithoutTellingTheOwner) {
    CPopMsgDlg* shown = Build(Item("显示"));
    CPopMsgDlg* pending = Build(Item("等待"));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(ShowAndRise(shown));
    HWND shownWindow = shown->GetHwnd();
    HWND pendingWindow = pending->GetHwnd();
    Free(shown);
    Free(pending);
    EXPECT_FALSE(::IsWindow(shownWindow));
    EXPECT_FALSE(::IsWindow(pendingWindow));
    PumpPending();
    EXPECT_EQ(m_owner.closed, 0);
}

TEST_F(NoticeTest, TheTopStripDragsTheNotice) {
    CPopMsgDlg* notice = Build(Item("拖动"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(ShowAndRise(notice));
    const RECT rc = WindowRect(notice);
    auto hit = [&](int x, int y) {
        return ::SendMessageW(notice->GetHwnd(), WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
    };
    EXPECT_EQ(hit(100, 0), HTCAPTION);
    EXPECT_EQ(hit(100, 19), HTCAPTION);
    EXPECT_NE(hit(100, 20), HTCAPTION);
    EXPECT_NE(hit(100, 100), HTCAPTION);
}

TEST_F(NoticeTest, ShowAskedFromAnotherThreadRunsOnTheWindowThread) {
    CPopMsgDlg* notice = Build(Item("线程"));
    ASSERT_NE(notice, nullptr);
    std::atomic<bool> done{false};
    std::thread caller([&] {
        notice->Show();
        done = true;
    });
    const bool returned = PumpUntil([&] { return done.load(); }, 10000);
    caller.join();
    ASSERT_TRUE(returned);
    EXPECT_TRUE(PumpUntil([&] { return notice->TimerPeriod(CPopMsgDlg::kTimerDisplay) != 0; }, 10000));
    EXPECT_EQ(WindowRect(notice).top, 573);
}

TEST_F(NoticeTest, PaintsTheSkinPiecesAndTheTexts) {
    CPopMsgDlg* notice = Build(Item("画面", "", "浅灰色的说明文字"));
    ASSERT_NE(notice, nullptr);
    NoticeSnapshot shot(notice->GetHwnd());

    // Corners and edges are copied from their places in the skin.
    WindowDC screen(nullptr);
    UniqueMemDC skinDc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(skinDc.get(), m_skin.get());
    auto skin = [&](int x, int y) { return ::GetPixel(skinDc.get(), x, y); };
    struct Probe {
        int x, y, sx, sy;
    };
    const Probe probes[] = {
        {3, 3, 3, 3},        {28, 20, 28, 20},     // top-left corner
        {100, 0, 29, 0},     {150, 25, 29, 25},    // top edge
        {236, 10, 341, 10},  {240, 26, 345, 26},   // top-right corner (the close button lies over x 204..236)
        {1, 60, 1, 28},      {7, 140, 7, 28},      // left edge
        {234, 60, 339, 28},  {241, 140, 346, 28},  // right edge
        {2, 155, 2, 395},    {236, 159, 341, 399}, // bottom corners
        {120, 156, 9, 396},                        // bottom edge
    };
    for (const Probe& p : probes)
        EXPECT_EQ(shot.At(p.x, p.y), skin(p.sx, p.sy)) << p.x << "," << p.y;
    // The gaps the pieces leave take the skin's outline colour.
    EXPECT_EQ(shot.At(120, 27), skin(0, 0));
    EXPECT_EQ(shot.At(241, 5), skin(0, 0));

    // The header is dark enough for white text, the title band light
    // enough for black, the body dark enough for the light grey text.
    EXPECT_LT(Brightness(shot.At(150, 14)), 110);
    EXPECT_GT(Brightness(shot.At(20, 45)), 200);
    EXPECT_LT(Brightness(shot.At(200, 110)), 80);
    // Without a picture there is no picture box.
    EXPECT_NE(shot.At(9, 60), RGB(100, 100, 100));
}

TEST_F(NoticeTest, WithoutASkinTheNoticeStillWorks) {
    auto notice = std::make_unique<TestNotice>();
    ASSERT_TRUE(notice->Build(m_owner.GetHwnd(), L"k", "", m_folder, nullptr, Item("无皮肤", "", "文字")));
    ASSERT_TRUE(ShowAndRise(notice.get()));
    { NoticeSnapshot shot(notice->GetHwnd()); }
    EXPECT_EQ(notice->DescriptionLines().size(), 1u);
    ::SendMessageW(notice->GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(notice->GetHwnd(), nullptr);
}

}  // namespace
}  // namespace vexa::test
