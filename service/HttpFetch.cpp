// The fetch routines of the service. Each HTTP access opens its own WinINet
// session and closes every handle before it returns; a cancel from another
// thread closes the handles under the routine's feet, which then fails.
#include "HttpFetch.h"

#include "framework/FileOps.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "service/XmlGate.h"

#include <urlmon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace vexa {

// --- CFetchControl ---------------------------------------------------------------

CFetchControl::CFetchControl() : m_stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void CFetchControl::Cancel() noexcept {
    std::vector<HINTERNET> open;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_cancelled.store(true);
        open.swap(m_open);
    }
    if (m_stopEvent) ::SetEvent(m_stopEvent.get());
    // Children before their session. The owning routine learns from Untrack()
    // that these are gone and does not close them a second time.
    for (auto it = open.rbegin(); it != open.rend(); ++it) ::InternetCloseHandle(*it);
}

bool CFetchControl::Cancelled() const noexcept { return m_cancelled.load(); }

void CFetchControl::Reset() noexcept {
    std::lock_guard<std::mutex> hold(m_lock);
    m_cancelled.store(false);
    if (m_stopEvent) ::ResetEvent(m_stopEvent.get());
}

void CFetchControl::SetProgressSink(ProgressSink sink) { m_sink = std::move(sink); }

void CFetchControl::AddProgress(long blockBytes) {
    const long total = m_total.fetch_add(blockBytes) + blockBytes;
    if (m_sink) m_sink(total);
}

bool CFetchControl::Track(HINTERNET handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_cancelled.load()) return false;
    m_open.push_back(handle);
    return true;
}

bool CFetchControl::Untrack(HINTERNET handle) noexcept {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = std::find(m_open.begin(), m_open.end(), handle);
    if (found == m_open.end()) return false;
    m_open.erase(found);
    return true;
}

namespace {

constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_ASCII;
constexpr int kXmlAttempts = 5;
// Bodies are read in large blocks: every read is a hand-over to the helper
// thread and a call into the internet library, whose cost does not depend on
// the size. Only the version-number file is searched block by block, so it
// keeps its 1 KB blocks.
constexpr DWORD kBodyBlock = 256 * 1024;
constexpr DWORD kVersionBytes = 300;
constexpr size_t kMinVersionText = 10;  // a shorter answer cannot hold a version comment
constexpr DWORD kVersionFileBlock = 1024;
// The running total moves in steps of at most 1 KB however large the blocks
// are read, so the progress display chooses its own steps.
constexpr DWORD kProgressStep = 1024;
constexpr char kVersionNumberPath[] = "/vexabox/versionnumber.txt";
constexpr DWORD kLowestStatus = 100;
// The version-number file holds two short lines; a body that goes on and on
// is not one.
constexpr unsigned long long kMaxVersionFileBytes = 64 * 1024;

std::string FormatServerUrl(const std::string& address, const std::string& path) {
    return "http://" + address + path;
}

// The text between the first "<!--" and the next "-->", untrimmed.
bool FindVersionComment(const std::string& text, std::string& version) {
    version.clear();
    const size_t open = text.find("<!--");
    if (open == std::string::npos) return false;
    const size_t close = text.find("-->", open);
    if (close == std::string::npos) return false;
    if (close > open + 4) version = text.substr(open + 4, close - open - 4);
    return true;
}

// A WinINet handle known to the control while it lives, so Cancel() can
// close it; closed here unless Cancel() already did.
class CTrackedInternet {
public:
    explicit CTrackedInternet(CFetchControl& control) noexcept : m_control(control) {}
    ~CTrackedInternet() { Close(); }
    CTrackedInternet(const CTrackedInternet&) = delete;
    CTrackedInternet& operator=(const CTrackedInternet&) = delete;

    // Takes a freshly opened handle; false when there is none or the fetch
    // has been cancelled meanwhile (the handle is then closed at once).
    bool Take(HINTERNET handle) {
        Close();
        if (!handle) return false;
        m_handle.reset(handle);
        if (!m_control.Track(handle)) {
            m_handle.reset();
            return false;
        }
        return true;
    }
    void Close() noexcept {
        if (m_handle && !m_control.Untrack(m_handle.get())) m_handle.release();
        m_handle.reset();
    }
    HINTERNET get() const noexcept { return m_handle.get(); }

private:
    CFetchControl& m_control;
    UniqueInternet m_handle;
};

// Runs the blocking WinINet calls of one session on a helper thread, so the
// session can stop waiting the moment the fetch is cancelled. Closing a
// handle wakes a blocked call on Windows, but not under Wine, where the call
// goes on until the server answers. A call abandoned that way finishes on the
// helper, which owns everything the call touches and closes a handle the call
// opened too late to be of use. The helpers are threads of the process's
// thread pool: a download of many files does not start a thread for each.
class CBlockingCalls {
public:
    explicit CBlockingCalls(CFetchControl& control) : m_control(control) {
        try {
            auto shared = std::make_shared<Shared>();
            shared->done.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
            shared->buffer.reset(new char[kBodyBlock]);  // filled by reads: no need to clear it
            if (shared->done) m_shared = std::move(shared);
        } catch (...) {
            // No helper: every call reports failure.
        }
    }
    ~CBlockingCalls() {
        if (!m_shared) return;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        // A call still blocked after a cancel ends on its own and then closes
        // what it opened; one that ended just as the fetch was cancelled may
        // have left a handle here.
        m_shared->quit = true;
        if (!m_shared->busy && m_shared->handle) ::InternetCloseHandle(std::exchange(m_shared->handle, nullptr));
    }
    CBlockingCalls(const CBlockingCalls&) = delete;
    CBlockingCalls& operator=(const CBlockingCalls&) = delete;

    // The opened handle, or null when the open failed or was cancelled.
    HINTERNET OpenUrl(HINTERNET session, const std::string& url, DWORD flags) {
        HINTERNET opened = nullptr;
        if (Run([session, url, flags](Shared& shared) {
                shared.handle = ::InternetOpenUrlA(session, url.c_str(), nullptr, 0, flags, 0);
            }))
            opened = std::exchange(m_shared->handle, nullptr);
        return opened;
    }
    bool SendRequest(HINTERNET request) {
        return Run([request](Shared& shared) {
                   shared.ok = ::HttpSendRequestA(request, nullptr, 0, nullptr, 0) != FALSE;
               }) &&
               m_shared->ok;
    }
    // Reads up to `size` bytes (0 at the end of the body); `data` stays
    // valid until the next call. The read runs on the helper and returns
    // when the block is full or the body has ended, so a download costs one
    // hand-over per block. The buffer belongs to the helper's shared block:
    // a read abandoned by a cancel finishes into memory that is still there.
    bool Read(HINTERNET request, DWORD size, const char*& data, DWORD& read) {
        read = 0;
        data = nullptr;
        if (!m_shared) return false;
        size = std::min(size, kBodyBlock);
        if (!Run([request, size](Shared& shared) {
                shared.read = 0;
                shared.ok = ::InternetReadFile(request, shared.buffer.get(), size, &shared.read) != FALSE;
            }) ||
            !m_shared->ok)
            return false;
        read = std::min(m_shared->read, size);
        data = m_shared->buffer.get();
        return true;
    }

private:
    struct Shared {
        std::mutex lock;
        std::function<void(Shared&)> call;  // set while not busy, run by the helper
        bool busy = false;
        bool quit = false;  // the session has gone: nobody takes the results
        UniqueHandle done;  // auto-reset: set when a call has returned
        // Results of the last call.
        HINTERNET handle = nullptr;
        bool ok = false;
        DWORD read = 0;
        std::unique_ptr<char[]> buffer;  // kBodyBlock bytes, filled by reads
    };

    // The helper's side of one call. It owns a reference to the shared
    // block, which so outlives a session that has abandoned the call.
    static DWORD WINAPI Serve(void* param) noexcept {
        std::unique_ptr<std::shared_ptr<Shared>> owner(static_cast<std::shared_ptr<Shared>*>(param));
        Shared& shared = **owner;
        shared.call(shared);
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.call = nullptr;
        shared.busy = false;
        if (shared.quit) {
            // Abandoned: nobody will take what the call opened.
            if (shared.handle) ::InternetCloseHandle(std::exchange(shared.handle, nullptr));
            return 0;
        }
        ::SetEvent(shared.done.get());
        return 0;
    }

    // True when `call` ran to its end; false when the fetch was cancelled
    // first (or there is no helper).
    bool Run(std::function<void(Shared&)> call) {
        if (!m_shared || m_control.Cancelled()) return false;
        auto owner = std::make_unique<std::shared_ptr<Shared>>(m_shared);
        {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            // A call abandoned by a cancel may still be running.
            if (m_shared->busy) return false;
            m_shared->call = std::move(call);
            m_shared->busy = true;
        }
        // WT_EXECUTELONGFUNCTION: the call may block for long, so the pool
        // does not wait for it before it serves other work.
        if (!::QueueUserWorkItem(Serve, owner.get(), WT_EXECUTELONGFUNCTION)) {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            m_shared->call = nullptr;
            m_shared->busy = false;
            return false;
        }
        owner.release();  // Serve owns it now
        const HANDLE waits[] = {m_shared->done.get(), m_control.StopEvent()};
        const DWORD count = waits[1] ? 2 : 1;
        // Unbounded like the call itself: WinINet's own time-outs hold, and a
        // cancel ends the wait at once.
        return ::WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 && !m_control.Cancelled();
    }

    CFetchControl& m_control;
    std::shared_ptr<Shared> m_shared;
};

// One session and one opened URL. The URL handle is declared after its
// session so it is closed first; the helper goes last.
class CUrlSession {
public:
    explicit CUrlSession(CFetchControl& control)
        : m_control(control), m_calls(control), m_session(control), m_url(control) {}

    // False when the fetch was cancelled or the URL could not be opened
    // (server unreachable, bad address). `extraFlags` go with the usual ones.
    bool Open(const std::string& url, DWORD extraFlags = 0, const FetchLimits& limits = FetchLimits()) {
        if (m_control.Cancelled()) return false;
        // The agent is the program's own name, as the platform would give.
        static const std::string agent = WideToAnsi(GetModuleTitle());  // the same for the whole run
        if (!m_session.Take(::InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
            return false;
        // Options set on the session hold for every handle opened from it.
        SetLimit(INTERNET_OPTION_CONNECT_TIMEOUT, limits.connectTimeoutMs);
        SetLimit(INTERNET_OPTION_CONNECT_BACKOFF, limits.connectBackoffMs);
        SetLimit(INTERNET_OPTION_CONNECT_RETRIES, limits.connectRetries);
        SetLimit(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, limits.receiveTimeoutMs);
        SetLimit(INTERNET_OPTION_DATA_SEND_TIMEOUT, limits.sendTimeoutMs);
        return m_url.Take(m_calls.OpenUrl(m_session.get(), url, kOpenFlags | extraFlags)) && !m_control.Cancelled();
    }
    HINTERNET Url() const noexcept { return m_url.get(); }

    // False when there is no HTTP status to read: a server that hangs up
    // without a status line fails the open on Windows, while Wine takes it for
    // an answer without a status code; both count as a network failure.
    bool QueryStatus(DWORD& status) const {
        status = 0;
        DWORD size = sizeof(status);
        return ::HttpQueryInfoA(m_url.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                                nullptr) &&
               status >= kLowestStatus && !m_control.Cancelled();
    }
    bool SendRequest() { return m_calls.SendRequest(m_url.get()) && !m_control.Cancelled(); }
    bool Read(DWORD size, const char*& data, DWORD& read) {
        return m_calls.Read(m_url.get(), size, data, read) && !m_control.Cancelled();
    }

private:
    void SetLimit(DWORD option, DWORD value) {
        if (value == 0) return;
        ::InternetSetOptionA(m_session.get(), option, &value, sizeof(value));
    }

    CFetchControl& m_control;
    CBlockingCalls m_calls;
    CTrackedInternet m_session;
    CTrackedInternet m_url;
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

// Learns the HTTP status of a URL-to-file download: the system download
// saves an error page (a 404, say) as the file and reports success. Lives on
// the caller's stack for the length of the synchronous download.
class CStatusCallback final : public IBindStatusCallback, public IServiceProvider, public IHttpNegotiate {
public:
    CStatusCallback(CFetchControl* control, unsigned long maxBytes) noexcept
        : m_control(control), m_maxBytes(maxBytes) {}
    DWORD Status() const noexcept { return m_status; }
    bool TooLarge() const noexcept { return m_tooLarge; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IBindStatusCallback)))
            *object = static_cast<IBindStatusCallback*>(this);
        else if (IsEqualIID(riid, __uuidof(IServiceProvider)))
            *object = static_cast<IServiceProvider*>(this);
        else if (IsEqualIID(riid, __uuidof(IHttpNegotiate)))
            *object = static_cast<IHttpNegotiate*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&m_refs)); }

    // IServiceProvider: the download asks here for its HTTP negotiator.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** object) override {
        if (IsEqualGUID(service, __uuidof(IHttpNegotiate))) return QueryInterface(riid, object);
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }

    // IHttpNegotiate
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override {
        if (additionalHeaders) *additionalHeaders = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override {
        m_status = status;
        if (additionalHeaders) *additionalHeaders = nullptr;
        return S_OK;
    }

    // IBindStatusCallback: nothing else to add to the download itself.
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    // Returning E_ABORT ends the download: on a cancel, and past the size cap.
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG, ULONG, LPCWSTR) override {
        if (m_control && m_control->Cancelled()) return E_ABORT;
        if (progress > m_maxBytes) {
            m_tooLarge = true;
            return E_ABORT;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    LONG m_refs = 1;
    DWORD m_status = 0;  // 0: no HTTP answer seen (another scheme)
    CFetchControl* m_control;
    unsigned long m_maxBytes;
    bool m_tooLarge = false;
};

unsigned long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// --- the routines ----------------------------------------------------------------

bool DownloadXml(CFetchControl& control, const std::string& address, const std::string& path,
                 const std::wstring& localFile, const XmlValidator& validate) {
    if (address.empty() || path.empty() || localFile.empty() || !validate) return false;
    const std::string url = FormatServerUrl(address, path);
    const std::wstring staging = localFile + L".tmp";
    for (int attempt = 0; attempt < kXmlAttempts; ++attempt) {
        CUrlSession session(control);
        // An unreachable server will not be reached by the next attempt either.
        if (!session.Open(url)) return false;
        DWORD status = 0;
        if (!session.QueryStatus(status)) return false;
        if (status != HTTP_STATUS_OK) continue;

        std::string bytes;
        const BodyResult body = ReadBody(session, kBodyBlock, static_cast<long long>(kMaxXmlFileBytes),
                                         [&](const char* data, DWORD size) {
                                             bytes.append(data, size);
                                             return true;
                                         });
        if (body == BodyResult::Failed) return false;
        // A body cut short or over the cap counts as an invalid file: it is
        // never checked, even when the part that came happens to be XML.
        if (body == BodyResult::Whole && validate(bytes)) {
            // What is stored is exactly what was checked.
            if (!WriteWholeFile(staging, bytes) || !ReplaceWithFile(staging, localFile)) {
                ::DeleteFileW(staging.c_str());
                return false;
            }
            return true;
        }
        if (control.Cancelled()) return false;
        if (attempt == kXmlAttempts - 1) ShowMessage(nullptr, L"更新的XML有错,更新失败!");
    }
    return false;
}

bool DownloadXmlOnce(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                     const std::wstring& localFile, const XmlValidator& validate) {
    if (url.empty() || localFile.empty() || !validate) return false;
    const std::wstring staging = localFile + L".tmp";
    CUrlSession session(control);
    if (!session.Open(url, 0, limits)) return false;
    DWORD status = 0;
    if (!session.QueryStatus(status) || status != HTTP_STATUS_OK) return false;
    std::string bytes;
    const BodyResult body = ReadBody(session, kBodyBlock, static_cast<long long>(kMaxXmlFileBytes),
                                     [&](const char* data, DWORD size) {
                                         bytes.append(data, size);
                                         return true;
                                     });
    if (body != BodyResult::Whole) return false;
    if (!WriteWholeFile(staging, bytes)) {
        ::DeleteFileW(staging.c_str());
        return false;
    }
    // A refused file stays where it was staged; the local copy is untouched.
    if (!validate(bytes)) return false;
    if (!ReplaceWithFile(staging, localFile)) {
        ::DeleteFileW(staging.c_str());
        return false;
    }
    return true;
}

bool GetRemoteVersion(CFetchControl& control, const std::string& address, const std::string& path,
                      std::string& version) {
    version.clear();
    if (address.empty() || path.empty()) return false;
    return GetUrlVersion(control, FormatServerUrl(address, path), FetchLimits(), version);
}

bool GetUrlVersion(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                   std::string& version, SYSTEMTIME* date, bool* hasDate) {
    version.clear();
    if (hasDate) *hasDate = false;
    if (url.empty()) return false;
    CUrlSession session(control);
    if (!session.Open(url, 0, limits)) return false;
    DWORD status = 0;
    if (!session.QueryStatus(status) || status != HTTP_STATUS_OK) return false;
    if (date) {
        SYSTEMTIME sent{};
        DWORD size = sizeof(sent);
        const bool found = ::HttpQueryInfoA(session.Url(), HTTP_QUERY_DATE | HTTP_QUERY_FLAG_SYSTEMTIME, &sent,
                                            &size, nullptr) != FALSE;
        if (found) *date = sent;
        if (hasDate) *hasDate = found;
    }

    // Only the first bytes are examined; a read may bring fewer than asked,
    // so keep reading until they are all here or the body ends.
    char buffer[kVersionBytes + 1] = {};
    DWORD total = 0;
    while (total < kVersionBytes) {
        const char* data = nullptr;
        DWORD read = 0;
        if (!session.Read(kVersionBytes - total, data, read)) return false;
        if (read == 0) break;
        std::memcpy(buffer + total, data, read);
        total += read;
    }
    const std::string text(buffer);
    if (text.size() <= kMinVersionText) return false;
    return FindVersionComment(text, version) && !version.empty();
}

bool DownloadFile(CFetchControl& control, const std::string& url, const std::wstring& localFile, long& bytes,
                  long long maxBytes) {
    if (url.empty() || localFile.empty()) return false;
    CUrlSession session(control);
    // Update items are plain files: no cookie is sent or kept for them, which
    // spares every request a look through the cookie store.
    if (!session.Open(url, INTERNET_FLAG_NO_COOKIES)) return false;
    CFileWriter file;
    if (!file.Create(localFile)) return false;
    DWORD status = 0;
    if (!session.QueryStatus(status) || status != HTTP_STATUS_OK) return false;
    const BodyResult body = ReadBody(session, kBodyBlock, maxBytes, [&](const char* data, DWORD size) {
        if (!file.Write(data, size)) return false;
        for (DWORD done = 0; done < size;) {
            const DWORD step = std::min(size - done, kProgressStep);
            bytes += static_cast<long>(step);
            control.AddProgress(static_cast<long>(step));
            done += step;
        }
        return true;
    });
    // The file counts only when its last bytes reached the disk and it closed.
    return file.Close() && body == BodyResult::Whole;
}

bool DownloadUrlFile(const std::wstring& url, const std::wstring& localFile, int attempts, CFetchControl* control,
                     unsigned long maxBytes) {
    if (url.empty() || localFile.empty()) return false;
    const std::wstring staging = localFile + L".tmp";
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (control && control->Cancelled()) break;
        CStatusCallback status(control, maxBytes);
        const HRESULT hr = ::URLDownloadToFileW(nullptr, url.c_str(), staging.c_str(), 0, &status);
        const bool httpOk = status.Status() == 0 || (status.Status() >= 200 && status.Status() < 300);
        // An error page is not the file asked for; a file past the cap is
        // refused, also when the download ended before noticing it.
        if (SUCCEEDED(hr) && httpOk && !status.TooLarge() && FileSize(staging) <= maxBytes &&
            ReplaceWithFile(staging, localFile))
            return true;
        ::DeleteFileW(staging.c_str());
        if (status.TooLarge()) break;  // the next attempt would bring the same
    }
    return false;
}

bool GetVersionNumber(CFetchControl& control, const std::string& address, std::string& low, std::string& high) {
    low.clear();
    high.clear();
    if (address.empty()) return false;
    CUrlSession session(control);
    if (!session.Open(FormatServerUrl(address, kVersionNumberPath))) return false;
    // The request goes out once more with the header, so a proxy cache cannot
    // answer with an old range. The header may already be there: that is fine.
    static const char kNoCache[] = "Cache-Control: no-cache";
    ::HttpAddRequestHeadersA(session.Url(), kNoCache, static_cast<DWORD>(sizeof(kNoCache) - 1),
                             HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    if (!session.SendRequest()) return false;
    DWORD status = 0;
    if (!session.QueryStatus(status) || status != HTTP_STATUS_OK) return false;

    // Each block is searched on its own; a marker's value is the rest of the
    // block (the comparison looks at its first characters only).
    const BodyResult body = ReadBody(session, kVersionFileBlock, kMaxVersionFileBytes, [&](const char* data, DWORD size) {
        const std::string block(data, size);
        const size_t lowAt = block.find("VL:");
        if (lowAt != std::string::npos) low = block.substr(lowAt + 3);
        const size_t highAt = block.find("VH:");
        if (highAt != std::string::npos) high = block.substr(highAt + 3);
        return true;
    });
    // A range cut short could end in a truncated version: not trusted.
    return body == BodyResult::Whole;
}

}  // namespace vexa
