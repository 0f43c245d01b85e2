#include "ContentTile.h"

#include "framework/ThreadAffinity.h"
#include "framework/MemoryDC.h"
#include "framework/Text.h"
#include "service/ContentService.h"
#include "service/ServiceRules.h"
#include "skin/SkinImage.h"

#include <commctrl.h>

namespace vexa {
namespace {

const wchar_t kTileClass[] = L"VexaContentTile";

void Blit(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
    if (!bitmap) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    SelectGuard select(source.get(), bitmap);
    ::BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
}

}  // namespace

CContentTile::CContentTile() = default;

// A running launch works on its own snapshot and carries on without us.
CContentTile::~CContentTile() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

bool CContentTile::Create(HWND parent, int index, int width, int height) {
    // Double clicks are told apart from single ones.
    if (!RegisterClass(kTileClass, CS_DBLCLKS)) return false;
    m_nWidth = width;
    m_nHeight = height;
    return CWindow::Create(kTileClass, L"", WS_CHILD, 0, 0, 0, width, height, parent, 10 + index);
}

void CContentTile::SetFrames(UniqueBitmap normal, UniqueBitmap hover) {
    m_normal = std::move(normal);
    m_hover = std::move(hover);
}

void CContentTile::SetClickCountAddress(const std::string& address) {
    m_bClickCountOn = !address.empty() && address != "no";
    m_strClickCountIp = m_bClickCountOn ? address.substr(0, 19) : std::string();
}

void CContentTile::SetImageUrl(const std::string& imageUrl) {
    m_strImageUrl = imageUrl;
    // Never a path outside "data\", nor one of the service's own files there.
    m_strPictureFile = TileImageFile(m_strProgramFolder, imageUrl);
    if (!m_strPictureFile.empty() && ::GetFileAttributesW(m_strPictureFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        LoadImageFileRetry(m_strPictureFile, m_picture, &m_pictureSize, m_hWnd);
}

void CContentTile::ReloadPicture() {
    if (!NeedsPicture() || ::GetFileAttributesW(m_strPictureFile.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (LoadImageFileRetry(m_strPictureFile, m_picture, &m_pictureSize, m_hWnd))
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CContentTile::SetTexts(const std::wstring& name, const std::wstring& id, const std::wstring& url,
                            const std::wstring& description) {
    m_strName = name;
    m_strId = id;
    m_strUrl = url;
    m_strDescription = description;
}

void CContentTile::CreateToolTip() {
    if (!m_toolTip.Create(m_hWnd, m_strDescription)) return;
    HWND tip = m_toolTip.GetHwnd();
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    ::SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(255, 255, 255), 0);
    ::SendMessageW(tip, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
    m_toolTip.Activate(true);
}

void CContentTile::Paint(HDC dc) const {
    Blit(dc, m_pointer.IsHovered() ? m_hover.get() : m_normal.get(), 0, 0, m_nWidth, m_nHeight);
    if (!m_picture) return;  // a frame without picture has no caption either
    UniqueMemDC source(::CreateCompatibleDC(dc));
    SelectGuard select(source.get(), m_picture.get());
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    if (m_pointer.IsHovered()) {
        ::StretchBlt(dc, 8, 8, 64, 64, source.get(), 0, 0, m_pictureSize.cx, m_pictureSize.cy, SRCCOPY);
        return;
    }
    ::StretchBlt(dc, 10, 0, 60, 60, source.get(), 0, 0, m_pictureSize.cx, m_pictureSize.cy, SRCCOPY);
    const int height = -::MulDiv(9, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    UniqueFont font(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial"));
    SelectGuard selectFont(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    RECT caption{5, 61, m_nWidth - 5, m_nHeight - 5};
    ::DrawTextW(dc, m_strName.c_str(), -1, &caption, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

bool CContentTile::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (m_toolTip.IsCreated()) m_toolTip.Relay(m_hWnd, msg, wParam, lParam);
    if (HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { Paint(dc); })) return true;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (m_pointer.OnMouseMove(m_hWnd)) ::InvalidateRect(m_hWnd, nullptr, FALSE);
        if (m_toolTip.IsCreated()) m_toolTip.SetText(m_strDescription);
        result = 0;
        return true;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(wParam);
        result = 0;
        return true;
    case WM_LBUTTONDBLCLK:
        m_click.OnDoubleClick();
        result = 0;
        return true;
    case WM_TIMER:
        OnTimer(wParam);
        result = 0;
        return true;
    default:
        return false;
    }
}

void CContentTile::OnLeftButtonDown(WPARAM flags) {
    FocusWindow(::GetParent(m_hWnd));
    if (CClickTimer::IsConfirmed(flags)) {
        StartLaunch();
        return;
    }
    m_click.OnButtonDown(m_hWnd);
}

void CContentTile::OnTimer(UINT_PTR id) {
    if (id == kTimerClick)
        m_click.OnTimer(m_hWnd);
    else if (id == kTimerHover && m_pointer.OnTimer(m_hWnd))
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CContentTile::StartLaunch() {
    // One launch per tile at a time: a click while it runs is dropped.
    if (m_bLaunching->load() || !m_launch || !m_pRunner) return;
    LaunchRequest request;
    request.name = m_strName;
    request.id = m_strId;
    request.url = m_strUrl;
    request.programFolder = m_strProgramFolder;
    if (m_bClickCountOn) request.clickCountAddress = m_strClickCountIp;
    request.tile = m_hWnd;
    request.tileList = ::GetParent(m_hWnd);
    m_pRunner->Start(m_launch, std::move(request), m_bLaunching);
}

}  // namespace vexa
