// Template dialogs and the modal message loop.
#include "Dialog.h"

#include "framework/ThreadAffinity.h"

namespace vexa {
namespace {

// Messages whose dialog-procedure answer is the value itself rather than
// TRUE with the value in DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// A template dialog's class is "#32770". The 16-wide buffer with 15 passed keeps a terminator, and
// longer class names come back cut and never compare equal.
bool IsDialogWindow(HWND hwnd) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 15);
    return wcscmp(name, L"#32770") == 0;
}

}  // namespace

CDialog::CDialog(UINT templateId, HINSTANCE instance)
    : m_instance(instance ? instance : ::GetModuleHandleW(nullptr)), m_templateId(templateId) {}

CDialog::~CDialog() = default;

bool CDialog::Create(HWND owner) {
    // m_hWnd is set by Bind at WM_INITDIALOG, so a dialog that already has a window refuses a
    // second one.
    if (m_hWnd) return false;
    m_bModal = false;
    return ::CreateDialogParamW(m_instance, MAKEINTRESOURCEW(m_templateId), owner, StaticDlgProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CDialog::DoModal(HWND owner) {
    if (m_hWnd) return -1;
    m_bModal = true;
    m_bEndModal = false;
    m_nResult = -1;

    // Only an owner found enabled is re-enabled later, so an owner already disabled by an outer
    // modal run stays disabled.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    HWND hwnd = ::CreateDialogParamW(m_instance, MAKEINTRESOURCEW(m_templateId), owner, StaticDlgProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!hwnd) {
        m_bModal = false;
        return -1;
    }
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    // Like the system's modal dialogs, show it even when its template is
    // not marked visible.
    ::ShowWindow(hwnd, SW_SHOW);

    // Runs until EndDialog sets m_bEndModal (its posted WM_NULL wakes GetMessageW) or the window
    // is destroyed some other way.
    while (!m_bEndModal && ::IsWindow(hwnd)) {
        MSG msg;
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // On a GetMessageW error the run stops and returns whatever m_nResult holds, -1 unless
        // EndDialog set it.
        if (got == -1) break;
        if (got == 0) {
            // Leave the quit message for any outer loop, as the system's
            // own modal loops do.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nResult = -1;
            break;
        }
        if (!RouteMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    // Re-enable the owner before the dialog goes, so the system activates
    // the owner rather than some other window.
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    // m_bModal stays true until the window is gone, so an EndDialog during destruction only
    // records the result instead of destroying the window a second time.
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    m_bModal = false;
    return m_nResult;
}

void CDialog::EndDialog(INT_PTR result) {
    m_nResult = result;
    // A modal dialog is only flagged and woken, since DoModal destroys it; a modeless one is
    // destroyed at once, on its own thread.
    if (m_bModal) {
        m_bEndModal = true;
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the loop
    } else if (m_hWnd) {
        AssertWindowThread(m_hWnd, "DestroyWindow");
        ::DestroyWindow(m_hWnd);
    }
}

bool CDialog::RouteMessage(MSG& msg) {
    if (!msg.hwnd) return false;
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    // The first bound window whose PreTranslateMessage returns true consumes the message. For
    // example, a key sent to a window inside a control's host window inside a dialog is offered to
    // that window if bound, then to the host window, then to the dialog.
    for (HWND hwnd = msg.hwnd; hwnd; hwnd = ::GetAncestor(hwnd, GA_PARENT)) {
        if (CWindowBase* window = FromHandle(hwnd)) {
            if (window->PreTranslateMessage(msg)) return true;
        }
        if (hwnd == root) break;
    }
    // Only a root of the dialog class gets IsDialogMessageW and its keyboard navigation.
    return root && IsDialogWindow(root) && ::IsDialogMessageW(root, &msg);
}

INT_PTR CALLBACK CDialog::StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    CDialog* self = nullptr;
    // WM_INITDIALOG carries `this` from CreateDialogParamW; binding here lets FromHandle find the
    // dialog for every later message, while messages before it find nothing and answer FALSE.
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        if (self) self->Bind(hwnd);
    } else {
        self = static_cast<CDialog*>(FromHandle(hwnd));
    }
    if (!self) return FALSE;

    INT_PTR answer = FALSE;
    // No exception may leave the system callback; one thrown by a handler becomes FALSE, as if
    // unhandled.
    try {
        answer = self->DialogProc(msg, wParam, lParam);
    } catch (...) {
        answer = FALSE;
    }
    if (msg == WM_NCDESTROY) {
        self->Unbind();
        self->OnFinalMessage();
    }
    return answer;
}

INT_PTR CDialog::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Dispatch(msg, wParam, lParam, result)) {
        // A handled WM_CTLCOLORSTATIC, for example, answers with the brush itself; other handled
        // messages answer TRUE with the result stored in DWLP_MSGRESULT.
        if (AnswersDirectly(msg)) return static_cast<INT_PTR>(result);
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        // lParam 0 covers menu and accelerator commands; from a control only a button click counts
        // as OK or Cancel.
        if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == IDOK) { OnOK(); return TRUE; }
            if (LOWORD(wParam) == IDCANCEL) { OnCancel(); return TRUE; }
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace vexa
