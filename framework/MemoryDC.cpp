#include "MemoryDC.h"

namespace vexa {

CMemoryDC::CMemoryDC(HDC target, const RECT& area) : m_target(target), m_area(area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    m_dc.reset(::CreateCompatibleDC(target));
    m_bitmap.reset(::CreateCompatibleBitmap(target, width, height));
    if (!m_dc || !m_bitmap) {
        m_dc.reset();  // draw straight onto the target instead
        return;
    }
    m_oldBitmap = ::SelectObject(m_dc.get(), m_bitmap.get());
    ::SetWindowOrgEx(m_dc.get(), area.left, area.top, nullptr);
}

CMemoryDC::~CMemoryDC() {
    if (!m_dc) return;
    ::BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top,
             m_dc.get(), m_area.left, m_area.top, SRCCOPY);
    ::SelectObject(m_dc.get(), m_oldBitmap);
}

}  // namespace vexa
