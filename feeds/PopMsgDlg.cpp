// The notice window: building, the slide in and out, hover, clicks and the
// skinned painting. Network, shell and click-count work runs on the
// notice's workers (NoticeWorkers.cpp), which reach the window only through
// bounded sent messages.
#include "PopMsgDlg.h"

#include "feeds/FeedMessages.h"
#include "feeds/FeedResources.h"
#include "feeds/NoticeWorkers.h"
#include "framework/MemoryDC.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "skin/SkinImage.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace vexa {
namespace {

// The slide: 5 pixels a step, every 1 ms up and every 10 ms down.
constexpr int kSlideStep = 5;
constexpr UINT kSlideInPeriodMs = 1;
constexpr UINT kSlideOutPeriodMs = 10;
// The hover pause after the last mouse move, and the time left after it.
constexpr UINT kHoverPauseMs = 5000;
constexpr UINT kAfterHoverMs = 1000;
constexpr UINT kDefaultDisplayMs = 10000;
// The longest display time a feed may ask for: one day.
constexpr long long kMaxDisplaySeconds = 24 * 60 * 60;
// The notice stands this far left of the work area's right edge.
constexpr int kRightMargin = 267;
// Strip at the top by which the notice can be dragged.
constexpr int kDragStripHeight = 20;

// Where the pieces of the notice skin lie ("popmsgskin.bmp").
constexpr RECT kBodySource{9, 239, 234, 390};
constexpr RECT kCloseNormal{308, 0, 341, 19};
constexpr RECT kCloseHover{272, 0, 305, 19};
constexpr RECT kCloseButtonRect{204, 0, 237, 19};

// Title label and the texts drawn by the notice itself.
constexpr RECT kLabelPlace{9, 35, 233, 55};
constexpr RECT kLabelReplace{9, 35, 233, 54};
constexpr RECT kHeaderRect{30, 8, 202, 26};
constexpr RECT kTitleRect{10, 36, 234, 56};
constexpr RECT kPictureBox{9, 60, 89, 130};
constexpr RECT kPictureRect{10, 61, 88, 129};
constexpr COLORREF kPictureBoxColor = RGB(100, 100, 100);
constexpr COLORREF kDescriptionColor = RGB(226, 226, 226);
constexpr COLORREF kHeaderColor = RGB(255, 255, 255);
constexpr COLORREF kTitleColor = RGB(0, 0, 0);
// The title label's link colours, for the light band the title sits on.
constexpr COLORREF kLinkColor = RGB(16, 64, 160);
constexpr COLORREF kLinkHoverColor = RGB(200, 32, 32);
constexpr COLORREF kLinkVisitedColor = RGB(96, 48, 140);

// Description lines: from x 93 beside a picture, else 11, to 233; the first
// between y 55 and 72, the others 16 pixels each; at most six of them.
constexpr int kDescriptionLeftWithPicture = 93;
constexpr int kDescriptionLeft = 11;
constexpr int kDescriptionRight = 233;
constexpr int kFirstLineTop = 55;
constexpr int kFirstLineBottom = 72;
constexpr int kLineHeight = 16;
constexpr size_t kMaxDescriptionLines = 6;
// Texts are measured one character at a time; a run of characters that
// take no width could otherwise be measured without end.
constexpr size_t kMaxMeasuredCharacters = 512;

const wchar_t kFontName[] = L"Times New Roman";

UniqueFont MakePointFont(int points) {
    WindowDC screen(nullptr);
    const int height = -::MulDiv(points, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
    return UniqueFont(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_ROMAN, kFontName));
}

// displaytime: decimal seconds, read like atoi (leading blanks, a sign,
// digits up to the first other character). 0, no digits and - our choice -
// a negative value keep the default of 10 s; more than a day is a day.
UINT DisplayTimeFrom(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long seconds = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        seconds = seconds * 10 + (*p - '0');
        if (seconds > kMaxDisplaySeconds) seconds = kMaxDisplaySeconds;
    }
    if (negative || seconds == 0) return kDefaultDisplayMs;
    return static_cast<UINT>(seconds * 1000);
}

int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }

// One character, or a surrogate pair, of `text` from `at`.
size_t CharacterLength(const std::wstring& text, size_t at) {
    return (IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1])) ? 2 : 1;
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void DrawLine(HDC dc, const std::wstring& text, RECT rc, UINT format) {
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

CPopMsgDlg::CPopMsgDlg() : CDialog(IDD_POPMSG) {}

CPopMsgDlg::~CPopMsgDlg() {
    // Workers see at once that the notice has gone: they send nothing more,
    // the picture download is cancelled and a decoded picture is theirs to
    // free.
    if (m_shared) m_shared->NoticeFreed();
    // The owner frees the notice: it needs no message about it.
    m_hOwner = nullptr;
    if (m_hWnd) {
        AssertWindowThread(m_hWnd, "DestroyWindow");
        ::DestroyWindow(m_hWnd);
    }
    m_toolTip.Destroy();

    // A short, bounded wait. It answers no sent message: the window is gone,
    // so a worker's send to it fails or times out on its own, and nothing of
    // the owner runs again from inside this destructor. A worker still
    // running afterwards holds only the shared state and ends by itself.
    std::vector<HANDLE> running;
    for (const UniqueHandle& worker : m_workers)
        if (worker && ::WaitForSingleObject(worker.get(), 0) == WAIT_TIMEOUT) running.push_back(worker.get());
    if (!running.empty() && running.size() <= MAXIMUM_WAIT_OBJECTS)
        ::WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, kNoticeWorkerWaitMs);
    m_workers.clear();
}

bool CPopMsgDlg::QueryWorkArea(RECT& area) const {
    return ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) != FALSE;
}

// --- building --------------------------------------------------------------------

bool CPopMsgDlg::Build(HWND owner, const std::wstring& key, const std::string& clickCountIp,
                       const std::wstring& programFolder, HBITMAP skin, const NoticeItem& item) {
    if (m_hWnd || m_shared) return false;
    AssertWindowThread(owner, "notice Build");
    ComputeGeometry();
    m_strKey = key;
    m_strClickCountIp = clickCountIp.substr(0, 19);
    if (!programFolder.empty()) m_strProgramFolder = programFolder;
    CutSkin(skin);

    m_hOwner = owner;
    if (!Create(owner)) {
        m_hOwner = nullptr;
        return false;
    }
    m_shared = std::make_shared<CNoticeShared>(m_hWnd);
    CreateCloseButton();
    SetTexts(item);
    CreateToolTip();
    return true;
}

void CPopMsgDlg::ComputeGeometry() {
    RECT area{};
    if (!QueryWorkArea(area))
        area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    m_nX = (area.right - area.left) - kRightMargin;
    m_nBase = area.bottom - area.top;
    m_strClickCountIp.clear();
    m_rcLabel = RECT{9, 35, 233, 53};
    m_titleFont = MakePointFont(11);
    m_textFont = MakePointFont(9);
}

void CPopMsgDlg::CutSkin(HBITMAP skin) {
    BITMAP info{};
    if (!skin || !::GetObjectW(skin, sizeof(info), &info)) return;
    CutSkinBitmap(nullptr, m_body, skin, kBodySource.left, kBodySource.top, kBodySource.right, kBodySource.bottom);
    if (!CutSkinBitmap(nullptr, m_skin, skin, 0, 0, info.bmWidth, info.bmHeight)) return;
    // The pieces leave a few one-pixel gaps (the row under the title strip,
    // the row above the bottom edge, the last column beside the right-hand
    // corners); they take the colour of the skin's outermost pixel.
    WindowDC screen(nullptr);
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    if (!dc) return;
    SelectGuard select(dc.get(), m_skin.get());
    const COLORREF corner = ::GetPixel(dc.get(), 0, 0);
    if (corner != CLR_INVALID) m_crGap = corner;
}

BOOL CPopMsgDlg::OnInitDialog() {
    if (HWND label = GetItem(IDC_POPMSG_TITLE)) {
        // The label's link font is made from the font it has when taken over.
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.get()), FALSE);
        m_titleLabel.SetAutoSize(false);
        m_titleLabel.SetOwner(m_hWnd);
        if (m_titleLabel.Attach(label)) {
            m_titleLabel.SetLinkColor(kLinkColor);
            m_titleLabel.SetHoverColor(kLinkHoverColor);
            m_titleLabel.SetVisitedColor(kLinkVisitedColor);
            // The notice's own tip (the full title) covers the label too;
            // a second tip with the link would show beside it.
            if (HWND tip = m_titleLabel.GetToolTip().GetHwnd()) ::SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
        }
    }
    AssertWindowThread(m_hWnd, "SetWindowPos");
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_nX, m_nBase, kWidth, kHeight, SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return FALSE;  // no focus: the notice never takes it from the user's window
}

void CPopMsgDlg::CreateCloseButton() {
    if (!m_closeButton.Create(m_hWnd, kCloseButtonId, kCloseButtonRect, L"关闭")) return;
    if (m_skin) {
        const RECT rects[4] = {kCloseNormal, kCloseHover, kCloseHover, kCloseNormal};
        UniqueBitmap images[4];
        if (CutSkinBitmaps(nullptr, m_skin.get(), rects, images, 4))
            m_closeButton.SetBitmaps(std::move(images[0]), std::move(images[1]), std::move(images[2]),
                                     std::move(images[3]));
    }
    m_closeButton.SetToolTipText(L"close", true);
}

void CPopMsgDlg::SetTexts(const NoticeItem& item) {
    if (!item.channelTitle.empty()) m_strChannelTitle = Utf8ToWide(item.channelTitle);
    FitTitle(Utf8ToWide(item.title));
    m_strDescription = Utf8ToWide(item.description);
    // Feeds often wrap the link in blanks; they are no part of it.
    if (!item.link.empty()) m_strLink = TrimNoticeLink(Utf8ToWide(item.link));
    if (!item.author.empty()) m_strAuthor = Utf8ToWide(item.author);
    m_nDisplayTime = DisplayTimeFrom(item.displaytime);
    if (!item.image.empty()) {
        m_strImageUrl = TrimNoticeLink(Utf8ToWide(item.image));
        StartPictureWorker();
    }
}

void CPopMsgDlg::FitTitle(const std::wstring& title) {
    m_strFullTitle = title;
    WindowDC screen(nullptr);
    SelectGuard select(screen.get(), m_titleFont.get());
    const int limit = Width(m_rcLabel);
    std::wstring fitted;
    for (size_t at = 0; at < title.size();) {
        const size_t length = CharacterLength(title, at);
        fitted.append(title, at, length);
        at += length;
        if (TextWidth(screen.get(), fitted) > limit || fitted.size() >= kMaxMeasuredCharacters) {
            size_t keep = fitted.size() >= 3 ? fitted.size() - 3 : 0;
            if (keep > 0 && IS_HIGH_SURROGATE(fitted[keep - 1])) --keep;  // never half a character
            fitted.resize(keep);
            fitted += L"...";
            break;
        }
    }
    m_strFittedTitle = fitted;
}

void CPopMsgDlg::CreateToolTip() {
    if (!m_toolTip.Create(m_hWnd, m_strFullTitle)) return;
    HWND tip = m_toolTip.GetHwnd();
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    ::SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(255, 255, 255), 0);
    ::SendMessageW(tip, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
    RECT margin{0, 0, 1, 1};
    ::SendMessageW(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
    m_toolTip.Activate(true);
}

void CPopMsgDlg::StartPictureWorker() {
    if (!m_shared || m_strImageUrl.empty() || m_strProgramFolder.empty()) return;
    UniqueHandle worker =
        StartNoticeImageWorker(m_shared, NoticePictureJob{m_strImageUrl, m_strProgramFolder + L"rss\\img\\"});
    if (worker) m_workers.push_back(std::move(worker));
}

// --- display -----------------------------------------------------------------------

void CPopMsgDlg::Show() {
    if (!IsWindow()) return;
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(m_hWnd, WM_NOTICE_SHOW, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kNoticeSendTimeoutMs,
                              &answer);
        return;
    }
    ShowOnWindowThread();
}

void CPopMsgDlg::ShowOnWindowThread() {
    if (!IsWindow() || TimerPeriod(kTimerSlideIn) || ::IsWindowVisible(m_hWnd)) return;  // shown already
    if (HWND label = m_titleLabel.GetHwnd()) {
        ::SetWindowTextW(label, m_strFittedTitle.c_str());
        m_titleLabel.SetUrl(m_strLink);
        ::SetWindowPos(label, nullptr, kLabelPlace.left, kLabelPlace.top, Width(kLabelPlace), Height(kLabelPlace),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_nShownHeight = 0;
    // Below the base line, out of the work area, until the slide lifts it.
    AssertWindowThread(m_hWnd, "ShowWindow");
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_nX, m_nBase, kWidth, kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::UpdateWindow(m_hWnd);
    StartTimer(kTimerSlideIn, kSlideInPeriodMs);
}

void CPopMsgDlg::StartTimer(UINT_PTR id, UINT period) {
    if (!m_hWnd || id < kTimerHoverPause || id > kTimerDisplay) return;
    if (SetWindowTimer(m_hWnd, id, period)) m_timerPeriods[id - kTimerHoverPause] = std::max(period, 1u);
}

void CPopMsgDlg::StopTimer(UINT_PTR id) {
    if (id < kTimerHoverPause || id > kTimerDisplay) return;
    if (m_hWnd) KillWindowTimer(m_hWnd, id);
    m_timerPeriods[id - kTimerHoverPause] = 0;
}

UINT CPopMsgDlg::TimerPeriod(UINT_PTR id) const noexcept {
    if (id < kTimerHoverPause || id > kTimerDisplay) return 0;
    return m_timerPeriods[id - kTimerHoverPause];
}

void CPopMsgDlg::MoveTo(int height) {
    AssertWindowThread(m_hWnd, "SetWindowPos");
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_nX, m_nBase - m_nShownHeight, kWidth, std::max(height, 0), SWP_NOACTIVATE);
}

void CPopMsgDlg::KeepTopMost() {
    AssertWindowThread(m_hWnd, "SetWindowPos");
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CPopMsgDlg::OnTimer(UINT_PTR id) {
    // A tick posted before its timer was stopped may still arrive: only a
    // running timer counts (a late display tick would end a hover pause).
    if (!TimerPeriod(id)) return;
    switch (id) {
    case kTimerSlideIn:
        if (m_nShownHeight > kHeight) {
            StopTimer(kTimerSlideIn);
            KeepTopMost();
            StartTimer(kTimerDisplay, m_nDisplayTime);
        } else {
            m_nShownHeight += kSlideStep;
            MoveTo(kHeight);
        }
        break;
    case kTimerDisplay:
        StopTimer(kTimerDisplay);
        StartTimer(kTimerSlideOut, kSlideOutPeriodMs);
        break;
    case kTimerSlideOut:
        if (m_nShownHeight < 0) {
            StopTimer(kTimerSlideOut);
            ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        } else {
            m_nShownHeight -= kSlideStep;
            MoveTo(m_nShownHeight);
        }
        break;
    case kTimerHoverPause:
        ::SendMessageW(m_hWnd, WM_KILLFOCUS, 0, 0);
        break;
    default:
        break;
    }
}

void CPopMsgDlg::OnMouseMove(LPARAM lParam) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!::PtInRect(&client, pt)) return;
    // The display countdown rests while the pointer moves over the notice.
    m_bHovered = true;
    StopTimer(kTimerDisplay);
    StopTimer(kTimerHoverPause);
    StartTimer(kTimerHoverPause, kHoverPauseMs);
}

void CPopMsgDlg::OnKillFocus() {
    if (!m_bHovered || !m_bNotClicked) return;
    StopTimer(kTimerDisplay);
    StartTimer(kTimerDisplay, kAfterHoverMs);
    StopTimer(kTimerHoverPause);
}

// --- clicks and closing ------------------------------------------------------------

void CPopMsgDlg::OnClicked() {
    // Both click paths come here: the link is opened at most once.
    if (!m_bNotClicked || !m_shared) return;
    m_bNotClicked = false;
    UniqueHandle worker = StartNoticeClickWorker(m_shared, NoticeClickJob{m_strLink, m_strClickCountIp});
    if (worker) {
        m_workers.push_back(std::move(worker));
        return;
    }
    // No thread: the notice goes without opening anything.
    HideForClick();
    Close();
}

void CPopMsgDlg::HideForClick() {
    if (!m_hWnd) return;
    AssertWindowThread(m_hWnd, "ShowWindow");
    ::ShowWindow(m_hWnd, SW_HIDE);
    for (UINT_PTR id = kTimerHoverPause; id <= kTimerDisplay; ++id) StopTimer(id);
}

void CPopMsgDlg::Close() {
    if (!m_hWnd) return;
    AssertWindowThread(m_hWnd, "DestroyWindow");
    ::DestroyWindow(m_hWnd);
}

void CPopMsgDlg::OnDestroy() {
    for (UINT_PTR id = kTimerHoverPause; id <= kTimerDisplay; ++id) StopTimer(id);
    if (m_shared) m_shared->WindowGone();
    // The tip is a top-level window of its own: it does not go with ours.
    m_toolTip.Destroy();
    if (m_hOwner && ::IsWindow(m_hOwner)) ::PostMessageW(m_hOwner, WM_POPMSG_CLOSED, 0, 0);
}

void CPopMsgDlg::OnPictureReady() {
    UniqueBitmap picture;
    SIZE size{};
    if (!m_shared || !m_shared->TakePicture(picture, size)) return;
    m_picture = std::move(picture);
    m_pictureSize = size;
    m_bPictureShown = true;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// --- messages --------------------------------------------------------------------

bool CPopMsgDlg::PreTranslateMessage(MSG& msg) {
    if (!m_toolTip.IsCreated() || !m_hWnd) return false;
    if (msg.hwnd == m_hWnd) {
        m_toolTip.Relay(m_hWnd, msg.message, msg.wParam, msg.lParam);
    } else if (msg.hwnd && msg.hwnd == m_titleLabel.GetHwnd() && msg.message >= WM_MOUSEFIRST &&
               msg.message <= WM_MOUSELAST) {
        // The tip covers the title as well: the label's moves count as the
        // notice's, at the same place.
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ::MapWindowPoints(msg.hwnd, m_hWnd, &pt, 1);
        m_toolTip.Relay(m_hWnd, msg.message, msg.wParam, MAKELPARAM(pt.x, pt.y));
    }
    return false;
}

bool CPopMsgDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_TIMER:
        OnTimer(wParam);
        result = 0;
        return true;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        result = 0;
        return true;
    case WM_KILLFOCUS:
        OnKillFocus();
        return false;
    case WM_LBUTTONDBLCLK:
        OnClicked();
        result = 0;
        return true;
    case kLinkLabelClickMessage:
        if (lParam == 1) {
            if (HWND label = m_titleLabel.GetHwnd())
                ::SetWindowPos(label, nullptr, kLabelReplace.left, kLabelReplace.top, Width(kLabelReplace),
                               Height(kLabelReplace), SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            OnClicked();
        }
        result = 0;
        return true;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCloseButtonId && HIWORD(wParam) == BN_CLICKED) {
            if (m_bNotClicked) ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
            result = 0;
            return true;
        }
        return false;
    case WM_NCHITTEST: {
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        const POINT pt{GET_X_LPARAM(lParam) - window.left, GET_Y_LPARAM(lParam) - window.top};
        if (pt.x >= 0 && pt.x < kWidth && pt.y >= 0 && pt.y < kDragStripHeight) {
            result = HTCAPTION;
            return true;
        }
        return false;
    }
    case WM_DRAWITEM:
        if (!CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return false;
        result = TRUE;
        return true;
    case WM_ERASEBKGND:
        if (m_body) {
            UniqueBrush pattern(::CreatePatternBrush(m_body.get()));
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            if (pattern) ::FillRect(reinterpret_cast<HDC>(wParam), &client, pattern.get());
        }
        result = 1;
        return true;
    case WM_PAINT: {
        PaintDC paint(m_hWnd);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        CMemoryDC buffer(paint.get(), client);
        Paint(buffer.get(), client);
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT: {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        Paint(reinterpret_cast<HDC>(wParam), client);
        result = 0;
        return true;
    }
    case WM_CLOSE:
        // Destroyed here, on the window's own thread; the owner frees the
        // object once it has heard of it.
        Close();
        result = 0;
        return true;
    case WM_DESTROY:
        OnDestroy();
        return false;
    case WM_NOTICE_PICTURE_READY:
        OnPictureReady();
        result = 0;
        return true;
    case WM_NOTICE_HIDE_FOR_CLICK:
        HideForClick();
        result = 1;
        return true;
    case WM_NOTICE_SHOW:
        ShowOnWindowThread();
        result = 0;
        return true;
    default:
        return false;
    }
}

// --- painting --------------------------------------------------------------------

void CPopMsgDlg::Paint(HDC dc, const RECT& area) {
    if (!dc) return;
    SavedDC saved(dc);
    // The layout is always the full notice; while it sinks, the shrinking
    // window shows its upper part.
    UniqueBrush gap(::CreateSolidBrush(m_crGap));
    RECT all{0, 0, kWidth, kHeight};
    ::UnionRect(&all, &all, &area);
    ::FillRect(dc, &all, gap.get());
    PaintSkin(dc);
    PaintPicture(dc);
    PaintDescription(dc);
    PaintTexts(dc);
}

void CPopMsgDlg::PaintSkin(HDC dc) const {
    if (!m_skin) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    if (!source) return;
    SelectGuard select(source.get(), m_skin.get());
    HDC src = source.get();
    const int w = kWidth;
    const int h = kHeight;
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::BitBlt(dc, 0, 0, 29, 27, src, 0, 0, SRCCOPY);                          // top-left corner
    ::StretchBlt(dc, 29, 0, w - 38, 27, src, 29, 0, 1, 27, SRCCOPY);         // top edge
    ::BitBlt(dc, w - 9, 0, 8, 27, src, 338, 0, SRCCOPY);                     // top-right corner
    ::StretchBlt(dc, 0, 27, 8, h - 35, src, 0, 28, 8, 1, SRCCOPY);           // left edge
    ::StretchBlt(dc, w - 8, 27, 8, h - 35, src, 339, 28, 8, 1, SRCCOPY);     // right edge
    ::BitBlt(dc, 0, h - 8, 8, 8, src, 0, 392, SRCCOPY);                      // bottom-left corner
    ::BitBlt(dc, w - 9, h - 8, 8, 8, src, 338, 392, SRCCOPY);                // bottom-right corner
    ::StretchBlt(dc, 8, h - 7, w - 16, 8, src, 9, 393, 1, 8, SRCCOPY);       // bottom edge
    // The body: 226 x 151 of the skin pressed into 226 x 124.
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchBlt(dc, 8, 28, 226, 124, src, kBodySource.left, kBodySource.top, 226, Height(kBodySource), SRCCOPY);
}

void CPopMsgDlg::PaintPicture(HDC dc) const {
    if (!m_bPictureShown || !m_picture) return;
    UniqueBrush frame(::CreateSolidBrush(kPictureBoxColor));
    ::FillRect(dc, &kPictureBox, frame.get());
    UniqueMemDC source(::CreateCompatibleDC(dc));
    if (!source) return;
    SelectGuard select(source.get(), m_picture.get());
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchBlt(dc, kPictureRect.left, kPictureRect.top, Width(kPictureRect), Height(kPictureRect), source.get(), 0,
                 0, m_pictureSize.cx, m_pictureSize.cy, SRCCOPY);
}

void CPopMsgDlg::PaintDescription(HDC dc) {
    m_drawnLines.clear();
    SelectGuard font(dc, m_textFont.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kDescriptionColor);
    const int left = m_bPictureShown ? kDescriptionLeftWithPicture : kDescriptionLeft;
    const int limit = kDescriptionRight - left;
    RECT line{left, kFirstLineTop, kDescriptionRight, kFirstLineBottom};

    // Each line twice in the same colour, one pixel right and down first:
    // the text stands out from the body picture behind it.
    auto emit = [&](const std::wstring& text) {
        RECT shadow = line;
        ::OffsetRect(&shadow, 1, 1);
        DrawLine(dc, text, shadow, DT_LEFT);
        DrawLine(dc, text, line, DT_LEFT);
        m_drawnLines.push_back(text);
        line.top = line.bottom;
        line.bottom += kLineHeight;
    };

    const std::wstring& text = m_strDescription;
    std::wstring current;
    for (size_t at = 0; at < text.size() && m_drawnLines.size() < kMaxDescriptionLines;) {
        const size_t length = CharacterLength(text, at);
        const wchar_t c = text[at];
        at += length;
        if (c == L'\r') continue;  // CR LF ends a line once
        if (c == L'\n') {
            emit(current);
            current.clear();
            continue;
        }
        const size_t before = current.size();
        current.append(text, at - length, length);
        if (TextWidth(dc, current) > limit || current.size() > kMaxMeasuredCharacters) {
            std::wstring next = current.substr(before);
            current.resize(before);
            emit(current);
            current = std::move(next);
        }
    }
    if (!current.empty() && m_drawnLines.size() < kMaxDescriptionLines) emit(current);
}

void CPopMsgDlg::PaintTexts(HDC dc) const {
    ::SetBkMode(dc, TRANSPARENT);
    {
        SelectGuard font(dc, m_textFont.get());
        ::SetTextColor(dc, kHeaderColor);
        DrawLine(dc, m_strChannelTitle, kHeaderRect, DT_LEFT | DT_END_ELLIPSIS);
    }
    SelectGuard font(dc, m_titleFont.get());
    ::SetTextColor(dc, kTitleColor);
    DrawLine(dc, m_strFittedTitle, kTitleRect, DT_CENTER);
}

}  // namespace vexa
