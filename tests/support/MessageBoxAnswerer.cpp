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
                std::lock_guard<std::mutex> hold(m_lock);
                if (std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end()) continue;
                m_answered.push_back(box);
                m_texts.push_back(MessageBoxText(box));
                PressDialogButton(box, m_button);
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
