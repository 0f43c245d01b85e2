// The extraction worker: payload resource → packed file → unpacked payload
// → one temporary file per record → copies in the target folder.
#include "setup/Extraction.h"

#include "framework/Handles.h"
#include "framework/Text.h"
#include "setup/Inflate.h"
#include "setup/InstallerText.h"
#include "setup/Payload.h"
#include "setup/resource.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <memory>

namespace vexa {
namespace {

// Each call of Cancelled blocks up to this long when no cancel is pending, so every check also
// slows the worker by that much.
constexpr DWORD kCheckWait = 100;  // each cancellation check waits this long
constexpr wchar_t kOldControlName[] = L"VEXAZepPlayer.ocx";
constexpr wchar_t kFilterName[] = L"vexafilter.dll";
constexpr wchar_t kCopyFailureCaption[] = L"错误提示";

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using UniqueStdFile = std::unique_ptr<std::FILE, FileCloser>;

// Eight uppercase hex digits, zero-padded: 0x1A2B gives "00001A2B".
std::wstring Hex8(DWORD value) {
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%08X", static_cast<unsigned>(value));
    return text;
}

// The 64-bit count is split into the two 32-bit halves FILETIME keeps, the low half first.
FILETIME ToFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Removes the file from both the system folder and the Windows folder; a folder whose name cannot
// be got, or a file that is not there, is passed over.
void DeleteOldControl() {
    wchar_t folder[MAX_PATH] = {};
    if (::GetSystemDirectoryW(folder, MAX_PATH))
        ::DeleteFileW((std::wstring(folder) + L"\\" + kOldControlName).c_str());
    if (::GetWindowsDirectoryW(folder, MAX_PATH))
        ::DeleteFileW((std::wstring(folder) + L"\\" + kOldControlName).c_str());
}

// Runs one extraction for the job's dialog: Run drives Unpack, ExtractRecords and CopyRecords in
// that order, and each of Run's returns follows CleanUp, which tells the dialog.
class CExtractor {
public:
    explicit CExtractor(ExtractionJob& job)
        : m_job(job), m_tag(Hex8(::GetCurrentProcessId())) {}
    void Run();

private:
    // Waits up to 100 ms for the cancel event; true when it is signalled.
    bool Cancelled() const { return ::WaitForSingleObject(m_job.cancelEvent, kCheckWait) == WAIT_OBJECT_0; }

    // A control the dialog lacks gives 0 and the message is simply not delivered, so the worker
    // goes on without it.
    LRESULT SendToItem(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
        HWND item = ::GetDlgItem(m_job.dialog, id);
        return item ? ::SendMessageW(item, msg, wParam, lParam) : 0;
    }
    void SetPosition(size_t pos) const { SendToItem(IDC_PROGRESS, PBM_SETPOS, pos, 0); }
    void SetPercentText(const std::wstring& text) const {
        SendToItem(IDC_PERCENT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void SetPercent(size_t pos) const {
        SetPosition(pos);
        SetPercentText(std::to_wstring(pos) + L"%");
    }
    void SetStatus(const std::wstring& text) const {
        SendToItem(IDC_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void ShowError(const std::string& englishText) const {
        ::MessageBoxW(m_job.dialog, TranslatedText(englishText).c_str(), kInstallerCaption, MB_OK | MB_ICONERROR);
    }

    // Where record `i` is unpacked. The process id keeps two installers
    // running at once from sharing (and truncating) each other's files.
    std::wstring TempFilePath(size_t i) const {
        // tempFolder must end in a separator, as GetTempPathW's result does, since the parts are
        // joined without one: folder + tag + "-" + file name.
        return m_job.tempFolder + m_tag + L"-" + AnsiToWide(m_payload.records[i].fileName);
    }

    bool Unpack();          // false: clean up
    bool LoadPacked(const unsigned char*& data, size_t& size) const;
    bool WritePacked(const unsigned char* data, size_t size) const;
    bool ReadUnpacked();
    bool ExtractRecords();  // false: roll back
    bool WriteRecord(size_t i);
    bool CopyRecords();     // false: roll back
    void Finish();
    void DeleteTempFiles();
    void RollBack();
    void CleanUp();

    ExtractionJob& m_job;
    // Eight hex digits of the process id, part of every temporary name.
    const std::wstring m_tag;
    std::wstring m_packedFile;
    std::wstring m_unpackedFile;
    std::vector<unsigned char> m_bytes;
    Payload m_payload;
    // Index of the record being written or copied; ExtractRecords and CopyRecords each restart it
    // from 0.
    size_t m_current = 0;
    size_t m_extracted = 0;  // records whose temporary file was created
    // The handle of the record being written, held here so RollBack and DeleteTempFiles can close
    // it before deleting its file.
    UniqueFile m_file;
};

void CExtractor::Run() {
    DeleteOldControl();
    // Unpack creates no record files, so its failure needs only CleanUp, not RollBack.
    if (!Unpack()) {
        CleanUp();
        return;
    }
    // From here on temporary files exist: every way out removes them.
    if (!ExtractRecords() || Cancelled()) {
        RollBack();
        CleanUp();
        return;
    }
    // The progress bar and status restart for the copy phase.
    SetPercent(0);
    SetStatus(L"");
    if (!CopyRecords()) {
        RollBack();
        CleanUp();
        return;
    }
    Finish();
    CleanUp();
}

bool CExtractor::Unpack() {
    SendToItem(IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(1, 100));
    SetPosition(0);
    SetPercentText(L"");
    SetStatus(TranslatedText("Preparing data file..."));
    if (Cancelled() || Cancelled()) return false;

    SetPercent(25);
    // Without a temporary folder every name below would be relative, and the
    // files would land in whatever folder happens to be current.
    if (m_job.tempFolder.empty()) {
        ShowError("Fail to create temporary data file, extracting process aborted!");
        return false;
    }
    // Both scratch names come from one tick plus the process tag, the second hexadecimal name
    // derived from the first; leftovers under those names are deleted first.
    const DWORD tick = ::GetTickCount();
    m_packedFile = m_job.tempFolder + Hex8(tick) + L"-" + m_tag;
    m_unpackedFile = m_job.tempFolder + Hex8((tick * 12345u) / 8725u) + L"-" + m_tag;
    ::DeleteFileW(m_packedFile.c_str());
    ::DeleteFileW(m_unpackedFile.c_str());
    if (Cancelled()) return false;

    SetPercent(50);
    SetStatus(TranslatedText("Extracting file information..."));
    const unsigned char* packed = nullptr;
    size_t packedSize = 0;
    if (!LoadPacked(packed, packedSize)) {
        ShowError("Fail to extract the data, extracting process aborted!");
        return false;
    }
    if (!WritePacked(packed, packedSize)) {
        ShowError("Fail to create temporary data file, extracting process aborted!");
        return false;
    }
    if (Cancelled()) return false;

    SetPercent(75);
    SetStatus(TranslatedText("Decompress merge data file..."));
    int status = -1;
    {
        UniqueStdFile source(_wfopen(m_packedFile.c_str(), L"rb"));
        UniqueStdFile destination(_wfopen(m_unpackedFile.c_str(), L"wb"));
        // inflateFile's 0 means success; a file that did not open counts as a failure without
        // running it.
        status = source && destination ? inflateFile(source.get(), destination.get()) : -1;
        // Closing flushes what the stream still buffers: a failure there is
        // a short write.
        if (destination && std::fclose(destination.release()) != 0 && status == 0) status = -1;
    }
    if (status != 0) {
        ShowError("Fail to decompress the data, extracting process aborted!");
        return false;
    }
    ::DeleteFileW(m_packedFile.c_str());
    m_packedFile.clear();
    SetPercent(100);
    SetStatus(L"");
    if (Cancelled()) return false;

    SetPercent(0);
    SetStatus(TranslatedText("Initialize file information..."));
    // ReadUnpacked deletes the unpacked file after reading it, so from here on the payload lives
    // only in m_bytes.
    if (!ReadUnpacked()) return false;
    // Everything is checked before anything is written: sizes within the
    // data, terminated names, bare file names only.
    std::string error;
    if (!ParsePayload(m_bytes, m_payload, error)) {
        ShowError(error);
        return false;
    }
    SetStatus(TranslatedText("Extracting file information..."));
    return true;
}

bool CExtractor::LoadPacked(const unsigned char*& data, size_t& size) const {
    // A payload handed in with the job takes precedence over the SETUP resource, which is looked
    // up in resourceModule or else the running executable.
    if (!m_job.packedPayload.empty()) {
        data = m_job.packedPayload.data();
        size = m_job.packedPayload.size();
        return true;
    }
    HMODULE module = m_job.resourceModule ? m_job.resourceModule : ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_SETUP_PAYLOAD), L"SETUP");
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    data = loaded ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
    size = data ? ::SizeofResource(module, resource) : 0;
    // A missing resource, or one of size zero, counts as a failure.
    return data && size;
}

bool CExtractor::WritePacked(const unsigned char* data, size_t size) const {
    UniqueFile file(::CreateFileW(m_packedFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // A short write, with fewer bytes written than asked, fails like a failed call.
    const bool wrote = ::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    // The close can report a write the system had deferred.
    const bool closed = ::CloseHandle(file.release()) != FALSE;
    return wrote && closed;
}

bool CExtractor::ReadUnpacked() {
    UniqueFile file(::CreateFileW(m_unpackedFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ShowError("Fail to read temporary data file, updating extracting aborted!");
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart == 0) {
        ShowError(kPayloadNoData);
        return false;
    }
    // A payload is two small programs; anything near the address space is
    // not one of ours.
    if (size.QuadPart > 0x40000000) {
        ShowError(kPayloadInvalidSize);
        return false;
    }
    // Below 1 GiB the size fits a DWORD, so the cast in the ReadFile call loses nothing.
    m_bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.get(), m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &read, nullptr) ||
        read != m_bytes.size()) {
        ShowError("Fail to read temporary data file, updating extracting aborted!");
        return false;
    }
    // The handle is closed first because DeleteFileW cannot remove a file still open without
    // delete sharing.
    file.reset();
    ::DeleteFileW(m_unpackedFile.c_str());
    m_unpackedFile.clear();
    return true;
}

bool CExtractor::ExtractRecords() {
    const size_t count = m_payload.records.size();
    for (m_current = 0; m_current < count; ++m_current) {
        if (!WriteRecord(m_current)) return false;
        // Progress counts finished records: with 3 records it shows 33, 66 and 100.
        const size_t pos = (m_current + 1) * 100 / count;
        SetPercent(pos);
        if (Cancelled()) return false;
    }
    return true;
}

bool CExtractor::WriteRecord(size_t i) {
    const PayloadRecord& record = m_payload.records[i];
    m_file.reset(::CreateFileW(TempFilePath(i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file) {
        ShowError("Fail to create data file, extracting process aborted!");
        return false;
    }
    // Counted as soon as the file exists, so a failed write below still leaves this file in the
    // set that RollBack deletes.
    m_extracted = i + 1;
    // A record flagged with an invalid size stops the extraction only here, after its empty file
    // was made.
    if (record.invalidSize) {
        ShowError(kPayloadInvalidSize);
        return false;
    }
    DWORD written = 0;
    if (!::WriteFile(m_file.get(), m_bytes.data() + record.dataOffset, static_cast<DWORD>(record.dataSize),
                     &written, nullptr) ||
        written != record.dataSize) {
        ShowError("Writing data error, extracting process aborted!");
        return false;
    }
    const FILETIME created = ToFileTime(record.creationTime);
    const FILETIME accessed = ToFileTime(record.lastAccessTime);
    const FILETIME lastWritten = ToFileTime(record.lastWriteTime);
    // The times are written into the file system like the contents, and the
    // close can report a write the system had deferred: both count as writes.
    const bool timesSet = ::SetFileTime(m_file.get(), &created, &accessed, &lastWritten) != FALSE;
    const bool closed = ::CloseHandle(m_file.release()) != FALSE;
    if (!timesSet || !closed) {
        ShowError("Writing data error, extracting process aborted!");
        return false;
    }
    return true;
}

bool CExtractor::CopyRecords() {
    const size_t count = m_payload.records.size();
    for (m_current = 0; m_current < count; ++m_current) {
        const size_t pos = (m_current + 1) * 100 / count;
        SetPercent(pos);
        const std::wstring name = AnsiToWide(m_payload.records[m_current].fileName);
        SetStatus(TranslatedText("Copying ...") + L"\\" + name);
        const std::wstring source = TempFilePath(m_current);
        // targetFolder must end in a separator, as the name is appended directly.
        const std::wstring target = m_job.targetFolder + name;
        // CopyFileW's FALSE lets an existing file in the target folder be overwritten; the loop
        // tries again after each Retry.
        while (!::CopyFileW(source.c_str(), target.c_str(), FALSE)) {
            const std::wstring question = L"创建" + name +
                L"失败，请尝式以下操作后再点重试\n\n\t1.关闭Internet Explorer浏览器。\n\n\t2.关闭VEXAPlayer客户端。";
            const int answer = ::MessageBoxW(m_job.dialog, question.c_str(), kCopyFailureCaption,
                                             MB_ABORTRETRYIGNORE | MB_ICONERROR);
            if (answer == IDRETRY) continue;
            if (answer == IDABORT) {
                // The process ends at once; its temporary files go first.
                DeleteTempFiles();
                ::ExitProcess(0);
            }
            break;  // Ignore (or no box at all): give up this file
        }
        ::DeleteFileW(source.c_str());
        if (Cancelled()) return false;
    }
    return true;
}

void CExtractor::Finish() {
    // Cancelling during these last checks returns before job.finished is set.
    if (Cancelled()) return;
    SetPercent(50);
    if (Cancelled()) return;
    SetPercent(100);
    SetStatus(TranslatedText("Update completed."));
    SetStatus(TranslatedText("All files successfully ready."));
    // Only a payload that names a file to register sets the control and filter paths, both inside
    // the target folder.
    if (!m_payload.registerName.empty()) {
        m_job.controlPath = m_job.targetFolder + AnsiToWide(m_payload.registerName);
        m_job.filterPath = m_job.targetFolder + kFilterName;
    }
    m_job.finished = true;
}

void CExtractor::DeleteTempFiles() {
    // Closing the open record first lets its file be deleted with the rest.
    m_file.reset();
    // Counts down from the last record made, m_extracted - 1, to 0.
    for (size_t i = m_extracted; i-- > 0;)
        ::DeleteFileW(TempFilePath(i).c_str());
}

void CExtractor::RollBack() {
    SetStatus(TranslatedText("Rollback the updated file..."));
    m_file.reset();
    // Every record unpacked so far, not only those up to the current one: a
    // cancel while copying must not leave the later records behind.
    const size_t count = m_payload.records.size();
    for (size_t i = m_extracted; i-- > 0;) {
        // The bar falls as files go: with 4 records made it shows 75, 50, 25 and 0.
        SetPosition(i * 100 / count);
        ::DeleteFileW(TempFilePath(i).c_str());
    }
    // Zeroed so a later DeleteTempFiles or RollBack finds nothing left to delete.
    m_extracted = 0;
}

void CExtractor::CleanUp() {
    m_file.reset();
    // Swapping with an empty vector frees the payload's memory, which clear alone would keep.
    std::vector<unsigned char>().swap(m_bytes);
    m_payload = Payload();
    if (!m_packedFile.empty()) ::DeleteFileW(m_packedFile.c_str());
    if (!m_unpackedFile.empty()) ::DeleteFileW(m_unpackedFile.c_str());
    // Every return of Run passes here, and the posted click on IDC_SETUP_OK tells the dialog the
    // worker is done without waiting on the dialog thread.
    SetPosition(0);
    SetPercentText(L"");
    ::PostMessageW(m_job.dialog, WM_COMMAND, MAKEWPARAM(IDC_SETUP_OK, BN_CLICKED), 0);
}

}  // namespace

// Thread-style entry point: the outcome comes back only through the job, and the return value is
// always 0.
DWORD RunExtraction(ExtractionJob& job) {
    CExtractor(job).Run();
    return 0;
}

std::wstring DefaultTempFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    // GetTempPathW returns the needed size when the buffer is too small, so n above MAX_PATH, or 0
    // on failure, gives an empty folder, which Unpack refuses.
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
    return n && n <= MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

}  // namespace vexa
