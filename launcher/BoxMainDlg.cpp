// CBoxMainDlg: initialisation, painting, tray, timers, panels and shutdown.
#include "BoxMainDlg.h"

#include "framework/ThreadAffinity.h"
#include "framework/MemoryDC.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "launcher/LaunchActions.h"
#include "launcher/LaunchRules.h"
#include "launcher/Messages.h"
#include "launcher/Shortcuts.h"
#include "launcher/resource.h"
#include "skin/SkinImage.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace vexa {
namespace {

// The four panel slides that StartAnimation can run: the top or bottom panel, sliding in or out.
enum Animation { kShowTop, kShowBottom, kHideTop, kHideBottom };

// Describes one owner-drawn title-bar button. The window range and the skin picture's cut-outs are
// kept apart, so a button can sit at one x on the box and take its pictures from other places in
// "main.bmp".
struct TitleButtonSpec {
    const wchar_t* name;
    int id;
    int left, right;                       // window x range
    int normal, hover, pressed, disabled;  // left x of each state image in "main.bmp"
    int width;
    bool toggle;
};

// Worked example for the SetToTop row: the window spans x 290 to 315, which is 25 pixels and
// matches width 25. Its normal picture is cut from x 290 to 315 of the skin, its hover picture
// from 375 to 400, and its pressed picture from 435 to 460. Only this row has toggle set.
const TitleButtonSpec kTitleButtons[] = {
    {L"Min", IDC_BTN_MIN, 270, 290, 270, 356, 270, 270, 20, false},
    {L"SetToTop", IDC_BTN_SETTOTOP, 290, 315, 290, 375, 435, 290, 25, true},
    {L"Close", IDC_BTN_CLOSE, 316, 340, 316, 400, 316, 316, 24, false},
};

// A shell folder's path, also when the folder does not exist yet (S_FALSE).
std::wstring ShellFolder(int csidl) {
    // The array is zero-filled so that a failed call leaves an empty string, which is then
    // discarded anyway.
    wchar_t path[MAX_PATH] = {};
    const HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return (hr == S_OK || hr == S_FALSE) ? std::wstring(path) : std::wstring();
}

// Folders of the system that must never become the launcher's program
// folder (it keeps and empties folders of its own there).
std::vector<std::wstring> SystemFolders() {
    // Collects every folder that IsAcceptableInstallFolder must refuse. Shell folders that cannot
    // be resolved are skipped rather than added as empty entries.
    std::vector<std::wstring> folders;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                      CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY,
                      CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
                      CSIDL_COMMON_APPDATA, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU,
                      CSIDL_STARTUP, CSIDL_INTERNET_CACHE}) {
        std::wstring folder = ShellFolder(csidl);
        if (folder.empty()) continue;
        // For a profile such as "C:\Users\name", the parent "C:\Users" is added too. The check
        // `slash > 2` keeps a drive root like "C:\" from being added, because a slash right after
        // "C:" sits at index 2.
        if (csidl == CSIDL_PROFILE) {
            // The folder that holds every user's profile, too.
            const size_t slash = folder.find_last_of(L'\\');
            if (slash != std::wstring::npos && slash > 2) folders.push_back(folder.substr(0, slash));
        }
        folders.push_back(std::move(folder));
    }
    // The buffer is MAX_PATH + 1 characters, matching the size passed in. The returned temp path
    // ends with a backslash, unlike the shell folders above.
    wchar_t temp[MAX_PATH + 1] = {};
    if (::GetTempPathW(MAX_PATH + 1, temp)) folders.emplace_back(temp);
    return folders;
}

}  // namespace

// Returns the localised tooltip only for code page 936 (simplified) or 950 (traditional). In every
// other case, including an unknown name, the button's own name is returned, so the result is never
// null when the name is not null.
const wchar_t* TitleButtonTooltip(UINT codePage, const wchar_t* name) {
    struct Texts { const wchar_t* name; const wchar_t* simplified; const wchar_t* traditional; };
    static const Texts kTexts[] = {
        {L"Min", L"最小化", L"最小化"},
        {L"SetToTop", L"窗口置顶", L"視窗置頂"},
        {L"Close", L"关闭", L"關閉"},
    };
    // A matching name on any other code page falls through the loop and ends up returning the name
    // itself.
    for (const Texts& t : kTexts) {
        if (std::wcscmp(t.name, name) != 0) continue;
        if (codePage == 936) return t.simplified;
        if (codePage == 950) return t.traditional;
    }
    return name;
}

// The feed manager gets its own dialog template. The panels and content view are created later, in
// FinishStart.
CBoxMainDlg::CBoxMainDlg() : CDialog(IDD_BOXMAIN), m_rssDlg(IDD_RSS) {}

CBoxMainDlg::~CBoxMainDlg() {
    // Destroying the window here runs WM_DESTROY, and so OnDestroy, while every member it touches
    // still exists.
    if (m_hWnd) ::DestroyWindow(m_hWnd);  // so OnDestroy runs on a whole object
}

// Only what the first paint shows is done here: the window's place, its
// picture and its title-bar buttons. The dialog becomes visible when this
// returns, and everything else follows in FinishStart(), in its own order,
// once the box is on the screen.
BOOL CBoxMainDlg::OnInitDialog() {
    ::SetPropW(m_hWnd, L"vexabox", reinterpret_cast<HANDLE>(1));
    // The shell broadcasts this registered message when the task bar is recreated. HandleMessage
    // uses it to add the tray icon again. If registration fails the value stays 0, and
    // HandleMessage ignores it.
    m_uTaskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");

    wchar_t about[128] = {};
    // The limit of 127 leaves room for the terminator in the 128-character buffer. The About item
    // is added only when the string resource exists.
    if (::LoadStringW(m_instance, IDS_ABOUTBOX, about, 127) > 0) {
        HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
        if (system) {
            ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    // Both icons are owned by members so that they stay alive for as long as the window and the
    // tray icon (which reuses the small icon) refer to them.
    m_hIcon.reset(static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    m_hSmallIcon.reset(static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                       ::GetSystemMetrics(SM_CXSMICON),
                                                       ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.get()));

    ::SetWindowTextW(m_hWnd, L"VEXA Box");
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    // If the skin fails to load, the box switches to setup mode (the first-run pages). If loading
    // throws, only the message is shown: m_bSkinLoaded stays false and m_bSetupMode is left
    // unchanged.
    try {
        m_bSkinLoaded = LoadSkinImage(SkinImage{L"main.bmp", &m_bmpMain, nullptr});
        if (m_bSkinLoaded) CreateTitleButtons();
        else m_bSetupMode = 1;
    } catch (...) {
        ShowMessage(m_hWnd, L"skin file is error!");
    }
    ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);

    ::PostMessageW(m_hWnd, WM_BOX_FINISHSTART, 0, 0);
    // Returning TRUE lets the dialog manager give focus to the first focusable control.
    return TRUE;
}

// The rest of the start-up, in the order the launcher has always done it:
// the shortcuts, the tray icon, the hidden windows and panels, the install
// folder, the content view, the service, and the panels' first placement.
void CBoxMainDlg::FinishStart() {
    // FinishStart runs at most once, even if WM_BOX_FINISHSTART arrives again.
    if (m_bStartFinished) return;
    m_bStartFinished = true;
    // The posted message comes before the first WM_PAINT: paint now, so the
    // box is on the screen while the rest is done.
    ::UpdateWindow(m_hWnd);

    // Hosting of controls and the common controls' classes, as the
    // application's start-up would set them up.
    m_ole.Start();
    // This must happen before the panels and content view create their common controls below.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);

    CreateDesktopShortcut();
    CreateProgramsShortcut();

    // m_nid must stay filled for the window's whole lifetime. It is reused by the TaskbarCreated
    // re-add, by OnSetupStep and by OnDestroy.
    m_nid.cbSize = NOTIFYICONDATAW_V2_SIZE;  // the 936-byte form every shell knows
    m_nid.hWnd = m_hWnd;
    m_nid.uID = kTrayIconId;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_BOX_TRAYICON;
    m_nid.hIcon = m_hSmallIcon.get();
    std::wcscpy(m_nid.szTip, L"VEXA Box");
    // The call goes through m_trayCall, which defaults to Shell_NotifyIconW and can be swapped
    // with SetTrayFunction.
    m_trayCall(NIM_ADD, &m_nid);

    // The title buttons were created in OnInitDialog with their normal picture only. This fills in
    // their other pictures and tooltips.
    FinishTitleButtons();
    // With a skin, the panels slide out after 5 seconds. Without one (setup mode), they stay in
    // place.
    if (m_bSkinLoaded) SetWindowTimer(m_hWnd, kTimerHidePanels, 5000);

    // The panels must exist before the sliders attach to their window handles. The offsets (7, 27)
    // and (7, 171) match the positions used by kTimerPlacePanels and PlaceCompanions.
    m_rssDlg.Create(m_hWnd);
    m_topPanel.Create(m_hWnd);
    m_bottomPanel.Create(m_hWnd);
    m_topSlider.Attach(m_topPanel.GetHwnd(), m_hWnd, kTimerSlideTop, POINT{7, 27});
    m_bottomSlider.Attach(m_bottomPanel.GetHwnd(), m_hWnd, kTimerSlideBottom, POINT{7, 171});
    // Both panels share the box's skin bitmap and setup flag. This loop runs after the skin load,
    // so m_bmpMain may be empty.
    for (CPanelDlg* panel : {static_cast<CPanelDlg*>(&m_topPanel), static_cast<CPanelDlg*>(&m_bottomPanel)}) {
        panel->m_bSetupMode = m_bSetupMode;
        panel->SetPicture(m_bmpMain.get());
    }

    // shellFoldersKnown is false whenever either shell folder could not be resolved.
    // ComputeInstallFolder receives that fact along with the paths.
    InstallFolderInputs folder;
    folder.programFile = GetModuleFilePath();
    folder.desktopFolder = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    folder.browserCacheFolder = ShellFolder(CSIDL_INTERNET_CACHE);
    folder.shellFoldersKnown = !folder.desktopFolder.empty() && !folder.browserCacheFolder.empty();
    folder.setupMode = m_bSetupMode != 0;
    // The computed folder is stored on the panel first, then pushed to its controls by
    // UpdateData(false).
    m_topPanel.installFolder = ComputeInstallFolder(folder);
    m_topPanel.UpdateData(false);

    if (m_bSetupMode) {
        m_topPanel.ShowFolderChooser(true);
        m_bottomPanel.ShowSetupButtons(true);
    }

    // The content view covers client x 7 to 344 and y 27 to 273, which is the same area the two
    // panels occupy (144 + 102 = 246 high).
    TileList().SetBackground(m_bmpMain.get());
    TileList().SetLaunchAction(RunLaunchAction);
    if (m_contentView.Create(m_hWnd))
        ::SetWindowPos(m_contentView.GetHwnd(), nullptr, 7, 27, 337, 246, SWP_NOZORDER | SWP_NOACTIVATE);

    // In setup mode the service and feeds wait; OnSetupStep starts the service once a folder has
    // been accepted.
    if (!m_bSetupMode) {
        TileList().SetProgramFolder(m_topPanel.installFolder);
        TileList().StartService();
        SetWindowTimer(m_hWnd, kTimerStartFeeds, m_feedStartDelayMs);
    }
    // The panels are placed from a 10 ms timer, so that the messages already queued are handled
    // first.
    SetWindowTimer(m_hWnd, kTimerPlacePanels, 10);
}

void CBoxMainDlg::CreateTitleButtons() {
    // The screen DC serves as the reference for the bitmaps cut from the skin.
    WindowDC screen(nullptr);
    for (const TitleButtonSpec& spec : kTitleButtons) {
        // The button is created 27 pixels high and resized to 26 below, once its picture is set.
        HWND hwnd = ::CreateWindowExW(0, L"BUTTON", spec.name, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, spec.left, 0,
                                      spec.right - spec.left, 27, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), m_instance, nullptr);
        auto button = std::make_unique<CSkinButton>();
        // A button that could not be created or attached is left out of m_titleButtons.
        // FinishTitleButtons and ToggleTopMost only ever see the attached ones.
        if (!hwnd || !button->Attach(hwnd)) continue;
        // The first paint shows the normal picture only; the others come
        // with the rest of the start-up (FinishTitleButtons).
        UniqueBitmap normal;
        // The normal state is cut from x spec.normal to spec.normal + width, 27 rows high. For
        // Close, that is x 316 to 340.
        CutSkinBitmap(screen.get(), normal, m_bmpMain.get(), spec.normal, 0, spec.normal + spec.width, 27);
        button->SetBitmaps(std::move(normal), {}, {}, {});
        if (spec.toggle) {
            button->SetToggleMode(true);
            // The latch mirrors m_bTopMost, which is still 0 at this point unless it was set
            // before the window was created.
            button->SetLatched(m_bTopMost != 0);
        }
        // Laid out to the skin's 26 pixels once the pictures are in place.
        ::SetWindowPos(hwnd, nullptr, spec.left, 0, spec.right - spec.left, 26, SWP_NOZORDER | SWP_NOACTIVATE);
        // Ownership passes to m_titleButtons, which OnDestroy clears before the window goes away.
        m_titleButtons.push_back(std::move(button));
    }
}

// The pictures for the mouse over, pressed and disabled, and the tips:
// nothing shows them before the mouse comes, which is after the start-up.
void CBoxMainDlg::FinishTitleButtons() {
    WindowDC screen(nullptr);
    // The ANSI code page decides which tooltip language TitleButtonTooltip returns.
    const UINT codePage = ::GetACP();
    for (auto& button : m_titleButtons) {
        // Each button is matched back to its row in kTitleButtons by control ID.
        const int id = ::GetDlgCtrlID(button->GetHwnd());
        for (const TitleButtonSpec& spec : kTitleButtons) {
            if (spec.id != id) continue;
            // The four rectangles are ordered normal, hover, pressed, disabled. For Min, hover is
            // {356, 0, 376, 27}.
            UniqueBitmap states[4];
            const int lefts[4] = {spec.normal, spec.hover, spec.pressed, spec.disabled};
            RECT rects[4];
            for (int i = 0; i < 4; ++i) rects[i] = RECT{lefts[i], 0, lefts[i] + spec.width, 27};
            // If cutting fails, the button keeps the normal-only pictures set in
            // CreateTitleButtons. The tooltip is set either way.
            if (CutSkinBitmaps(screen.get(), m_bmpMain.get(), rects, states, 4))
                button->SetBitmaps(std::move(states[0]), std::move(states[1]), std::move(states[2]),
                                   std::move(states[3]));
            button->SetToolTipText(TitleButtonTooltip(codePage, spec.name), true);
        }
    }
}

bool CBoxMainDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

bool CBoxMainDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The check for 0 keeps a failed registration from matching message 0. Returning false lets
    // the default handling run as well.
    if (msg == m_uTaskbarCreated && m_uTaskbarCreated) {
        // The shell was restarted: our icon went with the old task bar.
        m_trayCall(NIM_ADD, &m_nid);
        return false;
    }
    switch (msg) {
    case WM_PAINT: {
        PaintDC paint(m_hWnd);
        Paint(paint.get());
        result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_NCHITTEST: {
        // The coordinates are cast through short so that negative screen positions on extra
        // monitors keep their sign.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(m_hWnd, &p);
        // The strip left of x 336 and above y 27 acts as a caption, so dragging there moves the
        // borderless box. The title buttons are child windows and answer their own hit tests.
        if (p.x >= 0 && p.x < 336 && p.y >= 0 && p.y < 27) {
            result = HTCAPTION;
            return true;
        }
        return false;
    }
    // The region is rebuilt from the window's current size on every resize, with 11-pixel rounded
    // corners.
    case WM_SIZE: {
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        ::SetWindowRgn(m_hWnd,
                       ::CreateRoundRectRgn(0, 0, window.right - window.left, window.bottom - window.top, 11, 11),
                       TRUE);  // the window owns the region from here on
        return false;
    }
    // Moving the box drags the panels and the progress window along with it.
    case WM_MOVE:
        PlaceCompanions();
        return false;
    case WM_TIMER:
        OnTimer(wParam);
        result = 0;
        return true;
    case WM_DRAWITEM:
        // DrawItem returns false for items that are not skin buttons, and those fall through to
        // default handling.
        if (CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) {
            result = TRUE;
            return true;
        }
        return false;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Both Minimise and Close only hide the box to the tray. The process ends through the
        // tray's Exit item or OnSetupStep.
        case IDC_BTN_MIN:
        case IDC_BTN_CLOSE:
            HideToTray();
            return true;
        case IDC_BTN_SETTOTOP:
            ToggleTopMost();
            return true;
        case ID_TRAY_SHOWHIDE:
            if (::IsWindowVisible(m_hWnd)) {
                HideToTray();
            } else {
                ::ShowWindow(m_hWnd, SW_SHOW);
                ShowFromTray();
            }
            return true;
        case ID_TRAY_EXIT:
            ::PostQuitMessage(0);
            return true;
        default:
            return false;
        }
    case WM_SYSCOMMAND:
        // The low four bits of a system command's wParam are used by the system, so they are
        // masked off before comparing.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            CAboutDlg about;
            about.DoModal(m_hWnd);
            result = 0;
            return true;
        }
        return false;
    // WM_CLOSE (for example Alt+F4) ends the dialog with IDCANCEL directly, bypassing the empty
    // OnCancel.
    case WM_CLOSE:
        EndDialog(IDCANCEL);
        result = 0;
        return true;
    // Returning false lets the default destroy handling run after OnDestroy.
    case WM_DESTROY:
        OnDestroy();
        return false;
    case WM_BOX_TRAYICON:
        OnTrayIcon(wParam, lParam);
        result = 0;
        return true;
    case WM_BOX_FINISHSTART:
        FinishStart();
        result = 0;
        return true;
    case WM_BOX_HIDEPANELS:
        // During an update the request is dropped and the panels stay visible. Otherwise the hide
        // timer is restarted at 10 ms.
        if (!TileList().m_bUpdating) SetWindowTimer(m_hWnd, kTimerHidePanels, 10);
        result = 0;
        return true;
    case WM_BOX_SETUPSTEP:
        OnSetupStep();
        result = 0;
        return true;
    case WM_BOX_SHOWPANELS:
        OnShowPanels(lParam);
        result = 0;
        return true;
    case WM_BOX_PROGRESS:
        OnProgress(static_cast<int>(lParam));
        result = 0;
        return true;
    default:
        return false;
    }
}

void CBoxMainDlg::Paint(HDC target) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Drawing goes to a memory buffer, which avoids flicker; WM_ERASEBKGND above reports the
    // background as already erased.
    CMemoryDC buffer(target, client);
    HDC dc = buffer.get();
    // The skin is stretched from its 351 x 281 design size to the current client size. Without a
    // skin the box is painted black.
    if (m_bmpMain) {
        WindowDC screen(nullptr);
        UniqueMemDC source(::CreateCompatibleDC(screen.get()));
        SelectGuard select(source.get(), m_bmpMain.get());
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, kWidth, kHeight, SRCCOPY);
    } else {
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    RECT title{30, 7, 175, 20};
    COLORREF colour = RGB(254, 227, 74);
    // Setup mode paints over the whole box in blue and moves the title, now in white, to x 10.
    if (m_bSetupMode) {
        RECT all{0, 0, kWidth, kHeight};
        UniqueBrush blue(::CreateSolidBrush(RGB(24, 116, 239)));
        ::FillRect(dc, &all, blue.get());
        title.left = 10;
        colour = RGB(255, 255, 255);
    }
    UniqueFont font(::CreateFontW(16, 6, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial"));
    // The select guard is declared after the font, so it is destroyed first and deselects the font
    // before the font is deleted.
    SelectGuard select(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::DrawTextW(dc, L"VEXA Box 1.01", -1, &title, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
}

void CBoxMainDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerHidePanels:
        // Returning without killing the timer makes it retry at its own interval: every 5 seconds
        // when set from FinishStart, every 10 ms when set from WM_BOX_HIDEPANELS.
        if (TileList().m_bUpdating) return;  // wait for the next tick after the update
        KillWindowTimer(m_hWnd, kTimerHidePanels);
        StartAnimation(kHideTop);
        StartAnimation(kHideBottom);
        break;
    case kTimerPlacePanels: {
        // A one-shot timer: it is killed on its first tick.
        KillWindowTimer(m_hWnd, kTimerPlacePanels);
        ::ShowWindow(m_contentView.GetHwnd(), SW_SHOW);
        // The panels are placed in screen coordinates. The top panel is 144 high at y + 27, the
        // bottom one 102 high at y + 171, and 27 + 144 = 171, so the bottom panel starts exactly
        // where the top one ends.
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        ::SetWindowPos(m_topPanel.GetHwnd(), HWND_TOP, window.left + 7, window.top + 27, 336, 144,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::SetWindowPos(m_bottomPanel.GetHwnd(), HWND_TOP, window.left + 7, window.top + 171, 336, 102,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
        break;
    }
    case kTimerBottomHidden:
        // This fires 100 ms after the bottom panel has slid out. Any pending hide is cancelled,
        // and the box and its children are repainted.
        KillWindowTimer(m_hWnd, kTimerBottomHidden);
        KillWindowTimer(m_hWnd, kTimerHidePanels);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        ::ShowWindow(m_contentView.GetHwnd(), SW_SHOW);
        break;
    case kTimerStartFeeds:
        // By default this fires 120000 ms, two minutes, after start-up. It is only ever set in
        // normal mode.
        KillWindowTimer(m_hWnd, kTimerStartFeeds);
        m_rssDlg.Start(m_topPanel.installFolder);
        break;
    case kTimerSlideTop:
        // Each tick advances one frame of that panel's slide.
        m_topSlider.OnTimer();
        break;
    case kTimerSlideBottom:
        m_bottomSlider.OnTimer();
        break;
    default:
        break;
    }
}

void CBoxMainDlg::StartAnimation(int which) {
    // In setup mode the panels never slide.
    if (m_bSetupMode) return;
    switch (which) {
    case kShowTop:
        m_topSlider.Start({true, true, 500}, nullptr);
        break;
    case kShowBottom:
        // When the bottom panel has finished sliding in, the other windows are told that settings
        // changed.
        m_bottomSlider.Start({true, false, 500}, [this] { BroadcastSettingsChange(); });
        break;
    case kHideTop:
        m_topSlider.Start({false, false, 1000}, nullptr);
        break;
    case kHideBottom:
        // When the bottom panel has finished sliding out, the content view is brought back 100 ms
        // later via kTimerBottomHidden.
        m_bottomSlider.Start({false, true, 1000}, [this] {
            SetWindowTimer(m_hWnd, kTimerBottomHidden, 100);
            BroadcastSettingsChange();
        });
        break;
    default:
        break;
    }
}

void CBoxMainDlg::BroadcastSettingsChange() {
    // Broadcasts never overlap. A request that arrives while one is still running is dropped.
    if (m_broadcast.IsRunning()) return;  // one on its way says it already
    // Each top-level window gets up to 1000 ms, and hung windows are skipped. Because the wait
    // happens on the worker thread, the box stays responsive.
    m_broadcast.Start([](CWorkerThread&) -> DWORD {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
        return 0;
    });
}

// A panel that is sliding is left alone, since the slider places it itself.
void CBoxMainDlg::PlaceCompanions() {
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // A sliding panel follows the box from its next frame.
    if (m_topPanel.IsWindow() && ::IsWindowVisible(m_topPanel.GetHwnd()) && !m_topSlider.IsRunning())
        ::SetWindowPos(m_topPanel.GetHwnd(), nullptr, window.left + 7, window.top + 27, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The same rule applies to the bottom panel, at y + 171.
    if (m_bottomPanel.IsWindow() && ::IsWindowVisible(m_bottomPanel.GetHwnd()) && !m_bottomSlider.IsRunning())
        ::SetWindowPos(m_bottomPanel.GetHwnd(), nullptr, window.left + 7, window.top + 171, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceProgressWindow();
}

void CBoxMainDlg::PlaceProgressWindow() {
    // The progress window is only moved while it is visible. It is made topmost and placed over
    // the bottom panel's spot.
    CUpdateProgressDlg& progress = TileList().ProgressWindow();
    if (!progress.IsWindow() || !::IsWindowVisible(progress.GetHwnd())) return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(progress.GetHwnd(), HWND_TOPMOST, window.left + 7, window.top + 171, CUpdateProgressDlg::kWidth,
                   CUpdateProgressDlg::kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CBoxMainDlg::OnShowPanels(LPARAM lParam) {
    // An lParam of 0 slides both panels in. Any other value only repositions the progress window.
    if (lParam == 0) {
        StartAnimation(kShowTop);
        StartAnimation(kShowBottom);
    }
    PlaceProgressWindow();
}

void CBoxMainDlg::OnProgress(int percent) {
    // A percent of 0 is ignored. At 100 the text is drawn once and then hidden.
    if (percent == 0) return;
    HWND status = m_bottomPanel.GetItem(IDC_STATUSTEXT);
    wchar_t text[64] = {};
    // For example, a percent of 42 renders as "42%" at the end of the status text.
    std::swprintf(text, 64, L"同步数据文件:%d%%", percent);
    ::SetWindowTextW(status, text);
    ::ShowWindow(status, SW_SHOW);
    ::RedrawWindow(m_bottomPanel.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (percent == 100) ::ShowWindow(status, SW_HIDE);
}

// The box is minimised before it is hidden, so ShowFromTray's SC_RESTORE has a minimised window to
// restore.
void CBoxMainDlg::HideToTray() {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ::ShowWindow(m_hWnd, SW_HIDE);
}

void CBoxMainDlg::ShowFromTray() {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ::SetForegroundWindow(m_hWnd);
}

void CBoxMainDlg::ToggleTopMost() {
    // The z-order and the SetToTop button's latch are kept in step on every toggle.
    m_bTopMost = !m_bTopMost;
    ::SetWindowPos(m_hWnd, m_bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (auto& button : m_titleButtons)
        if (::GetDlgCtrlID(button->GetHwnd()) == IDC_BTN_SETTOTOP) button->SetLatched(m_bTopMost != 0);
}

// The text reflects visibility at the moment the menu is built, which is also when OnTrayMenu
// shows it.
const wchar_t* CBoxMainDlg::ShowHideText() const { return ::IsWindowVisible(m_hWnd) ? L"隐藏" : L"显示"; }

void CBoxMainDlg::OnTrayIcon(WPARAM id, LPARAM mouse) {
    // Messages are only handled for this box's tray icon. A left click toggles the box, and a
    // right press opens the menu.
    if (id != kTrayIconId) return;
    if (mouse == WM_LBUTTONUP) {
        if (::IsWindowVisible(m_hWnd)) HideToTray();
        else ShowFromTray();
    } else if (mouse == WM_RBUTTONDOWN) {
        OnTrayMenu();
    }
}

UniqueMenu CBoxMainDlg::BuildTrayMenu() const {
    UniqueMenu menu(::LoadMenuW(m_instance, MAKEINTRESOURCEW(IDR_TRAYMENU)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
    // Only the show/hide item's text changes; its command ID stays ID_TRAY_SHOWHIDE.
    if (popup) ::ModifyMenuW(popup, ID_TRAY_SHOWHIDE, MF_BYCOMMAND | MF_STRING, ID_TRAY_SHOWHIDE, ShowHideText());
    return menu;
}

void CBoxMainDlg::OnTrayMenu() {
    // The menu handle stays alive until the pop-up has closed, because TrackPopupMenu returns only
    // then. The chosen command arrives as a WM_COMMAND to HandleMessage.
    UniqueMenu menu = BuildTrayMenu();
    HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup) return;
    ::SetForegroundWindow(m_hWnd);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    // The menu closes properly only once the owner gets a message after it.
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

void CBoxMainDlg::OnSetupStep() {
    // Enter on a decorative panel must not reinstall a running launcher:
    // the step belongs to the first-run pages only. It runs once: Enter
    // while it runs (with "下一步" disabled) must not start it again under
    // running downloads.
    if (!m_bSetupMode || m_bSetupStepRunning) return;

    // The folder is read back from the panel's controls into installFolder before it is
    // normalised.
    m_topPanel.UpdateData(true);
    std::wstring folder = m_topPanel.installFolder;
    // For example, "D:/Apps/box" becomes "D:\Apps\box\". An empty entry becomes "\", which the
    // check below refuses.
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    // The service empties "<folder>update": a drive root, a relative path or
    // one of the system's folders is refused before anything is touched.
    if (!IsAcceptableInstallFolder(folder, SystemFolders(), {ShellFolder(CSIDL_WINDOWS)})) {
        ShowMessage(m_hWnd, L"请选择正确的安装路径！");
        ::EnableWindow(m_bottomPanel.GetItem(IDC_NEXT), TRUE);
        return;
    }
    // From here until the service fails, repeated setup steps return early.
    m_bSetupStepRunning = true;
    m_topPanel.installFolder = folder;
    CUpdateProgressDlg& progress = TileList().ProgressWindow();
    if (progress.IsWindow()) progress.Bar().UseSetupPalette();

    // If either file is missing, the download path runs: the stale manifest is removed and the
    // service downloads into the folder. If the service fails to start, the chooser and the Next
    // button come back.
    if (!FileExists(folder + L"vexabox.exe") || !FileExists(folder + L"default.zss")) {
        ::DeleteFileW((folder + L"data\\update.xml").c_str());
        TileList().SetProgramFolder(folder);
        m_topPanel.ShowFolderChooser(false);
        m_topPanel.m_strPrompt = L"正在下载必要的组件，请稍候......";
        m_topPanel.UpdateData(false);
        ::RedrawWindow(m_topPanel.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        if (!TileList().StartService()) {
            m_topPanel.ShowFolderChooser(true);
            m_topPanel.m_strPrompt = L"请选择安装路径：";
            ::EnableWindow(m_bottomPanel.GetItem(IDC_NEXT), TRUE);
            ::RedrawWindow(m_topPanel.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            m_bSetupStepRunning = false;
        }
        return;
    }
    // If both files are already there, the installed copy is started from its own folder and this
    // process quits, after first removing its tray icon.
    m_trayCall(NIM_DELETE, &m_nid);
    ::ShellExecuteW(m_hWnd, L"open", (folder + L"vexabox.exe").c_str(), L"", folder.c_str(), SW_SHOWNORMAL);
    ::PostQuitMessage(0);
}

void CBoxMainDlg::OnDestroy() {
    // The slide timers are stopped first, so no slide frame runs against windows that are being
    // destroyed.
    KillWindowTimer(m_hWnd, kTimerSlideTop);
    KillWindowTimer(m_hWnd, kTimerSlideBottom);
    // The broadcast also reaches our own windows: keep answering it.
    m_broadcast.StopPumpingSent(1500);
    // The tray icon is removed with the same m_nid it was added with.
    m_trayCall(NIM_DELETE, &m_nid);
    // The title buttons are released while their windows and the box still exist.
    m_titleButtons.clear();
    ::RemovePropW(m_hWnd, L"vexabox");
    // When the bottom panel's cancel flag is set, the update manifest in the program's own "data"
    // folder is deleted.
    if (m_bottomPanel.m_bCancelled) {
        const std::wstring manifest = GetModulePath() + L"data\\update.xml";
        if (FileExists(manifest)) ::DeleteFileW(manifest.c_str());
    }
}

// --- shortcuts ---------------------------------------------------------------------

void CBoxMainDlg::CreateDesktopShortcut() { WriteBoxShortcut(m_hWnd, L"Desktop"); }

// Same as the desktop shortcut above, but for the "Programs" location.
void CBoxMainDlg::CreateProgramsShortcut() { WriteBoxShortcut(m_hWnd, L"Programs"); }

}  // namespace vexa
