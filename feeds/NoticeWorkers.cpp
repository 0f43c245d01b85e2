// The notice's picture and click workers and the state they share with it.
#include "NoticeWorkers.h"

#include "framework/ComPtr.h"
#include "framework/FileNameRules.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/Trace.h"
#include "service/ClickCount.h"
#include "skin/SkinImage.h"

#include <process.h>
#include <shellapi.h>

#include <atomic>
#include <cwchar>
#include <functional>

namespace vexa {
namespace {

std::atomic<int> g_runningWorkers{0};
std::atomic<NoticePictureHook> g_pictureHook{nullptr};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = std::wcslen(prefix);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// One worker thread: it owns its body and keeps the running count.
struct WorkerStart {
    std::function<void()> body;
};

unsigned __stdcall WorkerEntry(void* arg) noexcept {
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(arg));
    try {
        start->body();
    } catch (...) {
        // Nothing crosses the thread entry.
    }
    start.reset();  // the shared state may go with it: before the count drops
    g_runningWorkers.fetch_sub(1);
    return 0;
}

UniqueHandle StartWorker(std::function<void()> body) {
    auto start = std::make_unique<WorkerStart>(WorkerStart{std::move(body)});
    g_runningWorkers.fetch_add(1);
    const uintptr_t h = _beginthreadex(nullptr, 0, WorkerEntry, start.get(), 0, nullptr);
    if (!h) {
        g_runningWorkers.fetch_sub(1);
        return UniqueHandle();
    }
    start.release();  // the thread owns it now
    return UniqueHandle(reinterpret_cast<HANDLE>(h));
}

// NoticeImageWorker: download the picture into the cache unless it is there
// already, decode it (11 attempts 10 ms apart: another notice's worker may
// still be writing the same file) and hand it to the window.
void RunImageWorker(const std::shared_ptr<CNoticeShared>& shared, const NoticePictureJob& job) {
    const std::wstring name = NoticePictureName(job.url);
    if (name.empty() || job.cacheFolder.empty() || !IsOpenableNoticeLink(job.url)) return;
    const std::wstring path = job.cacheFolder + name;

    // The system's URL download and the picture decoder are COM objects.
    ComInit com;
    if (!FileExists(path)) {
        if (::WaitForSingleObject(shared->Fetch().StopEvent(), 1) == WAIT_OBJECT_0) return;
        if (!DownloadUrlFile(job.url, path, 1, &shared->Fetch())) {
            wchar_t text[300];
            std::swprintf(text, sizeof(text) / sizeof(text[0]), L"url download to faile is failed,%ls",
                          name.c_str());
            Trace(text);
            return;
        }
    }
    if (shared->IsNoticeFreed()) return;

    UniqueBitmap picture;
    SIZE size{};
    if (!LoadImageFileRetry(path, picture, &size, nullptr)) return;
    if (NoticePictureHook hook = g_pictureHook.load()) hook();
    shared->OfferPicture(std::move(picture), size);
}

// NoticeClickWorker: hide the notice, open the link and count the click,
// then close the notice. A link the shell may not be given is neither
// opened nor counted; the notice closes all the same.
void RunClickWorker(const std::shared_ptr<CNoticeShared>& shared, const NoticeClickJob& job) {
    shared->SendToWindow(WM_NOTICE_HIDE_FOR_CLICK);
    if (IsOpenableNoticeLink(job.link) && !shared->IsNoticeFreed()) {
        // The shell may hand the link on through COM.
        ComInit com;
        ::ShellExecuteW(nullptr, L"open", job.link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        if (!job.clickCountIp.empty() && !shared->IsNoticeFreed())
            ClickCount(WideToAnsi(job.link), job.clickCountIp, 80);
    }
    shared->PostToWindow(WM_CLOSE);
}

}  // namespace

// --- CNoticeShared -------------------------------------------------------------

HWND CNoticeShared::Window() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_window;
}

void CNoticeShared::WindowGone() noexcept {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = nullptr;
        m_picture.reset();
    }
    m_fetch.Cancel();
}

void CNoticeShared::NoticeFreed() noexcept {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bFreed = true;
    }
    WindowGone();
}

bool CNoticeShared::IsNoticeFreed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bFreed;
}

bool CNoticeShared::OfferPicture(UniqueBitmap picture, SIZE size) {
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_window || m_bFreed) return false;  // `picture` is freed on return
        m_picture = std::move(picture);
        m_pictureSize = size;
        m_bPictureTaken = false;
        window = m_window;
    }
    // Only a notification: the picture itself stays here until the window
    // takes it, so a send that times out leaves nothing behind a pointer.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_NOTICE_PICTURE_READY, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                          kNoticeSendTimeoutMs, &answer);
    std::lock_guard<std::mutex> guard(m_lock);
    m_picture.reset();  // not taken: the worker frees it
    return m_bPictureTaken;
}

bool CNoticeShared::TakePicture(UniqueBitmap& picture, SIZE& size) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_picture || m_bFreed) return false;
    picture = std::move(m_picture);
    size = m_pictureSize;
    m_bPictureTaken = true;
    return true;
}

bool CNoticeShared::SendToWindow(UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND window = Window();
    if (!window) return false;
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, kNoticeSendTimeoutMs,
                                 &answer) != 0;
}

bool CNoticeShared::PostToWindow(UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND window = Window();
    return window && ::PostMessageW(window, msg, wParam, lParam);
}

// --- rules -------------------------------------------------------------------------

std::wstring NoticePictureName(const std::wstring& url) {
    const size_t slash = url.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? url : url.substr(slash + 1);
    const size_t query = name.rfind(L'?');
    if (query != std::wstring::npos) name.resize(query);
    if (name.empty() || name.size() > kMaxNoticePictureName) return {};
    // The shared rule takes bytes: UTF-8 keeps every character it looks at
    // (all ASCII) as it is.
    if (!IsSafeBareFileName(WideToUtf8(name))) return {};
    return name;
}

std::wstring TrimNoticeLink(const std::wstring& link) {
    size_t first = 0;
    size_t last = link.size();
    while (first < last && IsBlank(link[first])) ++first;
    while (last > first && IsBlank(link[last - 1])) --last;
    return link.substr(first, last - first);
}

bool IsOpenableNoticeLink(const std::wstring& link) {
    if (link.empty() || link.size() > kMaxNoticeLink) return false;
    if (!StartsWithNoCase(link, L"http:") && !StartsWithNoCase(link, L"https:")) return false;
    for (const wchar_t c : link)
        if (c < 0x20 || c == 0x7F || c == L'"') return false;
    return true;
}

// --- workers ------------------------------------------------------------------

void SetNoticePictureHook(NoticePictureHook hook) noexcept { g_pictureHook.store(hook); }

UniqueHandle StartNoticeImageWorker(std::shared_ptr<CNoticeShared> shared, NoticePictureJob job) {
    return StartWorker([shared = std::move(shared), job = std::move(job)] { RunImageWorker(shared, job); });
}

UniqueHandle StartNoticeClickWorker(std::shared_ptr<CNoticeShared> shared, NoticeClickJob job) {
    return StartWorker([shared = std::move(shared), job = std::move(job)] { RunClickWorker(shared, job); });
}

int RunningNoticeWorkers() noexcept { return g_runningWorkers.load(); }

}  // namespace vexa
