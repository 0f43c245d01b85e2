// The notice tests' fixture: an owner window that records the notices'
// closing messages, notices on a fixed 1024 x 738 work area with the
// default skin, snapshots of their painting, and a recording stand-in
// browser registered for web links.
#pragma once

#include "feeds/FeedMessages.h"
#include "feeds/NoticeWorkers.h"
#include "feeds/PopMsgDlg.h"
#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "skin/SkinImage.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// The work area every test notice rises from: a 1024 x 768 screen with the
// task bar at the bottom.
constexpr RECT kTestWorkArea{0, 0, 1024, 738};

class TestNotice : public CPopMsgDlg {
protected:
    bool QueryWorkArea(RECT& area) const override {
        area = kTestWorkArea;
        return true;
    }
};

// Receives WM_POPMSG_CLOSED like the feed manager does.
class NoticeOwner : public CWindow {
public:
    bool Create() {
        if (!RegisterClass(L"VexaNoticeTestOwner")) return false;
        return CWindow::Create(L"VexaNoticeTestOwner", L"owner", WS_POPUP, 0, 0, 0, 10, 10, nullptr);
    }
    int closed = 0;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != WM_POPMSG_CLOSED) return false;
        ++closed;
        result = 0;
        return true;
    }
};

// The client area of a notice as it paints itself through WM_PRINTCLIENT.
class NoticeSnapshot {
public:
    explicit NoticeSnapshot(HWND hwnd) {
        WindowDC screen(nullptr);
        m_dc.reset(::CreateCompatibleDC(screen.get()));
        m_bitmap.reset(::CreateCompatibleBitmap(screen.get(), CPopMsgDlg::kWidth, CPopMsgDlg::kHeight));
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()), PRF_CLIENT);
    }
    ~NoticeSnapshot() { ::SelectObject(m_dc.get(), m_old); }
    NoticeSnapshot(const NoticeSnapshot&) = delete;
    NoticeSnapshot& operator=(const NoticeSnapshot&) = delete;
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc.get(), x, y); }

private:
    UniqueMemDC m_dc;
    UniqueBitmap m_bitmap;
    HGDIOBJ m_old = nullptr;
};

inline int Red(COLORREF c) { return GetRValue(c); }
inline int Green(COLORREF c) { return GetGValue(c); }
inline int Blue(COLORREF c) { return GetBValue(c); }
inline int Brightness(COLORREF c) { return (Red(c) + Green(c) + Blue(c)) / 3; }

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer waits where no notice ever is: a move under it would
        // count as hovering.
        ::SetCursorPos(0, 0);
        ASSERT_TRUE(m_owner.Create());
        m_folder = FreshTestFolder(AnsiToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(::CreateDirectoryW((m_folder + L"rss").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((m_folder + L"rss\\img").c_str(), nullptr));
        SkinImage request{L"popmsgskin.bmp", &m_skin, &m_skinSize};
        ASSERT_TRUE(LoadSkinImageFrom(BuildPath(L"dist\\default.zss"), request));
    }
    void TearDown() override {
        m_notices.clear();
        SetNoticePictureHook(nullptr);
        EXPECT_TRUE(PumpUntil([] { return RunningNoticeWorkers() == 0; }, 20000)) << "a notice worker never ended";
        m_owner.Destroy();
        PumpPending();
    }

    static NoticeItem Item(const std::string& title, const std::string& link = "http://127.0.0.1/item",
                           const std::string& description = "一条新闻。", const std::string& image = "") {
        NoticeItem item;
        item.channelTitle = "新闻频道";
        item.title = title;
        item.link = link;
        item.description = description;
        item.author = "editor";
        item.image = image;
        return item;
    }

    TestNotice* Build(const NoticeItem& item, const std::string& clickCountIp = "") {
        auto notice = std::make_unique<TestNotice>();
        if (!notice->Build(m_owner.GetHwnd(), L"0123456789abcdef0123456789abcdef", clickCountIp, m_folder,
                           m_skin.get(), item))
            return nullptr;
        m_notices.push_back(std::move(notice));
        return static_cast<TestNotice*>(m_notices.back().get());
    }
    void Free(CPopMsgDlg* notice) {
        for (auto it = m_notices.begin(); it != m_notices.end(); ++it)
            if (it->get() == notice) {
                m_notices.erase(it);
                return;
            }
    }
    // Shows the notice and waits until it has risen and its display time
    // runs.
    static bool ShowAndRise(CPopMsgDlg* notice) {
        notice->Show();
        return PumpUntil([&] { return notice->TimerPeriod(CPopMsgDlg::kTimerDisplay) != 0; }, 10000);
    }
    static RECT WindowRect(const CPopMsgDlg* notice) {
        RECT rc{};
        ::GetWindowRect(notice->GetHwnd(), &rc);
        return rc;
    }

    NoticeOwner m_owner;
    std::wstring m_folder;
    UniqueBitmap m_skin;
    SIZE m_skinSize{};
    std::vector<std::unique_ptr<CPopMsgDlg>> m_notices;
};

// The stand-in browser: a copy of the recording stand-in program in the
// test folder, made the handler of http and https links for this user
// (what Windows reads) and for the machine (what Wine 8's shell reads) and
// put back as it was afterwards.
class StandInBrowser {
public:
    explicit StandInBrowser(const std::wstring& folder) : m_folder(folder) {
        const std::wstring exe = folder + L"browser.exe";
        m_ok = ::CopyFileW(BuildPath(L"tools\\vexa_standin.exe").c_str(), exe.c_str(), FALSE) != FALSE;
        const std::wstring command = L"\"" + exe + L"\" \"%1\"";
        for (const wchar_t* scheme : {L"http", L"https"}) {
            m_ok = Override(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + scheme, command) && m_ok;
            m_ok = Override(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + scheme, command) && m_ok;
        }
    }
    ~StandInBrowser() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            const std::wstring command = it->key + L"\\shell\\open\\command";
            if (!it->existed) {
                ::RegDeleteTreeW(it->root, it->key.c_str());
                continue;
            }
            UniqueKey key;
            if (::RegOpenKeyExW(it->root, command.c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) continue;
            if (it->hadValue)
                ::RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(it->value.c_str()),
                                 static_cast<DWORD>((it->value.size() + 1) * sizeof(wchar_t)));
            else
                ::RegDeleteValueW(key.get(), nullptr);
        }
    }
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

    bool Ok() const { return m_ok; }
    // The command lines the stand-in was started with.
    std::vector<std::wstring> CommandLines() const {
        std::vector<unsigned char> bytes;
        if (!ReadFileBytes(m_folder + L"standin.log", bytes, 1 << 20) || bytes.size() < 2) return {};
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        std::vector<std::wstring> lines;
        size_t start = 0;
        for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1) {
            std::wstring line = text.substr(start, nl - start);
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
        }
        // Each run writes its path, its command line and its folder.
        std::vector<std::wstring> commands;
        for (size_t i = 1; i < lines.size(); i += 3) commands.push_back(lines[i]);
        return commands;
    }
    // How many runs were given `link`.
    size_t Opened(const std::wstring& link) const {
        size_t count = 0;
        for (const std::wstring& command : CommandLines())
            if (command.find(L"\"" + link + L"\"") != std::wstring::npos) ++count;
        return count;
    }

private:
    struct Saved {
        HKEY root;
        std::wstring key;
        bool existed;
        bool hadValue;
        std::wstring value;
    };

    bool Override(HKEY root, const std::wstring& key, const std::wstring& command) {
        Saved saved{root, key, false, false, {}};
        const std::wstring commandKey = key + L"\\shell\\open\\command";
        UniqueKey existing;
        saved.existed = ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, existing.put()) == ERROR_SUCCESS;
        UniqueKey open;
        if (::RegOpenKeyExW(root, commandKey.c_str(), 0, KEY_READ, open.put()) == ERROR_SUCCESS) {
            wchar_t value[1024] = {};
            DWORD size = sizeof(value) - sizeof(wchar_t);
            DWORD type = 0;
            if (::RegQueryValueExW(open.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ)) {
                saved.hadValue = true;
                saved.value = value;
                // A stand-in left behind by a run that never finished is not
                // put back: the prefix gets Wine's own browser again.
                if (saved.value.find(L"\\testdata\\") != std::wstring::npos)
                    saved.value = L"\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"";
            }
        }
        m_saved.push_back(saved);
        UniqueKey target;
        if (::RegCreateKeyExW(root, commandKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, target.put(),
                              nullptr) != ERROR_SUCCESS)
            return false;
        return ::RegSetValueExW(target.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    std::wstring m_folder;
    bool m_ok = false;
    std::vector<Saved> m_saved;
};

}  // namespace vexa::test
