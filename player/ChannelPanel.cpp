// The channel panel.
#include "player/ChannelPanel.h"

#include "framework/MemoryDC.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "player/ChannelRules.h"
#include "player/ChannelUpdate.h"
#include "skin/PlayerSkin.h"
#include "skin/SkinImage.h"

#include <iterator>

namespace vexa {

namespace {

// Control ids of the panel template.
constexpr int kToggleId = 1001;
constexpr int kHotNewsTab = 1003;
constexpr int kProgramListTab = 1004;
constexpr int kChatTab = 1005;
constexpr int kScheduleTab = 1006;
constexpr int kFillerId = 1007;
constexpr int kHtmlId = 1008;

// The pages of the content server.
constexpr wchar_t kHotNewsPath[] = L"/vexa_hot/hot.html";
constexpr wchar_t kFirstListPath[] = L"/ClientHtmlSrc/TimeXml/list2.html?vexa01";
constexpr wchar_t kFirstChatPath[] = L"//vexa_hot/help.html";
constexpr wchar_t kSchedulePath[] = L"/vexa_hot/table.html";

constexpr int kTabSize = 34;
constexpr int kTabHeight = 33;
constexpr int kToggleWidth = 124;
constexpr int kToggleHeight = 9;

struct ButtonSpec {
    int id;
    const wchar_t* tip;  // null: none
    POINT place;
    POINT normal;
    POINT hover;
    POINT pressed;
};

constexpr ButtonSpec kTabs[] = {
    {kHotNewsTab, L"热点新闻", {7, 0}, {195, 84}, {335, 28}, {335, 62}},
    {kProgramListTab, L"节目预告", {7, 34}, {230, 84}, {370, 28}, {370, 62}},
    {kChatTab, L"进入聊天室", {7, 68}, {265, 84}, {405, 28}, {405, 62}},
    {kScheduleTab, L"赛程表", {7, 102}, {300, 84}, {440, 28}, {440, 62}},
    {kFillerId, nullptr, {7, 136}, {129, 84}, {129, 84}, {129, 84}},
};

// The open/close button's looks: closed, open.
constexpr POINT kToggleClosed = {224, 120};
constexpr POINT kToggleOpen = {336, 97};

// Where the view and the list stand.
constexpr RECT kHtmlRect = {45, 5, 45 + (CChannelPanel::kWidth - 171), 5 + (CChannelPanel::kHeight - 20)};
constexpr RECT kListRect = {380, 4, 380 + 119, 4 + 162};

// The ground colour's and the lines' pixels of "playerskin.bmp".
constexpr POINT kGroundPixel = {465, 102};
constexpr POINT kLinePixel = {335, 62 + 3};

size_t ButtonIndex(int id) {
    switch (id) {
    case kHotNewsTab: return 0;
    case kProgramListTab: return 1;
    case kChatTab: return 2;
    case kScheduleTab: return 3;
    case kFillerId: return 4;
    default: return 5;
    }
}

void Piece(HDC dc, HDC source, int x, int y, int width, int height, int sx, int sy, int sw, int sh) {
    if (width <= 0 || height <= 0) return;
    if (width == sw && height == sh)
        ::BitBlt(dc, x, y, width, height, source, sx, sy, SRCCOPY);
    else
        ::StretchBlt(dc, x, y, width, height, source, sx, sy, sw, sh, SRCCOPY);
}

}  // namespace

CChannelPanel::CChannelPanel() : CDialog(kTemplateId), m_strServer(ChannelServerHost()) {}

CChannelPanel::~CChannelPanel() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CChannelPanel::Create(HWND player) {
    m_hPlayer = player;
    return CDialog::Create(player);
}

CSkinButton& CChannelPanel::Button(int id) { return m_buttons[ButtonIndex(id)]; }

std::wstring CChannelPanel::ServerUrl(const wchar_t* path) const {
    return L"http://" + AnsiToWide(m_strServer) + path;
}

BOOL CChannelPanel::OnInitDialog() {
    if (m_strFolder.empty()) m_strFolder = GetModulePath();
    m_strListUrl = ServerUrl(kFirstListPath);
    m_strChatUrl = ServerUrl(kFirstChatPath);

    // The web view takes the place of its template control.
    m_html.CreateFromStatic(m_hWnd, kHtmlId);

    const std::wstring package = m_strFolder + L"default.zss";
    try {
        if (LoadPlayerSkinBitmapFrom(package, &m_bmpSkin, L"playerskin.bmp") != 0) {
            ::PostQuitMessage(0);
            return FALSE;
        }
    } catch (...) {
        ShowMessage(nullptr, L"载入皮肤文件错误");
        ::PostQuitMessage(0);
        return FALSE;
    }
    // Told by the loader when missing; the list then scrolls unskinned.
    LoadPlayerScrollbarSkinFrom(package, &m_bmpScroll);
    {
        UniqueMemDC source(::CreateCompatibleDC(nullptr));
        SelectGuard select(source.get(), m_bmpSkin.get());
        m_ground = ::GetPixel(source.get(), kGroundPixel.x, kGroundPixel.y);
        m_line = ::GetPixel(source.get(), kLinePixel.x, kLinePixel.y);
    }
    m_list.SetBackgroundColor(m_ground);

    ::SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetUpButtons();

    m_list.SetServer(m_strServer);
    m_list.SetProgramFolder(m_strFolder);
    m_list.SetPanelWindow(m_hWnd);
    m_list.SetPlayerWindow(m_hPlayer);
    if (m_list.Create(m_hWnd)) {
        ::SetWindowPos(m_list.GetHwnd(), nullptr, kListRect.left, kListRect.top, kListRect.right - kListRect.left,
                       kListRect.bottom - kListRect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        if (m_bmpScroll) m_scroll = AttachSkinScroll(m_list.GetHwnd(), m_bmpScroll.get());
    }

    LayOut();
    SelectTab(kHotNewsTab);
    Navigate(ServerUrl(kHotNewsPath));
    ::EnableWindow(Button(kFillerId).GetHwnd(), FALSE);
    return FALSE;
}

void CChannelPanel::SetUpButtons() {
    WindowDC screen(nullptr);
    auto cut = [&](POINT at, int width, int height) {
        UniqueBitmap piece;
        CutSkinBitmap(screen.get(), piece, m_bmpSkin.get(), at.x, at.y, at.x + width, at.y + height);
        return piece;
    };
    for (const ButtonSpec& spec : kTabs) {
        CSkinButton& button = Button(spec.id);
        button.AttachDlgItem(m_hWnd, spec.id);
        button.SetBitmaps(cut(spec.normal, kTabSize, kTabHeight), cut(spec.hover, kTabSize, kTabHeight),
                          cut(spec.pressed, kTabSize, kTabHeight), cut(spec.normal, kTabSize, kTabHeight));
        if (spec.tip) button.SetToolTipText(spec.tip);
    }
    Button(kToggleId).AttachDlgItem(m_hWnd, kToggleId);
    SetToggleLook();
}

void CChannelPanel::SetToggleLook() {
    WindowDC screen(nullptr);
    const POINT at = m_bOpen ? kToggleOpen : kToggleClosed;
    UniqueBitmap looks[4];
    for (UniqueBitmap& look : looks)
        CutSkinBitmap(screen.get(), look, m_bmpSkin.get(), at.x, at.y, at.x + kToggleWidth, at.y + kToggleHeight);
    CSkinButton& toggle = Button(kToggleId);
    toggle.SetBitmaps(std::move(looks[0]), std::move(looks[1]), std::move(looks[2]), std::move(looks[3]));
    toggle.SetToolTipText(m_bOpen ? L"收起" : L"下拉");
    if (toggle.GetHwnd()) ::InvalidateRect(toggle.GetHwnd(), nullptr, FALSE);
}

void CChannelPanel::LayOut() {
    for (const ButtonSpec& spec : kTabs)
        if (HWND button = Button(spec.id).GetHwnd())
            ::SetWindowPos(button, nullptr, spec.place.x, spec.place.y, kTabSize, kTabHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND toggle = Button(kToggleId).GetHwnd())
        ::SetWindowPos(toggle, nullptr, (kWidth - kToggleWidth) / 2, kHeight - 2 - kToggleHeight, kToggleWidth,
                       kToggleHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND view = m_html.GetHwnd())
        ::SetWindowPos(view, nullptr, kHtmlRect.left, kHtmlRect.top, kHtmlRect.right - kHtmlRect.left,
                       kHtmlRect.bottom - kHtmlRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CChannelPanel::SelectTab(int id) {
    m_nSelectedTab = id;
    // The four tabs are one group: the chosen one stays pressed.
    for (const ButtonSpec& spec : kTabs) {
        if (spec.id == kFillerId) continue;
        Button(spec.id).SetLatched(spec.id == id);
        if (HWND button = Button(spec.id).GetHwnd()) ::InvalidateRect(button, nullptr, FALSE);
    }
}

void CChannelPanel::Navigate(const std::wstring& url) {
    m_strShownUrl = url;
    m_html.Navigate(url);
}

void CChannelPanel::OnCommand(int id) {
    switch (id) {
    case kHotNewsTab:
        SelectTab(id);
        Navigate(ServerUrl(kHotNewsPath));
        break;
    case kProgramListTab:
        SelectTab(id);
        Navigate(m_strListUrl);
        break;
    case kChatTab:
        SelectTab(id);
        Navigate(m_strChatUrl);
        break;
    case kScheduleTab:
        SelectTab(id);
        Navigate(ServerUrl(kSchedulePath));
        break;
    case kToggleId:
        Toggle();
        break;
    default:
        break;
    }
}

// --- the slide -------------------------------------------------------------------------

void CChannelPanel::ClipToRows(int top) {
    // The window owns the region once it is set.
    if (HRGN region = ::CreateRectRgn(0, top, kWidth, kHeight))
        if (!::SetWindowRgn(m_hWnd, region, TRUE)) ::DeleteObject(region);
}

void CChannelPanel::Toggle() {
    if (!m_bNameListReceived || IsSliding() || !m_hWnd) return;
    m_bSlideOpening = !m_bOpen;
    m_bOpen = !m_bOpen;
    SetToggleLook();
    StartSlide();
}

void CChannelPanel::StartSlide() {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    m_nSlideStartTop = rc.top;
    m_nSlideFrames = SlideFrameCount(kTravel);
    // Opening shows frames 1..n; closing 0..n, its first frame adding nothing.
    m_nSlideFrame = m_bSlideOpening ? 1 : 0;
    // The user cannot start another toggle from the player while it runs.
    if (m_hPlayer) ::EnableWindow(m_hPlayer, FALSE);
    OnSlideFrame();
    if (IsSliding()) SetWindowTimer(m_hWnd, kTimerSlide, kSlideFrameMs);
}

void CChannelPanel::OnSlideFrame() {
    const int offset = SlideOffset(m_nSlideFrame, m_nSlideFrames, kTravel);
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    if (m_bSlideOpening) {
        // The visible part's upper edge stays; the panel grows downwards.
        ClipToRows(kTravel - offset);
        ::SetWindowPos(m_hWnd, nullptr, rc.left, m_nSlideStartTop + offset, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // The panel retracts upwards until its rail remains.
        ClipToRows(offset);
        ::SetWindowPos(m_hWnd, nullptr, rc.left, m_nSlideStartTop - offset, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (++m_nSlideFrame > m_nSlideFrames) EndSlide();
}

void CChannelPanel::EndSlide() {
    KillWindowTimer(m_hWnd, kTimerSlide);
    m_nSlideFrames = 0;
    m_nSlideFrame = 0;
    if (m_hPlayer) SetWindowTimer(m_hPlayer, kPlayerTimerPlace, 10);
    SetWindowTimer(m_hWnd, kTimerLayout, 10);
    // Once hidden and shown again, every part repaints at its new place.
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    if (m_hPlayer) ::EnableWindow(m_hPlayer, TRUE);
}

// --- painting --------------------------------------------------------------------------

void CChannelPanel::PaintPanel(HDC dc) {
    const int W = kWidth;
    const int H = kHeight;
    {
        UniqueBrush ground(::CreateSolidBrush(m_ground));
        const RECT all{0, 0, W, H};
        ::FillRect(dc, &all, ground.get());
        UniqueBrush line(::CreateSolidBrush(m_line));
        const RECT lines[] = {{40, H - 12, 40 + W - 47, H - 11}, {40, 0, 41, H - 11}, {7, 0, 7 + W - 14, 1}};
        for (const RECT& r : lines) ::FillRect(dc, &r, line.get());
    }
    if (!m_bmpSkin) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    SelectGuard select(source.get(), m_bmpSkin.get());
    ::SetStretchBltMode(dc, COLORONCOLOR);
    Piece(dc, source.get(), 0, H - 11, 200, 11, 11, 120, 200, 11);
    Piece(dc, source.get(), 200, H - 11, W - 400, 11, 200, 120, 1, 11);
    Piece(dc, source.get(), W - 200, H - 11, 200, 11, 369, 120, 200, 11);
    Piece(dc, source.get(), 0, 0, 7, H - 11, 113, 84, 7, 33);
    Piece(dc, source.get(), W - 7, 0, 7, H - 11, 121, 84, 7, 33);
}

// --- messages --------------------------------------------------------------------------

bool CChannelPanel::PreTranslateMessage(MSG& msg) {
    // Esc would end the dialog and F5 would reload the page: both are
    // swallowed, pressed and released.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && (msg.wParam == VK_ESCAPE || msg.wParam == VK_F5))
        return true;
    return false;
}

void CChannelPanel::OnDestroy() {
    KillWindowTimer(m_hWnd, kTimerSlide);
    KillWindowTimer(m_hWnd, kTimerLayout);
    if (IsSliding() && m_hPlayer) ::EnableWindow(m_hPlayer, TRUE);
    m_nSlideFrames = 0;
    // The list goes first (its update thread and rows), then its frame.
    if (m_list.GetHwnd()) ::DestroyWindow(m_list.GetHwnd());
    m_scroll.reset();
}

bool CChannelPanel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnCommand(LOWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_PANEL_TOGGLE:
        Toggle();
        result = 0;
        return true;
    case WM_PANEL_SHOWLIST:
        m_strListUrl = m_list.ListUrl();
        SelectTab(kProgramListTab);
        Navigate(m_strListUrl);
        result = 0;
        return true;
    case WM_PANEL_CHAT:
        m_strChatUrl = wParam == 1 ? m_list.ChatRoomUrl() : m_list.DefaultChatRoomUrl();
        SelectTab(kChatTab);
        Navigate(m_strChatUrl);
        result = 0;
        return true;
    case WM_DRAWITEM:
        if (CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) {
            result = TRUE;
            return true;
        }
        return false;
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { PaintPanel(dc); });
    case WM_TIMER:
        if (wParam == kTimerSlide) {
            OnSlideFrame();
        } else if (wParam == kTimerLayout) {
            KillWindowTimer(m_hWnd, kTimerLayout);
            LayOut();
        }
        result = 0;
        return true;
    case WM_DESTROY:
        OnDestroy();
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
