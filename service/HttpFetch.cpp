// The fetch routines of the service, on the cancellable WinINet layer of the
// framework.
#include "HttpFetch.h"

#include "framework/FileOps.h"
#include "framework/MessageBox.h"
#include "framework/XmlGate.h"

#include <cstring>

namespace vexa {

namespace {

constexpr int kXmlAttempts = 5;
constexpr DWORD kVersionBytes = 300;
constexpr size_t kMinVersionText = 10;  // a shorter answer cannot hold a version comment
// The version-number file is searched block by block, in 1 KB blocks.
constexpr DWORD kVersionFileBlock = 1024;
constexpr char kVersionNumberPath[] = "/vexabox/versionnumber.txt";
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
        const BodyResult body = ReadBody(session, kFetchBodyBlock, static_cast<long long>(kMaxXmlFileBytes),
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
    const BodyResult body = ReadBody(session, kFetchBodyBlock, static_cast<long long>(kMaxXmlFileBytes),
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
