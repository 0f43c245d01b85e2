// Shared pieces of the widget tests: a parent window that draws skinned
// buttons and records link clicks, pixel snapshots, and pointer helpers.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/Label.h"
#include "skin/LinkLabel.h"
#include "skin/SkinButton.h"
#include "tests/support/Pump.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa::widget_test {

using test::PumpPending;
using test::PumpUntil;

constexpr wchar_t kParentClass[] = L"VexaWidgetTestParent";
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Where the real pointer waits, far from every test window.
constexpr POINT kParkedPointer{1200, 760};

// A top-level window hosting the widgets: draws skinned buttons through the
// WM_DRAWITEM hook, counting draws per control id, and records the link
// labels' click messages.
class TestParent : public CWindow {
public:
    struct Posted {
        WPARAM wParam;
        LPARAM lParam;
    };

    bool Create(int x, int y, int width, int height) {
        if (!RegisterClass(kParentClass, CS_HREDRAW | CS_VREDRAW, nullptr, ::GetSysColorBrush(COLOR_WINDOW)))
            return false;
        return CWindow::Create(kParentClass, L"widgets", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_TOPMOST, x,
                               y, width, height, nullptr);
    }

    std::map<UINT, int> draws;
    std::vector<Posted> clicks;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!CSkinButton::DrawItem(item)) return false;
            ++draws[item->CtlID];
            result = TRUE;
            return true;
        }
        if (msg == kLinkLabelClickMessage) {
            clicks.push_back({wParam, lParam});
            return true;
        }
        return false;
    }
};

// The client area of a window as it paints itself through WM_PRINTCLIENT
// into a memory bitmap prefilled with `fill`.
class Snapshot {
public:
    Snapshot(HWND hwnd, UINT flags = PRF_CLIENT, COLORREF fill = kWhite) {
        ::GetClientRect(hwnd, &m_rect);
        WindowDC screen(nullptr);
        m_dc.reset(::CreateCompatibleDC(screen.get()));
        m_bitmap.reset(::CreateCompatibleBitmap(screen.get(), m_rect.right, m_rect.bottom));
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
        UniqueBrush brush(::CreateSolidBrush(fill));
        ::FillRect(m_dc.get(), &m_rect, brush.get());
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()), flags);
    }
    ~Snapshot() { ::SelectObject(m_dc.get(), m_old); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    COLORREF At(int x, int y) const { return ::GetPixel(m_dc.get(), x, y); }
    COLORREF Centre() const { return At(m_rect.right / 2, m_rect.bottom / 2); }
    bool Contains(COLORREF color) const {
        for (int y = 0; y < m_rect.bottom; ++y)
            for (int x = 0; x < m_rect.right; ++x)
                if (At(x, y) == color) return true;
        return false;
    }

private:
    RECT m_rect{};
    UniqueMemDC m_dc;
    UniqueBitmap m_bitmap;
    HGDIOBJ m_old = nullptr;
};

inline UniqueBitmap SolidBitmap(COLORREF color, int width, int height) {
    WindowDC screen(nullptr);
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(dc.get(), bitmap.get());
    UniqueBrush brush(::CreateSolidBrush(color));
    RECT rc{0, 0, width, height};
    ::FillRect(dc.get(), &rc, brush.get());
    return bitmap;
}

inline HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width, int height,
                 HWND parent, int id) {
    return ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                             nullptr);
}

inline std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

inline RECT RectInParent(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

inline POINT CentreOnScreen(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Tells `receiver` (the window under the point or the one holding the
// capture) that the pointer moved to `screen`. The real pointer stays parked
// away from the test windows: the moves it reports carry no button state and
// would contradict the moves sent here.
inline void MoveMouse(HWND receiver, POINT screen, WPARAM keys = 0) {
    POINT client = screen;
    ::ScreenToClient(receiver, &client);
    ::SendMessageW(receiver, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
}

inline LOGFONTW LogFontOf(HFONT font) {
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof(lf), &lf);
    return lf;
}

// A parent window, active and painted, for every widget test.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::SetCursorPos(kParkedPointer.x, kParkedPointer.y);
        ASSERT_TRUE(m_parent.Create(100, 100, 320, 240));
        ::SetForegroundWindow(m_parent.GetHwnd());
        ::SetActiveWindow(m_parent.GetHwnd());
        ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_parent.GetHwnd(); }));
    }
    void TearDown() override {
        ::ReleaseCapture();
        m_parent.Destroy();
        PumpPending();
    }
    HWND Parent() const { return m_parent.GetHwnd(); }
    // Waits until nothing of `hwnd` is left to paint.
    static void Settle(HWND hwnd) {
        EXPECT_TRUE(PumpUntil([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE); }));
    }

    TestParent m_parent;
};

}  // namespace vexa::widget_test
