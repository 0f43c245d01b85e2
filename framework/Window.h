// The window layer: an object bound to its HWND, receiving every message
// through one virtual handler. Three ways to bind: a window of a class we
// register (CWindow), a dialog from a template (CDialog, Dialog.h) and an
// existing control taken over by subclassing (CSubclassWindow).
//
// The object must outlive its window. Destroying the object first unbinds it
// and then destroys the window, so handlers never run on a half-destroyed
// object; a class that needs its own WM_DESTROY handling destroys its window
// before its destructor ends (DestroyWindow in the derived destructor).
#pragma once

#include <windows.h>

namespace vexa {

class CWindowBase {
public:
    CWindowBase() = default;
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    HWND GetHwnd() const noexcept { return m_hWnd; }
    bool IsWindow() const noexcept { return m_hWnd && ::IsWindow(m_hWnd); }

    // The object bound to `hwnd` by this layer, or null.
    static CWindowBase* FromHandle(HWND hwnd) noexcept;

    // Looks at a queued message before it is dispatched; true swallows it.
    // The modal loop offers each message to the target window and to its
    // parents up to the top-level window.
    virtual bool PreTranslateMessage(MSG& msg);

protected:
    // Every message of the window. Return true when handled, with the
    // answer in `result`; false lets the default processing run.
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Called after WM_NCDESTROY, when the object is no longer bound.
    virtual void OnFinalMessage() {}

    // The default processing of the binding kind (DefWindowProc, the
    // control's own procedure, or nothing for dialogs).
    virtual LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);

    void Bind(HWND hwnd) noexcept;
    void Unbind() noexcept;
    // Runs HandleMessage, catching anything thrown; false when not handled.
    bool Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept;

    HWND m_hWnd = nullptr;
};

// A window of a class registered with this layer's window procedure.
class CWindow : public CWindowBase {
public:
    ~CWindow() override;

    // Registers `className` (once per process) with the shared procedure.
    static bool RegisterClass(const wchar_t* className, UINT style = CS_HREDRAW | CS_VREDRAW,
                              HCURSOR cursor = nullptr, HBRUSH background = nullptr);

    bool Create(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle,
                int x, int y, int width, int height, HWND parent, UINT_PTR idOrMenu = 0);
    void Destroy();

protected:
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
};

// An existing window (usually a dialog control) taken over by subclassing;
// unhandled messages go to its own procedure. The window's procedure is
// replaced directly (the previous one kept in a window property), without
// the common controls' subclassing helpers: a program whose first window
// has skinned buttons need not load that library before it is painted.
class CSubclassWindow : public CWindowBase {
public:
    ~CSubclassWindow() override;

    bool Attach(HWND hwnd);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(::GetDlgItem(dialog, id)); }
    void Detach();

protected:
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    // Takes SubclassProc out of the window's chain when nothing has
    // subclassed the window after it; otherwise it stays in, passing every
    // message on to the previous procedure.
    static void Unhook(HWND hwnd) noexcept;
};

}  // namespace vexa
