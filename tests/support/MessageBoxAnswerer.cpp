#include "MessageBoxAnswerer.h"

#include "tests/support/Processes.h"

#include <algorithm>

namespace vexa::test {

MessageBoxAnswerer::MessageBoxAnswerer(int button) : m_button(button) {
    m_thread = std::thread([this] {
        WindowQuery query;
        query.pid = ::GetCurrentProcessId();
        query.className = L"#32770";
        query.visibleOnly = true;
        while (!m_stop) {
            for (HWND box : FindTopWindows(query)) {
                if (!::GetDlgItem(box, 0xFFFF)) continue;
                // A box is ready once its text is in place; a press that came
                // too early is repeated while the box stays open.
                const std::wstring text = MessageBoxText(box);
                if (text.empty()) continue;
                std::lock_guard<std::mutex> hold(m_lock);
                const ULONGLONG now = ::GetTickCount64();
                auto seen = std::find_if(m_answered.begin(), m_answered.end(),
                                         [box](const Answered& a) { return a.box == box; });
                if (seen != m_answered.end()) {
                    if (now - seen->pressedAt < 300) continue;
                    seen->pressedAt = now;
                } else {
                    m_answered.push_back({box, now});
                    m_texts.push_back(text);
                }
                // A box without that button (an OK-only notice) gets OK.
                if (!PressDialogButton(box, m_button)) PressDialogButton(box, IDOK);
            }
            ::Sleep(10);  // polling interval of a watcher, not a wait for a result
        }
    });
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    m_stop = true;
    m_thread.join();
}

std::vector<std::wstring> MessageBoxAnswerer::Texts() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

}  // namespace vexa::test
