// The cancellable WinINet layer. Each HTTP access opens its own session and
// closes every handle before it returns; a cancel from another thread closes
// the handles under the routine's feet, which then fails.
#include "framework/InternetFetch.h"

#include "framework/FileOps.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"

#include <urlmon.h>

#include <algorithm>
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
// The running total moves in steps of at most 1 KB however large the blocks
// are read, so the progress display chooses its own steps.
constexpr DWORD kProgressStep = 1024;
constexpr DWORD kLowestStatus = 100;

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
            shared->buffer.reset(new char[kFetchBodyBlock]);  // filled by reads: no need to clear it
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
    // With `whatIsThere`, the read takes only what has arrived (waiting for
    // the first byte when nothing has), as a live stream must: a full
    // block's worth may be seconds of it.
    bool Read(HINTERNET request, DWORD size, bool whatIsThere, DWORD waitMs, const char*& data, DWORD& read) {
        read = 0;
        data = nullptr;
        if (!m_shared) return false;
        size = std::min(size, kFetchBodyBlock);
        if (!Run([request, size, whatIsThere](Shared& shared) {
                shared.read = 0;
                DWORD want = size;
                if (whatIsThere) {
                    DWORD available = 0;
                    shared.ok = ::InternetQueryDataAvailable(request, &available, 0, 0) != FALSE;
                    if (!shared.ok || available == 0) return;  // failed, or the end of the body
                    want = std::min(available, size);
                }
                shared.ok = ::InternetReadFile(request, shared.buffer.get(), want, &shared.read) != FALSE;
            }, waitMs) ||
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
        std::unique_ptr<char[]> buffer;  // kFetchBodyBlock bytes, filled by reads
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
    // first, `waitMs` passed (the call is abandoned: nothing more runs on
    // this session), or there is no helper.
    bool Run(std::function<void(Shared&)> call, DWORD waitMs = INFINITE) {
        if (!m_shared || m_control.Cancelled()) return false;
        auto owner = std::make_unique<std::shared_ptr<Shared>>(m_shared);
        {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            // A call abandoned by a cancel may still be running; a session
            // that gave up on one takes no more.
            if (m_shared->busy || m_shared->quit) return false;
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
        // Unbounded like the call itself unless told: WinINet's own time-outs
        // hold, and a cancel ends the wait at once.
        if (::WaitForMultipleObjects(count, waits, FALSE, waitMs) == WAIT_OBJECT_0) return !m_control.Cancelled();
        if (waitMs != INFINITE) {
            // Given up on: the call finishes on the helper, which then closes
            // what it opened and signals nobody; this session takes no more
            // calls, so none could read the results it leaves behind.
            // (Even when it has just ended: its results came too late.)
            std::lock_guard<std::mutex> hold(m_shared->lock);
            m_shared->quit = true;
        }
        return false;
    }

    CFetchControl& m_control;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace

// --- CUrlSession -------------------------------------------------------------------

struct CUrlSession::Parts {
    explicit Parts(CFetchControl& control) : calls(control), session(control), url(control) {}
    CBlockingCalls calls;
    CTrackedInternet session;
    CTrackedInternet url;
};

CUrlSession::CUrlSession(CFetchControl& control) : m_control(control), m_parts(std::make_unique<Parts>(control)) {}

CUrlSession::~CUrlSession() {
    // The URL handle before its session; the helper goes last.
    m_parts->url.Close();
    m_parts->session.Close();
}

bool CUrlSession::Open(const std::string& url, DWORD extraFlags, const FetchLimits& limits) {
    if (m_control.Cancelled()) return false;
    // The agent is the program's own name, as the platform would give.
    static const std::string agent = WideToAnsi(GetModuleTitle());  // the same for the whole run
    if (!m_parts->session.Take(::InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
        return false;
    // Options set on the session hold for every handle opened from it.
    const auto setLimit = [this](DWORD option, DWORD value) {
        if (value != 0) ::InternetSetOptionA(m_parts->session.get(), option, &value, sizeof(value));
    };
    setLimit(INTERNET_OPTION_CONNECT_TIMEOUT, limits.connectTimeoutMs);
    setLimit(INTERNET_OPTION_CONNECT_BACKOFF, limits.connectBackoffMs);
    setLimit(INTERNET_OPTION_CONNECT_RETRIES, limits.connectRetries);
    setLimit(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, limits.receiveTimeoutMs);
    setLimit(INTERNET_OPTION_DATA_SEND_TIMEOUT, limits.sendTimeoutMs);
    setLimit(INTERNET_OPTION_RECEIVE_TIMEOUT, limits.httpReceiveTimeoutMs);
    setLimit(INTERNET_OPTION_SEND_TIMEOUT, limits.httpSendTimeoutMs);
    return m_parts->url.Take(m_parts->calls.OpenUrl(m_parts->session.get(), url, kOpenFlags | extraFlags)) &&
           !m_control.Cancelled();
}

HINTERNET CUrlSession::Url() const noexcept { return m_parts->url.get(); }

bool CUrlSession::QueryStatus(DWORD& status) const {
    status = 0;
    DWORD size = sizeof(status);
    return ::HttpQueryInfoA(m_parts->url.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                            nullptr) &&
           status >= kLowestStatus && !m_control.Cancelled();
}

bool CUrlSession::SendRequest() { return m_parts->calls.SendRequest(m_parts->url.get()) && !m_control.Cancelled(); }

bool CUrlSession::Read(DWORD size, const char*& data, DWORD& read) {
    return m_parts->calls.Read(m_parts->url.get(), size, false, INFINITE, data, read) && !m_control.Cancelled();
}

bool CUrlSession::ReadArrived(DWORD size, const char*& data, DWORD& read, DWORD waitMs) {
    return m_parts->calls.Read(m_parts->url.get(), size, true, waitMs, data, read) && !m_control.Cancelled();
}

namespace {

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

std::string EncodeUrlBytes(const std::string& url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

bool FetchUrlBytes(CFetchControl& control, const std::string& url, const FetchLimits& limits, size_t maxBytes,
                   std::string& bytes, DWORD* status) {
    bytes.clear();
    if (status) *status = 0;
    if (url.empty()) return false;
    CUrlSession session(control);
    if (!session.Open(url, 0, limits)) return false;
    DWORD code = 0;
    if (!session.QueryStatus(code)) return false;
    if (status) *status = code;
    if (code != HTTP_STATUS_OK) return false;
    const BodyResult body = ReadBody(session, kFetchBodyBlock, static_cast<long long>(maxBytes),
                                     [&](const char* data, DWORD size) {
                                         bytes.append(data, size);
                                         return true;
                                     });
    if (body == BodyResult::Whole) return true;
    bytes.clear();
    return false;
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
    const BodyResult body = ReadBody(session, kFetchBodyBlock, maxBytes, [&](const char* data, DWORD size) {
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

}  // namespace vexa
