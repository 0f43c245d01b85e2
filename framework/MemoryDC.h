// Double-buffered painting: draw into an off-screen bitmap the size of a
// rectangle of the target DC; the destructor copies it to the target.
#pragma once

#include "Handles.h"

namespace vexa {

class CMemoryDC {
public:
    CMemoryDC(HDC target, const RECT& area);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // Drawing surface with the same logical coordinates as the target area.
    HDC get() const noexcept { return m_dc.get() ? m_dc.get() : m_target; }

private:
    HDC m_target;
    RECT m_area;
    UniqueMemDC m_dc;
    UniqueBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
};

// The paint messages of a window whose picture covers every pixel:
// WM_PAINT draws through a memory bitmap of the client area, WM_PRINTCLIENT
// straight into the DC it brings, and WM_ERASEBKGND is skipped. `paint`
// takes the DC and the client rectangle. True when `msg` was one of them.
template <typename Paint>
bool HandleBufferedPaint(HWND hwnd, UINT msg, WPARAM wParam, LRESULT& result, Paint paint) {
    RECT client{};
    switch (msg) {
    case WM_PAINT: {
        PaintDC dc(hwnd);
        ::GetClientRect(hwnd, &client);
        CMemoryDC buffer(dc.get(), client);
        paint(buffer.get(), client);
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        ::GetClientRect(hwnd, &client);
        paint(reinterpret_cast<HDC>(wParam), client);
        result = 0;
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    default:
        return false;
    }
}

}  // namespace vexa
