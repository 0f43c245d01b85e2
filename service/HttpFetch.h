// Fetching from the content server over WinINet: XML files with validation,
// the version comment of a server file, update items, the version-number
// file, and the system's URL-to-file download. Every routine can be stopped
// from another thread through the CFetchControl it is given.
#pragma once

#include "framework/Handles.h"

#include <wininet.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TiXmlDocument;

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
    DWORD receiveTimeoutMs = 0;
    DWORD sendTimeoutMs = 0;
};

// Decides whether the bytes of a downloaded XML file may replace the local
// copy (the XML gate, the reader's root element, and whatever else the
// caller checks).
using XmlValidator = std::function<bool(const std::string& bytes)>;

// Downloads http://address+path and, once `validate` accepts its bytes,
// makes exactly those bytes the new localFile (written to localFile + ".tmp"
// and moved into place). Up to 5 attempts; an answer over the XML size cap,
// cut short, or refused by `validate` counts as invalid, and after the fifth
// invalid file the user is told. localFile is never touched otherwise.
bool DownloadXml(CFetchControl& control, const std::string& address, const std::string& path,
                 const std::wstring& localFile, const XmlValidator& validate);

// One attempt of the above for a whole URL, with the session's limits:
// once `validate` accepts the body, exactly those bytes become localFile.
// A body that `validate` refuses is kept in localFile + ".tmp" (for a look
// at what the server sent) and localFile stays as it was; a body over the
// XML size cap or cut short is not kept at all.
bool DownloadXmlOnce(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                     const std::wstring& localFile, const XmlValidator& validate);

// Reads the version comment from the first 300 bytes of http://address+path.
bool GetRemoteVersion(CFetchControl& control, const std::string& address, const std::string& path,
                      std::string& version);

// The same for a whole URL, with the session's limits. When `date` is given
// it receives the answer's Date header (its fields as sent, in GMT) and
// *hasDate tells whether there was one; both are set on every answer with
// status 200, also when no version comment follows.
bool GetUrlVersion(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                   std::string& version, SYSTEMTIME* date = nullptr, bool* hasDate = nullptr);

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

// Reads the version range ("VL:" low, "VH:" high) from the server's
// version-number file, asking caches along the way not to answer.
bool GetVersionNumber(CFetchControl& control, const std::string& address, std::string& low, std::string& high);

}  // namespace vexa
