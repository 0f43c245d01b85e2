// The feed reader's requests, on the service's fetch layer with the feed
// reader's own limits.
#include "feeds/FeedFetch.h"

#include "framework/FileOps.h"
#include "framework/SignedDownload.h"
#include "framework/XmlGate.h"
#include "service/ServiceRules.h"

#include <tinyxml.h>

namespace vexa {

namespace {

// Whether the bytes make a document TinyXML reads back with a root element.
bool IsWellFormedXml(const std::string& bytes) {
    TiXmlDocument document;
    return LoadXmlBytes(document, bytes) && document.RootElement() != nullptr;
}

std::string ReadWholeFile(const std::wstring& path) {
    return ReadFileHead(path, kMaxXmlFileBytes + 1);
}

}  // namespace

FetchLimits FeedFetchLimits() {
    FetchLimits limits;
    limits.connectTimeoutMs = 3000;
    limits.connectBackoffMs = 1000;
    limits.connectRetries = 2;
    limits.receiveTimeoutMs = 10000;
    limits.sendTimeoutMs = 5000;
    return limits;
}

bool GetOpmlVersion(CFetchControl& control, const std::string& url, std::string& version,
                    const ServerDateSink& onDate) {
    SYSTEMTIME date{};
    bool hasDate = false;
    const bool found = GetUrlVersion(control, EncodeUrlBytes(url), FeedFetchLimits(), version, &date, &hasDate);
    if (hasDate && onDate) onDate(date);
    return found;
}

bool DownloadFeedXml(CFetchControl& control, const std::string& url, const std::wstring& localFile) {
    if (url.empty() || localFile.empty()) return false;
    return DownloadXmlOnce(control, EncodeUrlBytes(url), FeedFetchLimits(), localFile, IsWellFormedXml);
}

OpmlFetch FetchOpml(CFetchControl& control, const std::string& url, const std::wstring& localFile,
                    std::string& localVersion, const ServerDateSink& onDate) {
    localVersion.clear();
    std::string remoteVersion;
    const bool remoteKnown = GetOpmlVersion(control, url, remoteVersion, onDate);
    if (control.Cancelled()) return OpmlFetch::Failed;

    const std::string local = ReadWholeFile(localFile);
    if (!local.empty() && IsWellFormedXml(local)) {
        GetFileCommentVersion(local, localVersion);
        if (!localVersion.empty()) {
            if (!remoteKnown) return OpmlFetch::Failed;
            // Plain text order, as the server's versions have always been
            // compared: "9" counts as newer than "10".
            if (localVersion.compare(remoteVersion) >= 0) return OpmlFetch::Current;
        }
    } else {
        // Missing or broken: it is fetched again and must not linger.
        ::DeleteFileW(localFile.c_str());
    }
    // The subscription list is the publisher's: a signed build takes only a
    // list whose signature verifies (feeds themselves are other people's).
    if (url.empty() || localFile.empty()) return OpmlFetch::Failed;
    const std::string encoded = EncodeUrlBytes(url);
    const XmlValidator signedList = [&control, &encoded](const std::string& bytes) {
        return IsServedFileSigned(control, encoded, bytes) && IsWellFormedXml(bytes);
    };
    return DownloadXmlOnce(control, encoded, FeedFetchLimits(), localFile, signedList) ? OpmlFetch::Downloaded
                                                                                       : OpmlFetch::Failed;
}

}  // namespace vexa
