// The link label: attach, fitting, colours, pointer tracking, the hand
// cursor and the click message.
#include "LinkLabel.h"
#include "framework/ThreadAffinity.h"

#include <windowsx.h>

namespace vexa {
namespace {

// The id of the cursor resource looked up in the help program's module.
constexpr WORD kHelpHandCursorId = 106;

}  // namespace

CLinkLabel::~CLinkLabel() { m_toolTip.Destroy(); }

bool CLinkLabel::Attach(HWND hwnd) {
    if (!CSubclassWindow::Attach(hwnd)) return false;
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | SS_NOTIFY);
    // Clicks are posted to the owner, which defaults to the parent when none has been set.
    if (!m_hOwner) m_hOwner = ::GetParent(hwnd);

    const std::wstring text = WindowText();
    // With no URL set beforehand, the label's text serves as the URL.
    if (m_strUrl.empty()) m_strUrl = text;
    // The font comes first: setting the text below measures it.
    BuildFont();
    // An empty label shows its URL instead.
    if (text.empty() && !m_strUrl.empty()) ::SetWindowTextW(hwnd, m_strUrl.c_str());
    if (m_bAutoSize) FitToText();
    LoadHandCursor();
    // The tooltip shows the URL, not the label's text.
    m_toolTip.Create(hwnd, m_strUrl);
    Redraw();
    return true;
}

void CLinkLabel::SetUrl(const std::wstring& url) {
    m_strUrl = url;
    // Before Attach the URL is only stored, and Attach picks it up later.
    if (!IsWindow()) return;
    if (m_bAutoSize) FitToText();
    m_toolTip.SetText(m_strUrl);
    Redraw();
}

COLORREF CLinkLabel::GetCurrentColor() const noexcept {
    // Hover takes precedence over visited, and visited over the plain link colour.
    if (m_bHover) return m_crHover;
    return m_bVisited ? m_crVisited : m_crLink;
}

void CLinkLabel::SetUnderline(bool underline) {
    m_bUnderline = underline;
    if (!IsWindow()) return;
    BuildFont();
    if (m_bAutoSize) FitToText();
    Redraw();
}

// Starts from the control's font, or the default GUI font when there is none, and changes only
// underline. On any failure m_font keeps its previous value.
void CLinkLabel::BuildFont() {
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    if (!font || !::GetObjectW(font, sizeof(lf), &lf)) return;
    lf.lfUnderline = m_bUnderline ? TRUE : FALSE;
    UniqueFont linkFont(::CreateFontIndirectW(&lf));
    if (linkFont) m_font = std::move(linkFont);
}

void CLinkLabel::LoadHandCursor() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    // A length of zero means failure, and a length of MAX_PATH or more means the buffer was too
    // small; either way the help program is skipped.
    if (length > 0 && length < MAX_PATH) {
        const std::wstring path = std::wstring(folder) + L"\\winhlp32.exe";
        // LOAD_LIBRARY_AS_DATAFILE maps the file for its resources without running any of its
        // code.
        UniqueModule help(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (help) {
            // The loaded cursor belongs to the module, so it is copied
            // before the module is freed.
            HCURSOR cursor = ::LoadCursorW(help.get(), MAKEINTRESOURCEW(kHelpHandCursorId));
            if (cursor) m_cursor.reset(CopyCursor(cursor));
        }
    }
    // Systems without that help program (Wine among them) get the
    // system's own hand.
    if (!m_cursor) m_cursor.reset(CopyCursor(::LoadCursorW(nullptr, IDC_HAND)));
}

std::wstring CLinkLabel::WindowText() const {
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One extra slot holds the terminator GetWindowTextW writes; the resize then trims the string
    // to the characters actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), length + 1)));
    return text;
}

// Resizes the label to its text's extent in m_font while keeping its alignment point. SetWindowPos
// takes parent client coordinates for a child, hence the mapping below.
void CLinkLabel::FitToText() {
    HWND parent = ::GetParent(m_hWnd);
    if (!IsWindow() || !parent) return;
    const std::wstring text = WindowText();
    SIZE size{};
    {
        // The DC lives in an inner scope, so it is released before the window moves.
        WindowDC dc(m_hWnd);
        if (!dc) return;
        SelectGuard select(dc.get(), m_font.get());
        if (!::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size)) return;
    }
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    int top = rc.top;
    // SS_CENTERIMAGE keeps the vertical centre: a 30-pixel-high label with 16-pixel text moves
    // down by 7.
    if (style & SS_CENTERIMAGE) top += ((rc.bottom - rc.top) - size.cy) / 2;
    int left = rc.left;
    switch (style & SS_TYPEMASK) {
    // A 200-wide label with 120-wide text moves right by 40, so the text stays centred.
    case SS_CENTER: left += ((rc.right - rc.left) - size.cx) / 2; break;
    // A right-aligned label keeps its right edge.
    case SS_RIGHT: left = rc.right - size.cx; break;
    default: break;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLinkLabel::Paint(HDC dc) const {
    if (!dc || !IsWindow()) return;
    SavedDC saved(dc);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::SetTextColor(dc, GetCurrentColor());
    ::SetBkMode(dc, TRANSPARENT);
    if (m_font) ::SelectObject(dc, m_font.get());
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // DT_NOPREFIX makes an '&' in a URL show literally instead of underlining the next character.
    UINT format = DT_NOPREFIX;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER; break;
    case SS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_LEFT; break;
    }
    format |= (style & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    const std::wstring text = WindowText();
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
}

void CLinkLabel::Redraw() {
    if (!IsWindow()) return;
    // The text is drawn without a background, so the parent repaints what
    // lies under the label first; otherwise text drawn in one colour over
    // the other would build up at the glyph edges.
    HWND parent = ::GetParent(m_hWnd);
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    if (parent) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
        ::RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

bool CLinkLabel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Every message reaches the tooltip first, so it sees the mouse moves it needs before any case
    // below returns.
    m_toolTip.Relay(m_hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        if (wParam) {
            Paint(reinterpret_cast<HDC>(wParam));
        } else {
            PaintDC dc(m_hWnd);
            Paint(dc.get());
        }
        result = 0;
        return true;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        result = 0;
        return true;
    case WM_SETCURSOR:
        // Without a cursor, default processing sets the class cursor.
        if (!m_cursor) return false;
        ::SetCursor(m_cursor.get());
        result = TRUE;
        return true;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        // Returning false after these mouse handlers lets default processing still see the
        // message.
        return false;
    case WM_LBUTTONDOWN:
        m_bPressed = true;
        return false;
    case WM_LBUTTONUP:
        OnLButtonUp(lParam);
        return false;
    case WM_CAPTURECHANGED:
        // Another window took the pointer: nothing is hovered any more.
        if (m_bHover && reinterpret_cast<HWND>(lParam) != m_hWnd) {
            m_bHover = false;
            Redraw();
        }
        return false;
    case WM_SETTEXT:
        // Default processing stores the new text first, so FitToText measures the new text, not
        // the old one.
        result = DefaultProc(msg, wParam, lParam);
        if (m_bAutoSize) FitToText();
        Redraw();
        return true;
    case WM_SIZE:
        m_toolTip.UpdateRect();
        return false;
    case WM_DESTROY:
        m_toolTip.Destroy();
        return false;
    default:
        return false;
    }
}

void CLinkLabel::OnMouseMove(LPARAM lParam) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Inside the label, the hover state is set and the mouse is captured so the move that leaves
    // is seen. Outside, hover and pressed are both cleared, so a release outside never counts as a
    // click.
    if (::PtInRect(&client, pt)) {
        m_bHover = true;
        // The capture reports the move that leaves the label.
        if (::GetCapture() != m_hWnd) CaptureMouse(m_hWnd);
        // No WM_SETCURSOR arrives while the mouse is captured.
        if (m_cursor) ::SetCursor(m_cursor.get());
    } else {
        m_bHover = false;
        m_bPressed = false;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    }
    // Repaints on every move, whether or not the state changed.
    Redraw();
}

void CLinkLabel::OnLButtonUp(LPARAM lParam) {
    const bool pressed = m_bPressed;
    m_bPressed = false;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A click needs both the press and the release inside the label. The flag is cleared before
    // this test, so one press counts at most once.
    if (!pressed || !::PtInRect(&client, pt)) return;
    m_bVisited = true;
    // Posted without parameters, so the owner handles the click after this handler returns.
    if (m_hOwner && ::IsWindow(m_hOwner)) ::PostMessageW(m_hOwner, kLinkLabelClickMessage, 0, 0);
    Redraw();
}

}  // namespace vexa
