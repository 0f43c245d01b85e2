// Answers the message boxes of this process from a helper thread, so a test
// can call code that shows them on its own thread. Records every text.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexa::test {

class MessageBoxAnswerer {
public:
    // Presses `button` (IDOK, IDYES, ...) on every message box that appears,
    // or OK on a box that does not have it.
    explicit MessageBoxAnswerer(int button = IDOK);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    std::vector<std::wstring> Texts() const;

private:
    int m_button;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_texts;
    struct Answered {
        HWND box;
        ULONGLONG pressedAt;
    };
    std::vector<Answered> m_answered;
    std::thread m_thread;
};

}  // namespace vexa::test
