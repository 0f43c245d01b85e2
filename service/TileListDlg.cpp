#include "TileListDlg.h"

#include "framework/ThreadAffinity.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/Trace.h"
#include "service/ServiceResources.h"
#include "skin/SkinImage.h"

#include <algorithm>
#include <cstdio>

namespace vexa {
namespace {

// How long closing waits for running launches (a click count can take six
// seconds against a silent server); after that they finish on their own.
constexpr DWORD kLaunchStopWait = 2000;

}  // namespace

bool IsEnterOrEscape(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
}

int TileGridHeight(size_t itemCount) {
    const size_t rows = (itemCount + kTilesPerRow - 1) / kTilesPerRow;
    return static_cast<int>(rows) * kTileRowHeight + 2;
}

POINT TilePosition(size_t index, int tileWidth) {
    return {static_cast<LONG>(index % kTilesPerRow) * tileWidth,
            static_cast<LONG>(index / kTilesPerRow) * kTileRowHeight + 2};
}

CTileListDlg::CTileListDlg() : CDialog(IDD_TILELIST), m_bUpdating(m_service.m_bUpdating) {}

CTileListDlg::~CTileListDlg() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);  // so the workers stop while the object is whole
}

BOOL CTileListDlg::OnInitDialog() {
    // The progress window is a top-level strip owned by the box, hidden
    // until an update runs; its bar reports percentages to the box.
    HWND box = ::GetAncestor(m_hWnd, GA_ROOT);
    m_progress.Create(box);
    m_progress.Bar().SetNotifyWindow(box);
    m_service.Attach(m_hWnd, &m_progress);
    m_content.Attach(m_hWnd, &m_contentXml);
    FillContentNameTable(m_contentXml);
    // The content thread starts once the service has its folders.
    m_service.m_onFoldersReady = [this] { m_content.Start(m_service.ProgramFolder(), m_service.m_strServer); };
    LoadSkinImage(SkinImage{L"main.bmp", &m_bmpMain, nullptr});
    return TRUE;
}

void CTileListDlg::ShowBar() {
    m_nScrollPos = 0;
    m_tiles.clear();
    const std::wstring folder = ProgramFolder().empty() ? GetModulePath() : ProgramFolder();
    if (m_contentXml.Items().empty()) {
        Trace("--ShowBar");
        FILE* file = _wfopen((folder + L"data\\content.xml").c_str(), L"rb");
        if (file) {
            m_contentXml.LoadXml(file);
            std::fclose(file);
        }
    }
    const std::vector<ContentItem> items = m_contentXml.Items();
    m_nTotalHeight = TileGridHeight(items.size());

    WindowDC screen(nullptr);
    std::vector<MissingPicture> missing;
    for (size_t i = 0; i < items.size(); ++i) {
        const ContentItem& item = items[i];
        auto tile = std::make_unique<CContentTile>();
        UniqueBitmap normal, hover;
        CutSkinBitmap(screen.get(), normal, m_bmpMain.get(), 356, 39, 436, 119);
        CutSkinBitmap(screen.get(), hover, m_bmpMain.get(), 356, 123, 436, 203);
        SIZE size{80, 80};
        if (normal && hover) {
            BITMAP info{};
            ::GetObjectW(hover.get(), sizeof(info), &info);
            size = {info.bmWidth, info.bmHeight};
        }
        if (!tile->Create(m_hWnd, static_cast<int>(i), size.cx, size.cy)) continue;
        tile->SetFrames(std::move(normal), std::move(hover));
        tile->SetProgramFolder(folder);
        tile->SetClickCountAddress(m_contentXml.ClickCountAddress());
        tile->SetImageUrl(item.imageurl);
        tile->SetTexts(Utf8ToWide(item.name), TextToWide(item.id), TextToWide(item.url), Utf8ToWide(item.description));
        tile->SetLaunchAction(m_launch, &m_launches);
        if (tile->NeedsPicture()) missing.push_back({TextToWide(item.imageurl), tile->PictureFile()});
        tile->CreateToolTip();
        const POINT at = TilePosition(i, size.cx);
        ::SetWindowPos(tile->GetHwnd(), nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::UpdateWindow(tile->GetHwnd());
        m_tiles.push_back(std::move(tile));
    }
    // The content thread fetches what is missing once this returns.
    m_content.QueueMissingPictures(std::move(missing));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    OnSize(client.bottom);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTileListDlg::OnSize(int height) {
    if (height > 0) m_nPage = height;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = m_nTotalHeight;
    info.nPage = static_cast<UINT>(m_nPage);
    info.nPos = 0;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // The content goes back to the top with the position.
    if (m_nScrollPos != 0) {
        ::ScrollWindowEx(m_hWnd, 0, m_nScrollPos, nullptr, nullptr, nullptr, nullptr,
                         SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        m_nScrollPos = 0;
    }
}

void CTileListDlg::ScrollBy(int delta) {
    const int range = ScrollRange();
    const int target = m_nScrollPos + delta;
    if (delta == 0 || target < 0 || target > range) return;  // a move off the ends does nothing
    m_nScrollPos = target;
    ::SetScrollPos(m_hWnd, SB_VERT, m_nScrollPos, TRUE);
    ::ScrollWindowEx(m_hWnd, 0, -delta, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void CTileListDlg::OnVScroll(int code, int thumb) {
    FocusWindow(m_hWnd);
    const int range = ScrollRange();
    if (range <= 0) return;
    // Steps of a twentieth and a tenth of the range, at least 5 pixels.
    auto atLeastFive = [](int step) { return step < 6 ? 5 : step; };
    const int line = atLeastFive(range / 20);
    const int page = atLeastFive(range / 10);
    switch (code) {
    case SB_LINEUP: ScrollBy(-std::min(line, m_nScrollPos)); break;
    case SB_LINEDOWN: ScrollBy(std::min(line, range - m_nScrollPos)); break;
    case SB_PAGEUP: ScrollBy(-std::min(page, m_nScrollPos)); break;
    case SB_PAGEDOWN: ScrollBy(std::min(page, range - m_nScrollPos)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollBy(thumb - m_nScrollPos);
        break;
    default:
        break;
    }
}

void CTileListDlg::EraseBackground(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!m_hBackground) {
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return;
    }
    // The list sits at (-1, -1) in the content view, itself at (7, 27) in
    // the box: its client origin is the picture's (6, 26).
    WindowDC screen(nullptr);
    UniqueMemDC source(::CreateCompatibleDC(screen.get()));
    SelectGuard select(source.get(), m_hBackground);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, source.get(), 6, 26, SRCCOPY);
}

bool CTileListDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_TILES_SHOWBAR:
        ShowBar();
        result = 0;
        return true;
    case WM_TILES_PICTURESREADY:
        for (auto& tile : m_tiles) tile->ReloadPicture();
        result = 0;
        return true;
    case WM_TILES_STARTUPDATE:
        m_service.OnStartUpdate(lParam);
        result = 0;
        return true;
    case WM_TILES_ARMPROGRESS:
        m_service.OnArmProgress();
        result = 0;
        return true;
    case WM_TILES_ENDPROGRESS:
        m_service.OnEndProgress();
        result = 0;
        return true;
    case WM_TILES_FELLBACK:
        m_service.OnFellBack();
        result = 0;
        return true;
    case WM_TILES_UPDATEFAILED:
        m_service.OnUpdateFailed();
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != kTimerShowProgress) return false;
        m_service.OnShowProgress();
        result = 0;
        return true;
    case WM_SIZE:
        OnSize(HIWORD(lParam));
        return false;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        result = 0;
        return true;
    case WM_MOUSEWHEEL:
        // One line per notch, whatever the distance: towards the user is down.
        OnVScroll(GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        result = 0;
        return true;
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        result = 1;
        return true;
    case WM_DESTROY:
        // Workers first: they send to this window while they leave.
        m_content.Shutdown();
        m_service.Shutdown();
        // Launches run to their end; they only stop sending to us.
        m_launches.Shutdown(kLaunchStopWait);
        m_tiles.clear();
        return false;
    default:
        return false;
    }
}

bool CTileListDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

CContentViewDlg::CContentViewDlg() : CDialog(IDD_CONTENTVIEW) {}

CContentViewDlg::~CContentViewDlg() {
    // The tile list goes before its scroll frame lets go of it.
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL CContentViewDlg::OnInitDialog() {
    if (!m_tiles.Create(m_hWnd)) return TRUE;
    ::SetWindowPos(m_tiles.GetHwnd(), nullptr, -1, -1, 339, 248, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The list's own scroll bar is replaced by the skinned one; without the
    // picture the system's stays.
    if (LoadSkinImage(SkinImage{L"scrollbar.bmp", &m_scrollSkin, nullptr}))
        m_scroll = AttachSkinScroll(m_tiles.GetHwnd(), m_scrollSkin.get());
    return TRUE;
}

bool CContentViewDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

}  // namespace vexa
