/*
 * Dialog panels that slide out of the box. CPanelDlg paints each panel's background from its own
 * rectangle of a shared picture and forwards panel events to the main window: Enter becomes a
 * setup step, a click outside setup mode hides the panels, and activation can ask for the panels
 * to be shown topmost. CTopPanelDlg carries the install-folder edit and its browse button, filled
 * from and read back into installFolder. CBottomPanelDlg carries the cancel and next buttons, a
 * status line and a footer, and CAboutDlg is a plain dialog built from its template.
 */
#include "Panels.h"

#include "framework/ComPtr.h"
#include "framework/ModulePath.h"
#include "launcher/LaunchRules.h"
#include "launcher/Messages.h"
#include "launcher/resource.h"

#include <shlobj.h>

namespace vexa {
namespace {

// Height and width are in logical units and weight is a value such as FW_BOLD; charset, precision,
// clipping and quality are left at their defaults.
UniqueFont MakeFont(int height, int width, int weight) {
    return UniqueFont(::CreateFontW(height, width, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体"));
}

// Stretches the picture's source rectangle x, y, width, height over the whole client area;
// COLORONCOLOR drops rows and columns when shrinking instead of blending them.
void StretchPicture(HDC dc, const RECT& client, HBITMAP picture, int x, int y, int width, int height) {
    // The memory DC is made compatible with the screen so the picture can be selected into it; the
    // guard, declared last, restores the old selection before the DC is destroyed.
    WindowDC screen(nullptr);
    UniqueMemDC source(::CreateCompatibleDC(screen.get()));
    SelectGuard select(source.get(), picture);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), x, y, width, height, SRCCOPY);
}

const wchar_t kFooter[] = L"VEXA 网络电视";

}  // namespace

// --- CPanelDlg ------------------------------------------------------------------

CPanelDlg::CPanelDlg(UINT templateId, RECT pictureArea) : CDialog(templateId), m_pictureArea(pictureArea) {}

// Enter and Escape are swallowed by returning true, and Enter also asks the main window for the
// next setup step; every other message goes on as usual.
bool CPanelDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    if (msg.wParam == VK_RETURN) {
        ::SendMessageW(MainWindow(), WM_BOX_SETUPSTEP, 0, 0);
        return true;
    }
    return msg.wParam == VK_ESCAPE;
}

bool CPanelDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_ERASEBKGND: {
        // Without a picture, the default erase runs.
        if (!m_hPicture) return false;
        // A pattern brush of the panel's own area of the picture.
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The top panel's area, 7,27 to 343,172, gives 336 by 145 pixels.
        const int width = m_pictureArea.right - m_pictureArea.left;
        const int height = m_pictureArea.bottom - m_pictureArea.top;
        WindowDC screen(nullptr);
        UniqueBitmap area(::CreateCompatibleBitmap(screen.get(), width, height));
        {
            UniqueMemDC from(::CreateCompatibleDC(screen.get()));
            UniqueMemDC to(::CreateCompatibleDC(screen.get()));
            SelectGuard selectFrom(from.get(), m_hPicture);
            SelectGuard selectTo(to.get(), area.get());
            ::BitBlt(to.get(), 0, 0, width, height, from.get(), m_pictureArea.left, m_pictureArea.top, SRCCOPY);
        }
        // The brush tiles from the DC origin, so the copied area lines up with the client's
        // top-left corner.
        UniqueBrush brush(::CreatePatternBrush(area.get()));
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        ::FillRect(dc, &client, brush.get());
        // A nonzero result tells the system the background is erased.
        result = 1;
        return true;
    }
    case WM_PAINT: {
        PaintDC paint(m_hWnd);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        Paint(paint.get(), client);
        result = 0;
        return true;
    }
    case WM_LBUTTONDOWN:
        // Returns false afterwards so the click still gets its default handling.
        if (!m_bSetupMode) ::SendMessageW(MainWindow(), WM_BOX_HIDEPANELS, 0, 0);
        return false;
    case WM_ACTIVATE:
        // This happens only on activation, not deactivation, and only if the panel asks for it:
        // the bottom panel does so only while its setup buttons are hidden.
        if (LOWORD(wParam) != WA_INACTIVE && SendsTopMostOnActivate())
            ::SendMessageW(MainWindow(), WM_BOX_SHOWPANELS, 0, reinterpret_cast<LPARAM>(kTopMostText));
        return false;
    default:
        return false;
    }
}

// --- CTopPanelDlg -----------------------------------------------------------------

CTopPanelDlg::CTopPanelDlg() : CPanelDlg(IDD_TOPPANEL, RECT{7, 27, 343, 172}) {}

BOOL CTopPanelDlg::OnInitDialog() {
    ::SetWindowPos(GetItem(IDC_INSTALLFOLDER), nullptr, 20, 70, 250, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(GetItem(IDC_BROWSE), nullptr, 275, 70, 35, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    // The folder chooser starts hidden until ShowFolderChooser(true) is called.
    ShowFolderChooser(false);
    return TRUE;
}

void CTopPanelDlg::ShowFolderChooser(bool show) {
    ::ShowWindow(GetItem(IDC_INSTALLFOLDER), show ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetItem(IDC_BROWSE), show ? SW_SHOW : SW_HIDE);
}

void CTopPanelDlg::UpdateData(bool readBack) {
    HWND edit = GetItem(IDC_INSTALLFOLDER);
    if (!readBack) {
        ::SetWindowTextW(edit, installFolder.c_str());
        return;
    }
    const int length = ::GetWindowTextLengthW(edit);
    // One extra character holds the terminator GetWindowTextW writes; the string is then cut to
    // the count actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(edit, &text[0], length + 1)));
    installFolder = text;
}

bool CTopPanelDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        Browse();
        result = 0;
        return true;
    }
    return CPanelDlg::HandleMessage(msg, wParam, lParam, result);
}

namespace {

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
    // data is the start path passed in lParam; TRUE marks it as a path string rather than an item
    // list.
    if (msg == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

void CTopPanelDlg::Browse() {
    // start must outlive the browse dialog, which it does because SHBrowseForFolderW returns only
    // after the dialog closes.
    const std::wstring start = GetModuleFilePath();
    BROWSEINFOW info{};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = L"请选择路径: ";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_VALIDATE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return;
    wchar_t path[MAX_PATH] = {};
    // The item list is freed whether or not the conversion succeeded.
    const bool ok = ::SHGetPathFromIDListW(chosen, path) != FALSE;
    ::CoTaskMemFree(chosen);
    if (!ok) return;
    installFolder = InstallFolderFromChoice(path);
    UpdateData(false);
}

void CTopPanelDlg::Paint(HDC dc, const RECT& client) {
    // This uses the same source rectangle as the erase brush's area, 336 by 145 from 7,27.
    if (m_hPicture) StretchPicture(dc, client, m_hPicture, 7, 27, 336, 145);
    // The prompt is drawn only in setup mode; otherwise only the picture shows.
    if (!m_bSetupMode) return;
    UniqueFont font = MakeFont(19, 8, FW_BOLD);
    SelectGuard select(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(80, 80, 80));
    RECT area{20, 40, client.right - 25, client.bottom - 20};
    ::DrawTextW(dc, m_strPrompt.c_str(), -1, &area, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

// --- CBottomPanelDlg --------------------------------------------------------------

CBottomPanelDlg::CBottomPanelDlg() : CPanelDlg(IDD_BOTTOMPANEL, RECT{7, 172, 343, 273}) {}

// The bottom panel is sized to 336 by 102 and starts hidden, with its setup buttons hidden too, so
// it appears only when slid in.
BOOL CBottomPanelDlg::OnInitDialog() {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 336, 102, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::SetWindowPos(GetItem(IDC_CANCELSETUP), nullptr, 250, 45, 60, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(GetItem(IDC_NEXT), nullptr, 185, 45, 60, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(GetItem(IDC_STATUSTEXT), nullptr, 0, 30, 336, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowSetupButtons(false);
    return TRUE;
}

void CBottomPanelDlg::ShowSetupButtons(bool show) {
    ::ShowWindow(GetItem(IDC_CANCELSETUP), show ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetItem(IDC_NEXT), show ? SW_SHOW : SW_HIDE);
}

// A visible cancel button marks the setup pages; while they show, activation does not ask for
// topmost.
bool CBottomPanelDlg::SendsTopMostOnActivate() const { return !::IsWindowVisible(GetItem(IDC_CANCELSETUP)); }

bool CBottomPanelDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        if (LOWORD(wParam) == IDC_CANCELSETUP) {
            // The flag is set before WM_CLOSE is sent, so the main window's close handling, which
            // runs inside this SendMessageW, already sees the cancel.
            m_bCancelled = 1;
            ::SendMessageW(MainWindow(), WM_CLOSE, 0, 0);
            result = 0;
            return true;
        }
        // Next is disabled before the step is sent, so further clicks on it cannot start another
        // step.
        if (LOWORD(wParam) == IDC_NEXT) {
            ::EnableWindow(GetItem(IDC_NEXT), FALSE);
            ::SendMessageW(MainWindow(), WM_BOX_SETUPSTEP, 0, 0);
            result = 0;
            return true;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == GetItem(IDC_STATUSTEXT)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(200, 200, 200));
            // A hollow brush with a transparent mode lets the status text draw over the panel's
            // picture.
            result = reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
            return true;
        }
        break;
    default:
        break;
    }
    return CPanelDlg::HandleMessage(msg, wParam, lParam, result);
}

void CBottomPanelDlg::Paint(HDC dc, const RECT& client) {
    // The source strip starts at row 171 and is 102 rows high.
    if (m_hPicture) StretchPicture(dc, client, m_hPicture, 7, 171, 336, 102);
    UniqueFont font = MakeFont(15, 6, FW_BOLD);
    SelectGuard select(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_bSetupMode ? RGB(100, 100, 100) : RGB(200, 200, 200));
    // The footer is right-aligned in a strip from 25 to 5 pixels above the bottom; with DT_RIGHT,
    // only the right edge fixes where it lands.
    RECT area{-100, client.bottom - 25, client.right - 10, client.bottom - 5};
    ::DrawTextW(dc, kFooter, -1, &area, DT_SINGLELINE | DT_RIGHT);
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

}  // namespace vexa
