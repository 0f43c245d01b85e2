// One row of the channel list.
#include "player/ChannelBar.h"

#include "framework/MemoryDC.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "player/ChannelRules.h"
#include "skin/SkinImage.h"

#include <commctrl.h>

namespace vexa {

namespace {

const wchar_t kRowClass[] = L"VexaChannelBar";

// Row coordinates of the picture, the buttons and the name.
constexpr RECT kPictureRect = {4, 4, 4 + 73, 4 + 17};
constexpr RECT kPlayButtonRect = {68, 6, 68 + 14, 6 + 12};
constexpr RECT kChatButtonRect = {83, 6, 83 + 14, 6 + 12};
constexpr RECT kMarkRect = {68, 6, 68 + 12, 6 + 12};
// The state pictures of the two buttons in "channelbar.bmp": normal, hover,
// pressed, disabled.
constexpr RECT kPlayLooks[4] = {{3, 90, 17, 103}, {19, 90, 33, 103}, {19, 90, 33, 103}, {3, 90, 17, 103}};
constexpr RECT kChatLooks[4] = {{51, 90, 65, 103}, {67, 90, 81, 103}, {83, 90, 97, 103}, {83, 90, 97, 103}};

void SetLooks(CSkinButton& button, HBITMAP source, const RECT (&looks)[4]) {
    UniqueBitmap images[4];
    WindowDC screen(nullptr);
    if (!source || !CutSkinBitmaps(screen.get(), source, looks, images, 4)) return;
    button.SetBitmaps(std::move(images[0]), std::move(images[1]), std::move(images[2]), std::move(images[3]));
}

void Blit(HDC dc, HBITMAP bitmap, int width, int height) {
    if (!bitmap) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    SelectGuard select(source.get(), bitmap);
    ::BitBlt(dc, 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info)) return SIZE{};
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

CChannelBar::~CChannelBar() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

bool CChannelBar::Create(HWND list, int index, const ChannelBarLooks& looks) {
    // Double clicks are told apart from single ones.
    if (!RegisterClass(kRowClass, CS_DBLCLKS)) return false;
    m_looks = looks;
    if (!CWindow::Create(kRowClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, kWidth, kHeight, list,
                         static_cast<UINT_PTR>(kFirstId + index)))
        return false;
    // 宋体 9 point, as the list's other texts.
    WindowDC screen(nullptr);
    const int height = -::MulDiv(9, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
    m_font.reset(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体"));

    if (!m_play.Create(m_hWnd, kPlayButtonId, kPlayButtonRect, L"") ||
        !m_chat.Create(m_hWnd, kChatButtonId, kChatButtonRect, L""))
        return false;
    SetLooks(m_play, looks.source, kPlayLooks);
    SetLooks(m_chat, looks.source, kChatLooks);
    m_chat.SetToggleMode(true);
    m_play.SetToolTipText(L"点击播放");
    m_chat.SetToolTipText(L"点击聊天");
    ::ShowWindow(m_play.GetHwnd(), SW_HIDE);
    return true;
}

void CChannelBar::SetImageUrl(const std::wstring& url) {
    m_strPictureFile.clear();
    m_picture.reset();
    if (url.empty()) return;
    // Only a plain file name inside "data\", never one of the list's own
    // files there.
    const std::string name = PictureFileName(WideToUtf8(url));
    if (!IsSafePictureFileName(name)) return;
    m_strPictureFile = m_strFolder + L"data\\" + Utf8ToWide(name);
    ReloadPicture();
}

bool CChannelBar::NeedsPicture() const { return !m_picture && !m_strPictureFile.empty(); }

void CChannelBar::ReloadPicture() {
    if (m_strPictureFile.empty() || ::GetFileAttributesW(m_strPictureFile.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (LoadImageFileRetry(m_strPictureFile, m_picture, &m_pictureSize, m_hWnd)) Repaint();
}

void CChannelBar::SetChatRoomUrl(const std::wstring& url) {
    m_strChatRoomUrl = url;
    if (m_chat.GetHwnd()) ::ShowWindow(m_chat.GetHwnd(), url.empty() ? SW_HIDE : SW_SHOWNA);
}

void CChannelBar::CreateToolTip() {
    if (!m_toolTip.Create(m_hWnd, m_strName)) return;
    HWND tip = m_toolTip.GetHwnd();
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    ::SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(255, 255, 255), 0);
    ::SendMessageW(tip, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
    RECT margins{0, 0, 1, 1};
    ::SendMessageW(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    m_toolTip.Activate(true);
}

void CChannelBar::ShowPlayButton(bool show) {
    if (m_play.GetHwnd()) ::ShowWindow(m_play.GetHwnd(), show ? SW_SHOWNA : SW_HIDE);
}

void CChannelBar::Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CChannelBar::ControlId() const { return m_hWnd ? ::GetDlgCtrlID(m_hWnd) : 0; }

void CChannelBar::Paint(HDC dc) const {
    Blit(dc, (m_pointer.IsHovered() || m_bSelected) ? m_looks.rowHot : m_looks.row, kWidth, kHeight);
    if (m_picture) {
        UniqueMemDC source(::CreateCompatibleDC(dc));
        SelectGuard select(source.get(), m_picture.get());
        ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, kPictureRect.left, kPictureRect.top, kPictureRect.right - kPictureRect.left,
                     kPictureRect.bottom - kPictureRect.top, source.get(), 0, 0, m_pictureSize.cx, m_pictureSize.cy,
                     SRCCOPY);
    }
    {
        SelectGuard font(dc, m_font.get());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, m_bSelected ? RGB(255, 255, 255) : RGB(170, 170, 170));
        RECT text{2, 26, kWidth - 2, kHeight - 3};
        ::DrawTextW(dc, m_strName.c_str(), -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (m_bAvailable && m_bPlaying && m_looks.playing) {
        const SIZE mark = BitmapSize(m_looks.playing);
        UniqueMemDC source(::CreateCompatibleDC(dc));
        SelectGuard select(source.get(), m_looks.playing);
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, kMarkRect.left, kMarkRect.top, kMarkRect.right - kMarkRect.left,
                     kMarkRect.bottom - kMarkRect.top, source.get(), 0, 0, mark.cx, mark.cy, SRCCOPY);
    }
}

bool CChannelBar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (m_toolTip.IsCreated()) m_toolTip.Relay(m_hWnd, msg, wParam, lParam);
    if (HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { Paint(dc); })) return true;
    switch (msg) {
    case WM_DRAWITEM:
        result = CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        return true;
    case WM_MOUSEMOVE:
        if (m_pointer.OnMouseMove(m_hWnd)) Repaint();
        result = 0;
        return true;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(wParam);
        result = 0;
        return true;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick();
        result = 0;
        return true;
    case WM_TIMER:
        OnTimer(wParam);
        result = 0;
        return true;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return false;
        if (LOWORD(wParam) == kPlayButtonId) AskToPlay();
        else if (LOWORD(wParam) == kChatButtonId) ToggleChat();
        result = 0;
        return true;
    case WM_DESTROY:
        m_click.Stop(m_hWnd);
        m_pointer.Stop(m_hWnd);
        return false;
    default:
        return false;
    }
}

void CChannelBar::OnLeftButtonDown(WPARAM flags) {
    if (CClickTimer::IsConfirmed(flags)) {
        ::SendMessageW(::GetParent(m_hWnd), WM_CHANNEL_ROWACTION, 0, ControlId());
        return;
    }
    FocusWindow(::GetParent(m_hWnd));
    m_click.OnButtonDown(m_hWnd);
}

void CChannelBar::OnDoubleClick() {
    m_click.OnDoubleClick();
    if (m_bAvailable) AskToPlay();
}

void CChannelBar::AskToPlay() {
    m_bPlaying = true;
    Repaint();
    ::SendMessageW(::GetParent(m_hWnd), WM_CHANNEL_ROWACTION, 1, ControlId());
}

void CChannelBar::ToggleChat() {
    m_bChatOn = !m_bChatOn;
    ::SendMessageW(::GetParent(m_hWnd), WM_CHANNEL_ROWCHAT, m_bChatOn ? 1 : 0, ControlId());
    Repaint();
}

void CChannelBar::OnTimer(UINT_PTR id) {
    if (id == kTimerClick)
        m_click.OnTimer(m_hWnd);
    else if (id == kTimerHover && m_pointer.OnTimer(m_hWnd))
        Repaint();
}

}  // namespace vexa
