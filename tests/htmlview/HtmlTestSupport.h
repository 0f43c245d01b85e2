// What the web view tests share: OLE and a parent window per test, a view
// that records every navigation hook it sees, and rectangles to compare.
#pragma once

#include "framework/ComPtr.h"
#include "framework/HtmlView.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Rectangles compared and printed by the checks (found by argument-dependent
// lookup, so in RECT's own namespace).
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace vexa::test {

// `child`'s window rectangle in the client coordinates of `parent`.
inline RECT RectIn(HWND child, HWND parent) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline RECT ClientOf(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r;
}

// One call of a navigation hook.
struct NavEvent {
    enum Kind { Before, Complete, Document, Error };
    Kind kind;
    std::wstring url;
    bool cancel = false;        // BeforeNavigate2 and NavigateError: the flag as the hooks left it
    long status = 0;            // NavigateError
    size_t serverRequests = 0;  // requests the watched server had logged when the hook ran
};

inline const char* KindName(NavEvent::Kind kind) {
    switch (kind) {
    case NavEvent::Before: return "BeforeNavigate2";
    case NavEvent::Complete: return "NavigateComplete2";
    case NavEvent::Document: return "DocumentComplete";
    case NavEvent::Error: return "NavigateError";
    }
    return "?";
}

// A view (of class `Base`) that runs its own hooks first and then records
// the call; `cancelIf` may cancel more navigations.
template <typename Base>
class CRecording : public Base {
public:
    std::vector<NavEvent> events;
    std::function<bool(const std::wstring&)> cancelIf;       // BeforeNavigate2
    std::function<bool(const std::wstring&)> cancelErrorIf;  // NavigateError
    const CTestHttpServer* server = nullptr;

    size_t Count(NavEvent::Kind kind, const std::wstring& url) const {
        size_t n = 0;
        for (const NavEvent& e : events) n += e.kind == kind && e.url == url;
        return n;
    }
    // The navigation to `url` came to an end (loaded or failed).
    bool Ended(const std::wstring& url) const {
        return Count(NavEvent::Error, url) + Count(NavEvent::Document, url) + Count(NavEvent::Complete, url) > 0;
    }
    std::string Dump() const {
        std::string out;
        for (const NavEvent& e : events) {
            out += KindName(e.kind);
            out += " ";
            out += std::string(e.url.begin(), e.url.end());
            out += " cancel=" + std::to_string(e.cancel) + " status=" + std::to_string(e.status) +
                   " served=" + std::to_string(e.serverRequests) + "\n";
        }
        return out;
    }

protected:
    void OnBeforeNavigate2(const std::wstring& url, bool& cancel) override {
        Base::OnBeforeNavigate2(url, cancel);
        if (cancelIf && cancelIf(url)) cancel = true;
        Record(NavEvent::Before, url, cancel, 0);
    }
    void OnNavigateComplete2(const std::wstring& url) override {
        Base::OnNavigateComplete2(url);
        Record(NavEvent::Complete, url, false, 0);
    }
    void OnDocumentComplete(const std::wstring& url) override {
        Base::OnDocumentComplete(url);
        Record(NavEvent::Document, url, false, 0);
    }
    void OnNavigateError(const std::wstring& url, long status, bool& cancel) override {
        Base::OnNavigateError(url, status, cancel);
        if (cancelErrorIf && cancelErrorIf(url)) cancel = true;
        Record(NavEvent::Error, url, cancel, status);
    }

private:
    void Record(NavEvent::Kind kind, const std::wstring& url, bool cancel, long status) {
        events.push_back(NavEvent{kind, url, cancel, status, server ? server->Requests().size() : 0});
    }
};

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// OLE on the test's thread and a plain parent window for the views.
class WebViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        m_oleStarted = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"VexaHtmlTestParent";
        ::RegisterClassW(&wc);
        m_parent = ::CreateWindowExW(0, wc.lpszClassName, L"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                                     640, 480, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_parent, nullptr);
    }

    void TearDown() override {
        if (m_parent && ::IsWindow(m_parent)) ::DestroyWindow(m_parent);
        if (m_oleStarted) ::OleUninitialize();
    }

    HWND m_parent = nullptr;

private:
    bool m_oleStarted = false;
};

// The browser's client site (the site object the view gave it).
inline ComPtr<IOleClientSite> ClientSiteOf(IWebBrowser2* browser) {
    ComPtr<IOleClientSite> site;
    ComPtr<IOleObject> object;
    if (browser && SUCCEEDED(browser->QueryInterface(IID_IOleObject, object.put_void())) && object)
        object->GetClientSite(site.put());
    return site;
}

}  // namespace vexa::test
