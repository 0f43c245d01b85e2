// RAII owners for Win32 handles and GDI objects: one template, parameterised
// by the handle type, its closer and its empty value. Owners move, never copy,
// and closing never changes the thread's last-error value.
#pragma once

#include <windows.h>
#include <utility>

namespace vexa {

template <typename T, typename Traits>
class UniqueResource {
public:
    UniqueResource() noexcept = default;
    explicit UniqueResource(T value) noexcept : m_value(value) {}
    ~UniqueResource() { reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != Traits::Empty(); }

    // Frees the held value (if any) and takes `value`.
    void reset(T value = Traits::Empty()) noexcept {
        if (m_value != Traits::Empty() && m_value != value) {
            const DWORD lastError = ::GetLastError();
            Traits::Close(m_value);
            ::SetLastError(lastError);
        }
        m_value = value;
    }
    T release() noexcept { return std::exchange(m_value, Traits::Empty()); }
    // Frees the held value and returns its address for an out-parameter.
    T* put() noexcept { reset(); return &m_value; }

private:
    T m_value = Traits::Empty();
};

namespace detail {
template <typename T, BOOL(WINAPI* Fn)(T), T EmptyValue = T{}>
struct BoolCloser {
    static T Empty() noexcept { return EmptyValue; }
    static void Close(T v) noexcept { Fn(v); }
};
struct FileCloser {
    static HANDLE Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
template <typename T>
struct GdiCloser {
    static T Empty() noexcept { return nullptr; }
    static void Close(T h) noexcept { ::DeleteObject(h); }
};
struct GlobalCloser {
    static HGLOBAL Empty() noexcept { return nullptr; }
    static void Close(HGLOBAL h) noexcept { ::GlobalFree(h); }
};
struct KeyCloser {
    static HKEY Empty() noexcept { return nullptr; }
    static void Close(HKEY h) noexcept { ::RegCloseKey(h); }
};
}  // namespace detail

using UniqueHandle = UniqueResource<HANDLE, detail::BoolCloser<HANDLE, ::CloseHandle>>;
using UniqueFile = UniqueResource<HANDLE, detail::FileCloser>;
using UniqueModule = UniqueResource<HMODULE, detail::BoolCloser<HMODULE, ::FreeLibrary>>;
using UniqueIcon = UniqueResource<HICON, detail::BoolCloser<HICON, ::DestroyIcon>>;
using UniqueCursor = UniqueResource<HCURSOR, detail::BoolCloser<HCURSOR, ::DestroyCursor>>;
using UniqueMenu = UniqueResource<HMENU, detail::BoolCloser<HMENU, ::DestroyMenu>>;
using UniqueMemDC = UniqueResource<HDC, detail::BoolCloser<HDC, ::DeleteDC>>;
using UniqueGlobal = UniqueResource<HGLOBAL, detail::GlobalCloser>;
using UniqueKey = UniqueResource<HKEY, detail::KeyCloser>;

using UniqueBitmap = UniqueResource<HBITMAP, detail::GdiCloser<HBITMAP>>;
using UniqueBrush = UniqueResource<HBRUSH, detail::GdiCloser<HBRUSH>>;
using UniqueFont = UniqueResource<HFONT, detail::GdiCloser<HFONT>>;
using UniquePen = UniqueResource<HPEN, detail::GdiCloser<HPEN>>;
using UniqueRegion = UniqueResource<HRGN, detail::GdiCloser<HRGN>>;

// A window's DC, released to the window it came from.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) noexcept : m_hwnd(hwnd), m_hdc(::GetDC(hwnd)) {}
    ~WindowDC() { if (m_hdc) ::ReleaseDC(m_hwnd, m_hdc); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return m_hdc; }
    explicit operator bool() const noexcept { return m_hdc != nullptr; }

private:
    HWND m_hwnd;
    HDC m_hdc;
};

// BeginPaint/EndPaint, keeping the PAINTSTRUCT that EndPaint needs.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) noexcept : m_hwnd(hwnd) { m_hdc = ::BeginPaint(hwnd, &m_ps); }
    ~PaintDC() { ::EndPaint(m_hwnd, &m_ps); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const noexcept { return m_hdc; }
    const RECT& Dirty() const noexcept { return m_ps.rcPaint; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_ps{};
    HDC m_hdc = nullptr;
};

// Selects a GDI object into a DC and puts the previous one back on scope exit.
class SelectGuard {
public:
    SelectGuard(HDC hdc, HGDIOBJ obj) noexcept : m_hdc(hdc), m_old(obj ? ::SelectObject(hdc, obj) : nullptr) {}
    ~SelectGuard() { if (m_old) ::SelectObject(m_hdc, m_old); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_old;
};

// SaveDC/RestoreDC around a block of drawing.
class SavedDC {
public:
    explicit SavedDC(HDC hdc) noexcept : m_hdc(hdc), m_saved(::SaveDC(hdc)) {}
    ~SavedDC() { if (m_saved) ::RestoreDC(m_hdc, m_saved); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC m_hdc;
    int m_saved;
};

// GlobalLock/GlobalUnlock of a movable memory block.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL h) noexcept : m_h(h), m_p(h ? ::GlobalLock(h) : nullptr) {}
    ~GlobalLockGuard() { if (m_p) ::GlobalUnlock(m_h); }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    void* get() const noexcept { return m_p; }

private:
    HGLOBAL m_h;
    void* m_p;
};

}  // namespace vexa
