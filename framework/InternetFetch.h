// The cancellable WinINet layer: a stop flag that closes every open handle
// of a worker's fetches, one session with one opened URL whose blocking calls
// can be abandoned on a cancel, a bounded body reader, a download to a file,
// and the system's URL-to-file download with a size cap and an HTTP status
// check. Any thread; each fetch belongs to the thread that runs it.
#pragma once

#include "framework/Handles.h"

#include <wininet.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

// Pictures and other files fetched through the system's URL download.
constexpr unsigned long kMaxUrlFileBytes = 4ul * 1024ul * 1024ul;

namespace detail {
struct InternetCloser {
    static HINTERNET Empty() noexcept { return nullptr; }
    static void Close(HINTERNET h) noexcept { ::InternetCloseHandle(h); }
};
}  // namespace detail

using UniqueInternet = UniqueResource<HINTERNET, detail::InternetCloser>;

// Stop flag, open WinINet handles and progress of the fetches of one worker.
// Cancel() may be called from any thread: it sets the flag and closes every
// handle a routine has open, so a blocked open or read returns; the routine
// then reports failure. The flag stays set until Reset().
class CFetchControl {
public:
    // Receives the running byte total after each block DownloadFile writes.
    using ProgressSink = std::function<void(long total)>;

    CFetchControl();
    ~CFetchControl() = default;
    CFetchControl(const CFetchControl&) = delete;
    CFetchControl& operator=(const CFetchControl&) = delete;

    void Cancel() noexcept;
    bool Cancelled() const noexcept;
    // Clears the stop flag for a new run (no routine may be running).
    void Reset() noexcept;
    // Manual-reset event, set by Cancel(); for waits of the caller.
    HANDLE StopEvent() const noexcept { return m_stopEvent.get(); }

    void SetProgressSink(ProgressSink sink);
    long RunningTotal() const noexcept { return m_total.load(); }
    void SetRunningTotal(long total) noexcept { m_total.store(total); }
    // Adds a block's size to the running total and tells the progress sink.
    void AddProgress(long blockBytes);

    // For the routines: a handle becomes known to Cancel() while tracked.
    // Track() refuses (false) once cancelled; the caller then closes it.
    bool Track(HINTERNET handle);
    // False when Cancel() has already closed the handle.
    bool Untrack(HINTERNET handle) noexcept;

private:
    std::atomic<bool> m_cancelled{false};
    UniqueHandle m_stopEvent;
    std::mutex m_lock;
    std::vector<HINTERNET> m_open;
    std::atomic<long> m_total{0};
    ProgressSink m_sink;
};

// WinINet limits a routine sets on its session before it opens the URL;
// zero leaves the library's own value.
struct FetchLimits {
    DWORD connectTimeoutMs = 0;
    DWORD connectBackoffMs = 0;
    DWORD connectRetries = 0;
    DWORD receiveTimeoutMs = 0;  // INTERNET_OPTION_DATA_RECEIVE_TIMEOUT
    DWORD sendTimeoutMs = 0;     // INTERNET_OPTION_DATA_SEND_TIMEOUT
    // The two above are documented for FTP's data channel; HTTP's waits for
    // an answer and for each read are these.
    DWORD httpReceiveTimeoutMs = 0;  // INTERNET_OPTION_RECEIVE_TIMEOUT
    DWORD httpSendTimeoutMs = 0;     // INTERNET_OPTION_SEND_TIMEOUT
};

// Bodies are read in blocks of up to this size: every read is a hand-over to
// the helper thread and a call into the internet library, whose cost does
// not depend on the size.
constexpr DWORD kFetchBodyBlock = 256 * 1024;

// One internet session and one opened URL. The blocking calls run on a
// helper of the process's thread pool, so a cancel of the control ends every
// wait at once (closing a handle wakes a blocked call on Windows, but not
// under Wine). The URL handle closes before its session.
class CUrlSession {
public:
    explicit CUrlSession(CFetchControl& control);
    ~CUrlSession();
    CUrlSession(const CUrlSession&) = delete;
    CUrlSession& operator=(const CUrlSession&) = delete;

    // False when the fetch was cancelled or the URL could not be opened
    // (server unreachable, bad address). The URL opens with a reload that
    // leaves the cache alone, in ASCII mode, plus `extraFlags`.
    bool Open(const std::string& url, DWORD extraFlags = 0, const FetchLimits& limits = FetchLimits());
    HINTERNET Url() const noexcept;
    // False when there is no HTTP status to read: a server that hangs up
    // without a status line fails the open on Windows, while Wine takes it
    // for an answer without a status code; both count as a network failure.
    bool QueryStatus(DWORD& status) const;
    bool SendRequest();
    // Reads up to `size` bytes (0 at the end of the body); `data` stays
    // valid until the next call.
    bool Read(DWORD size, const char*& data, DWORD& read);
    // Like Read, but returns as soon as any bytes have arrived (up to
    // `size`), for streams that are read as they come. Nothing for `waitMs`
    // fails the read and leaves the session unusable: a server gone quiet
    // counts as gone whatever the library's own time-outs do (Wine's
    // ignore them here).
    bool ReadArrived(DWORD size, const char*& data, DWORD& read, DWORD waitMs = INFINITE);

private:
    struct Parts;
    CFetchControl& m_control;
    std::unique_ptr<Parts> m_parts;
};

enum class BodyResult {
    Whole,     // every byte announced (or, without a Content-Length, until the end)
    Short,     // the connection ended before the announced Content-Length
    TooLong,   // more than the caller's limit was announced or sent
    Failed,    // a read or the block sink failed, or the fetch was cancelled
};

// Reads the body in blocks of at most `blockSize` bytes, handing each to
// `onBlock`. A connection that closes early ends the reads like a proper end
// of data, so the byte count is held against the Content-Length. A body
// announced or found longer than `limit` bytes (when not negative) is cut
// off: nothing past the limit reaches `onBlock`.
template <typename OnBlock>
BodyResult ReadBody(CUrlSession& session, DWORD blockSize, long long limit, OnBlock onBlock) {
    DWORD announced = 0;
    DWORD size = sizeof(announced);
    const bool hasLength = ::HttpQueryInfoA(session.Url(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                                            &announced, &size, nullptr) != FALSE;
    if (limit >= 0 && hasLength && announced > static_cast<unsigned long long>(limit)) return BodyResult::TooLong;
    unsigned long long received = 0;
    for (;;) {
        // Everything announced is here: the library would read no further,
        // so the end of the body need not be asked for.
        if (hasLength && received >= announced) break;
        const char* data = nullptr;
        DWORD read = 0;
        if (!session.Read(blockSize, data, read)) return BodyResult::Failed;
        if (read == 0) break;
        if (limit >= 0 && received + read > static_cast<unsigned long long>(limit)) return BodyResult::TooLong;
        received += read;
        if (!onBlock(data, read)) return BodyResult::Failed;
    }
    return !hasLength || received >= announced ? BodyResult::Whole : BodyResult::Short;
}

// The URL as the request line carries it: bytes outside printable ASCII (a
// UTF-8 name, a blank, a control byte) percent-encoded, everything else as
// written.
std::string EncodeUrlBytes(const std::string& url);

// GETs `url` and keeps its body in `bytes` when the answer is a 200 whose
// body came whole and within maxBytes. `status` (when given) receives the
// HTTP status, 0 when none came.
bool FetchUrlBytes(CFetchControl& control, const std::string& url, const FetchLimits& limits, size_t maxBytes,
                   std::string& bytes, DWORD* status = nullptr);

// Downloads `url` into localFile, adding every block to `bytes` and to the
// control's running total (in steps of at most 1 KB). False for any status
// but 200, for a body cut short of its Content-Length, for a failed write or
// close, and for a body longer than maxBytes (when given), which is cut off
// at once. No cookies are sent or kept for these plain files.
bool DownloadFile(CFetchControl& control, const std::string& url, const std::wstring& localFile, long& bytes,
                  long long maxBytes = -1);

// The system's URL-to-file download until it succeeds or `attempts` are
// used up. The file arrives under localFile + ".tmp" and replaces localFile
// only when it is whole; a download past maxBytes, an HTTP error page or a
// cancel of `control` (when given) leaves localFile as it was.
bool DownloadUrlFile(const std::wstring& url, const std::wstring& localFile, int attempts,
                     CFetchControl* control = nullptr, unsigned long maxBytes = kMaxUrlFileBytes);

}  // namespace vexa
