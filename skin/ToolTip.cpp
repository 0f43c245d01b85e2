// The widgets' tooltip: one tool covering the control's client area.
#include "ToolTip.h"

#include <commctrl.h>

#include <cstddef>

namespace vexa {
namespace {

constexpr UINT_PTR kToolId = 1;
// The tool record as the version-5 common controls know it: without a
// manifest the program gets those, and they reject the larger record.
constexpr UINT kToolInfoSize = offsetof(TTTOOLINFOW, lParam) + sizeof(LPARAM);

}  // namespace

bool CToolTip::Create(HWND tool, const std::wstring& text, int initialDelayMs) {
    Destroy();
    if (!tool || !::IsWindow(tool)) return false;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    // TTS_ALWAYSTIP: the tips also show while the owner window is inactive.
    // Top-most but owned by no window: tips owned by a window keep Wine from
    // moving that owner into the top-most band (the box's "SetToTop").
    m_hTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hTip) return false;
    m_hTool = tool;
    m_text = text;
    TTTOOLINFOW info{};
    FillToolInfo(info);
    ::GetClientRect(tool, &info.rect);
    if (!::SendMessageW(m_hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) {
        Destroy();
        return false;
    }
    ::SendMessageW(m_hTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(initialDelayMs, 0));
    Activate(true);
    return true;
}

void CToolTip::Destroy() noexcept {
    // The tip may already be gone with its owner, the control's top-level
    // window, which destroys its owned windows before its children.
    if (m_hTip && ::IsWindow(m_hTip)) ::DestroyWindow(m_hTip);
    m_hTip = nullptr;
    m_hTool = nullptr;
}

void CToolTip::SetText(const std::wstring& text) {
    m_text = text;
    if (!m_hTip) return;
    TTTOOLINFOW info{};
    FillToolInfo(info);
    ::SendMessageW(m_hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

std::wstring CToolTip::GetText() const {
    if (!m_hTip) return m_text;
    // Asks the tooltip itself, so callers see what it will show.
    wchar_t buffer[1024] = {};
    TTTOOLINFOW info{};
    FillToolInfo(info);
    info.lpszText = buffer;
    ::SendMessageW(m_hTip, TTM_GETTEXTW, sizeof(buffer) / sizeof(buffer[0]), reinterpret_cast<LPARAM>(&info));
    return buffer;
}

void CToolTip::Activate(bool active) {
    if (m_hTip) ::SendMessageW(m_hTip, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

void CToolTip::UpdateRect() {
    if (!m_hTip || !::IsWindow(m_hTool)) return;
    TTTOOLINFOW info{};
    FillToolInfo(info);
    ::GetClientRect(m_hTool, &info.rect);
    ::SendMessageW(m_hTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::Relay(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) const noexcept {
    if (!m_hTip) return;
    MSG relayed{};
    relayed.hwnd = hwnd;
    relayed.message = msg;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.time = static_cast<DWORD>(::GetMessageTime());
    ::GetCursorPos(&relayed.pt);
    ::SendMessageW(m_hTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void CToolTip::FillToolInfo(TTTOOLINFOW& info) const {
    info.cbSize = kToolInfoSize;
    info.uFlags = 0;  // no TTF_SUBCLASS: the control relays its own messages
    info.hwnd = m_hTool;
    info.uId = kToolId;
    info.hinst = nullptr;
    info.lpszText = const_cast<wchar_t*>(m_text.c_str());
}

}  // namespace vexa
