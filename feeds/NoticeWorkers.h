// The notice's short workers: the picture worker (download into the picture
// cache and decode) and the click worker (open the link, count the click).
// They never hold the notice itself: both work on a CNoticeShared that the
// notice and its workers own together, so a worker that outlives its notice
// finds the notice gone there and frees what it made.
#pragma once

#include "framework/Handles.h"
#include "service/HttpFetch.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

namespace vexa {

// Private messages a worker sends to the notice window (answered on the
// window's thread). Above WM_APP: dialogs use the WM_USER range themselves.
constexpr UINT WM_NOTICE_PICTURE_READY = WM_APP + 0x60;  // take the picture from the shared state
constexpr UINT WM_NOTICE_HIDE_FOR_CLICK = WM_APP + 0x61;  // hide and stop every timer
constexpr UINT WM_NOTICE_SHOW = WM_APP + 0x62;             // Show() asked from another thread

// The longest a worker waits for the window thread to answer one message.
constexpr UINT kNoticeSendTimeoutMs = 5000;
// The longest a notice being freed waits for its workers; a worker still
// running then goes on alone (it owns all it uses) and ends by itself.
constexpr DWORD kNoticeWorkerWaitMs = 500;

// What a notice and its workers share. Every member is reached under the
// lock; nothing is sent or waited for while it is held.
class CNoticeShared {
public:
    explicit CNoticeShared(HWND window) : m_window(window) {}
    CNoticeShared(const CNoticeShared&) = delete;
    CNoticeShared& operator=(const CNoticeShared&) = delete;

    // The notice window, or null once it has gone.
    HWND Window() const;
    // The window has been destroyed: nothing more is sent to it, a picture
    // on its way is freed and the picture download is cancelled.
    void WindowGone() noexcept;
    // The notice object is being freed: WindowGone, and workers skip what
    // is left of their work.
    void NoticeFreed() noexcept;
    bool IsNoticeFreed() const;

    // Worker side: hands `picture` to the window with a sent message. True
    // when the window took it; otherwise the picture has been freed here.
    bool OfferPicture(UniqueBitmap picture, SIZE size);
    // Window side, in the handler of WM_NOTICE_PICTURE_READY: takes the
    // picture on its way, if there is one.
    bool TakePicture(UniqueBitmap& picture, SIZE& size);

    // Sends `msg` to the window, bounded (kNoticeSendTimeoutMs, and at once
    // when the window thread hangs); false when the window is gone or did
    // not answer.
    bool SendToWindow(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Posts `msg` to the window while it exists.
    bool PostToWindow(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Cancels the picture download; its stop event ends the worker's waits.
    CFetchControl& Fetch() noexcept { return m_fetch; }

private:
    mutable std::mutex m_lock;
    HWND m_window;
    bool m_bFreed = false;
    UniqueBitmap m_picture;  // on its way from the picture worker to the window
    SIZE m_pictureSize{};
    bool m_bPictureTaken = false;
    CFetchControl m_fetch;
};

// The picture cache's file name for a picture URL: the text after the last
// "/" (the whole text without one) and before the last "?" after it.
// Empty when that name may not be created in the cache folder: empty, "."
// or "..", a folder part or drive, a device name, characters the system
// refuses, a trailing dot or space, or longer than kMaxNoticePictureName.
std::wstring NoticePictureName(const std::wstring& url);
constexpr size_t kMaxNoticePictureName = 128;

// The link text with the blanks (space, tab, CR, LF) around it removed.
std::wstring TrimNoticeLink(const std::wstring& link);

// True for a link that may be handed to the shell and counted: it begins
// with "http:" or "https:" (any case), holds no control character and no
// double quote (which could end the argument in a handler's command line)
// and is at most kMaxNoticeLink characters. Pictures are fetched by the
// same rule.
bool IsOpenableNoticeLink(const std::wstring& link);
constexpr size_t kMaxNoticeLink = 2048;

// What the picture worker needs, copied when it starts.
struct NoticePictureJob {
    std::wstring url;
    std::wstring cacheFolder;  // program folder + "rss\img\"
};

// What the click worker needs, copied when it starts.
struct NoticeClickJob {
    std::wstring link;          // already trimmed
    std::string clickCountIp;   // "" when clicks are not counted
};

// Called by the picture worker after a picture was decoded, before it is
// offered to the window (null: none). For tests that need the worker held
// at that point; set it only while no picture worker runs.
using NoticePictureHook = void (*)();
void SetNoticePictureHook(NoticePictureHook hook) noexcept;

// Starts a worker thread for the notice sharing `shared`. The handle comes
// back owned (empty when no thread could be started).
UniqueHandle StartNoticeImageWorker(std::shared_ptr<CNoticeShared> shared, NoticePictureJob job);
UniqueHandle StartNoticeClickWorker(std::shared_ptr<CNoticeShared> shared, NoticeClickJob job);

// Notice workers of this process that have not ended yet.
int RunningNoticeWorkers() noexcept;

}  // namespace vexa
