// The label: font bookkeeping, point-size conversions, background erasing
// and painting.
#include "Label.h"

#include <cstdlib>
#include <cwchar>

namespace vexa {
namespace {

constexpr int kPointsPerInch = 72;

int DisplayPixelsPerInch() {
    // DeleteDC is also the closer of a DC made by CreateDC.
    UniqueMemDC display(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    const int ppi = display ? ::GetDeviceCaps(display.get(), LOGPIXELSY) : 0;
    // Falls back to 96 when no display DC can be made or it reports no vertical resolution.
    return ppi > 0 ? ppi : 96;
}

SIZE IconSize(HICON icon) {
    // Starts from the system icon metrics, so a failed GetIconInfo still yields a size.
    // GetIconInfo hands the caller bitmaps it must delete, hence the two owning wrappers.
    SIZE size{::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)};
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return size;
    UniqueBitmap mask(info.hbmMask);
    UniqueBitmap color(info.hbmColor);
    BITMAP bm{};
    if (color && ::GetObjectW(color.get(), sizeof(bm), &bm)) {
        // A colour icon's colour bitmap has the true size. Without one, a 32x64 mask gives 32x32.
        size = {bm.bmWidth, bm.bmHeight};
    } else if (mask && ::GetObjectW(mask.get(), sizeof(bm), &bm)) {
        // A monochrome icon's mask holds the AND and XOR halves stacked.
        size = {bm.bmWidth, bm.bmHeight / 2};
    }
    return size;
}

}  // namespace

// m_brBack is built from m_crBack, which works because m_crBack is declared first and members are
// initialised in declaration order.
CLabel::CLabel()
    : m_crText(::GetSysColor(COLOR_BTNTEXT)), m_crBack(::GetSysColor(COLOR_BTNFACE)),
      m_brBack(::CreateSolidBrush(m_crBack)) {}

CLabel::~CLabel() = default;

bool CLabel::Attach(HWND hwnd) {
    if (!CSubclassWindow::Attach(hwnd)) return false;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // Falls back to the default GUI font, then to the ANSI variable font, when the control reports
    // no font of its own.
    if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!font) font = static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
    LOGFONTW lf{};
    // The label makes its own copy of the font, so m_font is always owned. Only the height is
    // taken over; the bold, italic and underline flags keep their current values until a setter
    // rebuilds the font.
    if (font && ::GetObjectW(font, sizeof(lf), &lf)) {
        m_lf = lf;
        m_nFontHeight = lf.lfHeight;
        m_font.reset(::CreateFontIndirectW(&m_lf));
    }
    return true;
}

int CLabel::PointsFromHeight(int height) {
    // Division truncates toward zero before abs: height -16 at 96 ppi gives -1152/96 = -12, which
    // becomes 12.
    return std::abs(height * kPointsPerInch / DisplayPixelsPerInch());
}

int CLabel::HeightFromPoints(int points) {
    // 12 points at 96 ppi gives -(864/72) = -12 pixels. The negative sign tells GDI to match the
    // character height rather than the cell height.
    return -(points * DisplayPixelsPerInch() / kPointsPerInch);
}

void CLabel::SetTextColor(COLORREF color, bool redraw) {
    m_crText = color;
    Redraw(redraw);
}

void CLabel::SetBkColor(COLORREF color, bool redraw) {
    m_crBack = color;
    // reset frees the previous brush, so only the current colour's brush is held.
    m_brBack.reset(::CreateSolidBrush(color));
    Redraw(redraw);
}

void CLabel::SetTransparent(bool transparent, bool redraw) {
    m_nBkMode = transparent ? TRANSPARENT : OPAQUE;
    Redraw(redraw);
}

void CLabel::SetIcon(HICON icon, bool redraw) {
    // Stored as a plain handle: the label neither copies nor destroys the icon.
    m_hIcon = icon;
    Redraw(redraw);
}

void CLabel::SetTextOffset(int x, int y, bool redraw) {
    m_nOffsetX = x;
    m_nOffsetY = y;
    Redraw(redraw);
}

void CLabel::SetFont(HFONT font, bool redraw) {
    LOGFONTW lf{};
    // A null or unreadable font leaves everything unchanged and skips the redraw.
    if (!font || !::GetObjectW(font, sizeof(lf), &lf)) return;
    m_lf = lf;
    // RebuildFont overwrites the copied height, weight, italic and underline with the label's
    // stored values.
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFont(const LOGFONTW& font, bool redraw) {
    m_lf = font;
    m_nFontHeight = font.lfHeight;
    m_bBold = font.lfWeight >= FW_BOLD;
    m_bItalic = font.lfItalic != 0;
    m_bUnderline = font.lfUnderline != 0;
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFontName(const std::wstring& name, bool redraw) {
    ::wcsncpy(m_lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    m_lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFontName(const std::wstring& name, COLORREF textColor, int pointSize, bool redraw) {
    m_crText = textColor;
    // Colour and height are stored first, so the rebuild inside SetFontName uses the new height
    // and its single redraw shows both changes.
    m_nFontHeight = HeightFromPoints(pointSize);
    SetFontName(name, redraw);
}

void CLabel::SetFontSize(int points, bool redraw) {
    m_nFontHeight = HeightFromPoints(points);
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFontBold(bool bold, bool redraw) {
    m_bBold = bold;
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFontItalic(bool italic, bool redraw) {
    m_bItalic = italic;
    RebuildFont();
    Redraw(redraw);
}

void CLabel::SetFontUnderline(bool underline, bool redraw) {
    m_bUnderline = underline;
    RebuildFont();
    Redraw(redraw);
}

void CLabel::RebuildFont() {
    m_lf.lfHeight = m_nFontHeight;
    m_lf.lfWeight = m_bBold ? FW_BOLD : FW_NORMAL;
    m_lf.lfItalic = m_bItalic ? TRUE : FALSE;
    m_lf.lfUnderline = m_bUnderline ? TRUE : FALSE;
    UniqueFont font(::CreateFontIndirectW(&m_lf));
    // If creation fails, the previous font stays in use.
    if (font) m_font = std::move(font);
}

void CLabel::Redraw(bool redraw) {
    // RDW_FRAME also repaints the non-client frame, not just the client area.
    if (redraw && IsWindow()) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CLabel::EraseBackground(HDC dc) const {
    // A transparent label leaves the area untouched, so whatever the parent painted shows through
    // the text.
    if (m_nBkMode == TRANSPARENT || !IsWindow()) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, m_brBack ? m_brBack.get() : ::GetSysColorBrush(COLOR_BTNFACE));
}

void CLabel::Paint(HDC dc) const {
    if (!dc || !IsWindow()) return;
    SavedDC saved(dc);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::SetTextColor(dc, m_crText);
    ::SetBkColor(dc, m_crBack);
    ::SetBkMode(dc, m_nBkMode);
    if (m_font) ::SelectObject(dc, m_font.get());

    // The icon replaces the text and is drawn centred at its real size: in a 100x40 client area, a
    // 32x32 icon lands at (34, 4).
    if (m_hIcon) {
        const SIZE size = IconSize(m_hIcon);
        ::DrawIconEx(dc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, m_hIcon, 0, 0, 0, nullptr,
                     DI_NORMAL);
        return;
    }

    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // Trimmed to the count actually copied, which drops the terminator slot.
    text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), length + 1)));

    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    UINT format = 0;
    // Only centre and right alignment map to a DrawText flag; every other static type is drawn
    // left-aligned.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER; break;
    case SS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_LEFT; break;
    }
    // SS_CENTERIMAGE draws a single vertically centred line; without it, text wraps at the client
    // width.
    format |= (style & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    ::OffsetRect(&client, m_nOffsetX, m_nOffsetY);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
}

bool CLabel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        // TRUE reports the background as erased, so the default processing does not erase it
        // again.
        result = TRUE;
        return true;
    case WM_PAINT:
        // A non-zero wParam is a DC supplied by the sender; otherwise the label paints through its
        // own paint DC.
        if (wParam) {
            Paint(reinterpret_cast<HDC>(wParam));
        } else {
            PaintDC dc(m_hWnd);
            Paint(dc.get());
        }
        result = 0;
        return true;
    case WM_PRINTCLIENT:
        // The background is erased only when the sender asks for it with PRF_ERASEBKGND.
        if (lParam & PRF_ERASEBKGND) EraseBackground(reinterpret_cast<HDC>(wParam));
        Paint(reinterpret_cast<HDC>(wParam));
        result = 0;
        return true;
    case WM_SETTEXT:
    case WM_ENABLE:
        // The static's own procedure may paint its own look at once; ours
        // follows.
        result = DefaultProc(msg, wParam, lParam);
        Redraw(true);
        return true;
    default:
        return false;
    }
}

}  // namespace vexa
