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

}  // namespace vexa
