// The windows of a control: its in-place child window, its full-screen
// pop-up and its message-only event window. A window is bound to its owner's
// handler from WM_NCCREATE until it is destroyed; destroying it through this
// object unbinds it first, so no message reaches an owner being torn down.
// Window classes are registered under the library's own instance when first
// needed and removed when the library is unloaded.
#pragma once

#include <windows.h>

namespace vexa::component {

class CControlWindow {
public:
    // Receives every message of the windows bound to it; true when handled,
    // with the answer in `result`.
    class Handler {
    public:
        virtual bool OnWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) noexcept = 0;

    protected:
        ~Handler() = default;
    };

    explicit CControlWindow(Handler& handler) noexcept : m_handler(handler) {}
    ~CControlWindow() { Destroy(); }
    CControlWindow(const CControlWindow&) = delete;
    CControlWindow& operator=(const CControlWindow&) = delete;

    // Creates the window of `className` (registering the class when needed).
    bool Create(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& rect, HWND parent);
    // Unbinds and destroys the window; nothing when there is none.
    void Destroy() noexcept;

    HWND GetHwnd() const noexcept { return m_hwnd; }
    bool Exists() const noexcept { return m_hwnd != nullptr; }

    // Removes a class this module registered; called as the library unloads.
    static void UnregisterClass(const wchar_t* className) noexcept;

private:
    static bool RegisterClass(const wchar_t* className) noexcept;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

    Handler& m_handler;
    HWND m_hwnd = nullptr;
};

}  // namespace vexa::component
