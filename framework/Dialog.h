// Dialogs from resource templates, modal or modeless. The modal run is our
// own message loop (not DialogBox's) so that every queued message first
// passes PreTranslateMessage of its target window and that window's parents,
// and so that a WM_QUIT posted anywhere ends the run.
#pragma once

#include "Window.h"

namespace vexa {

class CDialog : public CWindowBase {
public:
    explicit CDialog(UINT templateId, HINSTANCE instance = nullptr);
    ~CDialog() override;

    // Creates the dialog, disables the owner and runs the modal loop until
    // EndDialog or WM_QUIT (which is posted again and gives -1). The window
    // is destroyed before DoModal returns.
    INT_PTR DoModal(HWND owner = nullptr);
    // Creates the dialog as a modeless window.
    bool Create(HWND owner);
    // Ends the modal run with `result`; a modeless dialog is destroyed.
    void EndDialog(INT_PTR result);
    bool IsModal() const noexcept { return m_bModal; }

    UINT TemplateId() const noexcept { return m_templateId; }
    HWND GetItem(int id) const noexcept { return ::GetDlgItem(m_hWnd, id); }

    // Offers `msg` to the bound windows from its target up to the top-level
    // window, then to the dialog manager of the top-level dialog. True when
    // the message was consumed and must not be dispatched.
    static bool RouteMessage(MSG& msg);

protected:
    // Messages of the dialog; none handled unless a derived class does.
    bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
    // WM_INITDIALOG; return TRUE to let the system set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    // IDOK and IDCANCEL commands; by default they end a modal run.
    virtual void OnOK() { if (m_bModal) EndDialog(IDOK); }
    virtual void OnCancel() { if (m_bModal) EndDialog(IDCANCEL); }

    HINSTANCE m_instance;

private:
    static INT_PTR CALLBACK StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    bool m_bModal = false;
    bool m_bEndModal = false;
    INT_PTR m_nResult = 0;
};

}  // namespace vexa
