// The skinned bitmap button: set-up, picture choice, drawing and hover
// tracking.
#include "SkinButton.h"
#include "framework/ThreadAffinity.h"

#include <windowsx.h>

namespace vexa {

CSkinButton::~CSkinButton() {
    if (m_bCreated && IsWindow()) ::DestroyWindow(m_hWnd);
    m_toolTip.Destroy();
}

bool CSkinButton::Attach(HWND hwnd) {
    if (!CSubclassWindow::Attach(hwnd)) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) m_bHover = false;
    // Set directly: BM_SETSTYLE does not take BS_OWNERDRAW everywhere.
    const LONG_PTR owned = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK | WS_TABSTOP)) | BS_OWNERDRAW;
    if (owned != style) ::SetWindowLongPtrW(hwnd, GWL_STYLE, owned);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

bool CSkinButton::Create(HWND parent, int id, const RECT& rect, const wchar_t* name) {
    if (m_hWnd) return false;
    HWND hwnd = ::CreateWindowExW(0, L"BUTTON", name ? name : L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                  nullptr);
    if (!hwnd) return false;
    if (!Attach(hwnd)) {
        ::DestroyWindow(hwnd);
        return false;
    }
    m_bCreated = true;
    return true;
}

void CSkinButton::SetBitmaps(UniqueBitmap normal, UniqueBitmap hover, UniqueBitmap pressed, UniqueBitmap disabled) {
    m_bmpNormal.reset();
    m_bmpHover.reset();
    m_bmpPressed.reset();
    m_bmpDisabled.reset();
    m_bmpNormal = std::move(normal);
    m_bmpHover = std::move(hover);
    m_bmpPressed = std::move(pressed);
    m_bmpDisabled = std::move(disabled);
    if (IsWindow()) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

HBITMAP CSkinButton::GetBitmap(Image image) const noexcept {
    switch (image) {
    case Image::Hover: return m_bmpHover.get();
    case Image::Pressed: return m_bmpPressed.get();
    case Image::Disabled: return m_bmpDisabled.get();
    case Image::Normal: break;
    }
    return m_bmpNormal.get();
}

void CSkinButton::SetLatched(bool latched) {
    if (m_bLatched == latched) return;
    m_bLatched = latched;
    Repaint();
}

bool CSkinButton::SetToolTipText(const std::wstring& text, bool activate) {
    if (!IsWindow()) return false;
    if (!m_toolTip.IsCreated()) {
        if (!m_toolTip.Create(m_hWnd, text)) return false;
    } else {
        m_toolTip.SetText(text);
    }
    m_toolTip.Activate(activate);
    return true;
}

CSkinButton::Image CSkinButton::ImageFor(UINT itemState) const noexcept {
    if (m_bToggle) {
        if (m_bLatched) return Image::Pressed;
        return m_bHover ? Image::Hover : Image::Normal;
    }
    if (m_bLatched && !m_bHover) return Image::Pressed;
    if (itemState & ODS_SELECTED) return Image::Pressed;
    if (m_bHover) return Image::Hover;
    if (itemState & ODS_DISABLED) return Image::Disabled;
    return Image::Normal;
}

void CSkinButton::Draw(HDC dc, UINT itemState) const {
    if (!dc || !IsWindow()) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBITMAP bitmap = GetBitmap(ImageFor(itemState));
    if (!bitmap) bitmap = m_bmpNormal.get();
    if (!bitmap) {
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    UniqueMemDC source(::CreateCompatibleDC(dc));
    if (!source) return;
    SelectGuard select(source.get(), bitmap);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, SRCCOPY);
}

bool CSkinButton::DrawItem(const DRAWITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_BUTTON) return false;
    auto* button = dynamic_cast<CSkinButton*>(FromHandle(item->hwndItem));
    if (!button) return false;
    UINT state = item->itemState;
    if (!::IsWindowEnabled(item->hwndItem)) state |= ODS_DISABLED;
    button->Draw(item->hDC, state);
    return true;
}

bool CSkinButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT&) {
    m_toolTip.Relay(m_hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, lParam);
        break;
    case WM_CAPTURECHANGED:
        if (m_bHover) {
            m_bHover = false;
            Repaint();
        }
        break;
    case WM_KILLFOCUS:
        m_bHover = false;
        Repaint();
        break;
    case WM_SIZE:
        m_toolTip.UpdateRect();
        break;
    case WM_DESTROY:
        m_toolTip.Destroy();
        break;
    default:
        break;
    }
    // The button's own procedure still sees every message: it keeps the
    // pushed state, the capture while pressed and the click notification.
    return false;
}

void CSkinButton::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    const bool leftHeld = (wParam & MK_LBUTTON) != 0;
    if (leftHeld && !m_bHover) return;

    // Hover only lights up while one of this program's windows is active,
    // and only for a button that sits in a window.
    if (::GetCapture() != m_hWnd && ::GetActiveWindow() && ::GetParent(m_hWnd)) {
        m_bHover = true;
        CaptureMouse(m_hWnd);
        Repaint();
        return;
    }

    // With the capture held every move comes here, so a move straight onto
    // a neighbouring button shows up as a point outside this one.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(m_hWnd, &pt);
    if (::WindowFromPoint(pt) == m_hWnd) return;
    if (m_bHover) {
        m_bHover = false;
        Repaint();
    }
    if (!leftHeld && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CSkinButton::Repaint() {
    if (!IsWindow()) return;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

}  // namespace vexa
