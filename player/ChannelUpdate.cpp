// The channel package update: the server's version file, the package
// download with its check, the choice between keeping and replacing the
// local package, and loading a package into the channel list with its
// pictures. Every download goes through the cancellable WinINet layer, so a
// Cancel() from the list's thread ends it at once.
#include "player/ChannelUpdate.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/MessageBox.h"
#include "framework/SignedDownload.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "player/ChannelRules.h"

#include <cstring>
#include <utility>
#include <vector>

#ifndef VEXA_CONTENT_HOST
#define VEXA_CONTENT_HOST "127.0.0.1:18080"
#endif

namespace vexa {

namespace {

// The version file holds one short line per version; a body that goes on is
// no version file.
constexpr size_t kMaxVersionFileBytes = 64u * 1024u;
// The staging name of a download: the target with this appended.
constexpr wchar_t kStagingSuffix[] = L".tmp";

// Pictures come from the web: other schemes (files, shares, FTP) are never
// asked for.
bool IsWebUrl(const std::string& url) {
    const auto startsWith = [&url](const char* prefix) {
        const size_t length = std::strlen(prefix);
        return url.size() >= length && _strnicmp(url.c_str(), prefix, length) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

// Downloads `url` to `target` + ".tmp" within `maxBytes`, then moves the
// whole file into place. A download that fails or is cancelled leaves
// `target` as it was and takes its staging file away.
bool DownloadInPlace(CFetchControl& control, const std::string& url, const std::wstring& target, size_t maxBytes) {
    const std::wstring staging = target + kStagingSuffix;
    long bytes = 0;
    if (!DownloadFile(control, url, staging, bytes, static_cast<long long>(maxBytes)) || control.Cancelled()) {
        ::DeleteFileW(staging.c_str());
        return false;
    }
    if (ReplaceWithFile(staging, target)) return true;
    ::DeleteFileW(staging.c_str());
    return false;
}

}  // namespace

const char* ChannelServerHost() { return VEXA_CONTENT_HOST; }

CChannelUpdate::CChannelUpdate(std::string host, std::wstring dataFolder, CChannelXml& list, std::mutex& listLock)
    : m_strHost(std::move(host)), m_strDataFolder(std::move(dataFolder)), m_list(list), m_listLock(listLock) {}

CChannelUpdate::~CChannelUpdate() = default;

void CChannelUpdate::SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

std::wstring CChannelUpdate::LocalPackagePath() const { return m_strDataFolder + kChannelPackageFile; }

std::string CChannelUpdate::Url(const char* path) const { return "http://" + m_strHost + path; }

int CChannelUpdate::CheckAndUpdate(const std::wstring& localPackage) {
    if (Cancelled()) return kNothingNew;
    // The local channel file, read within the package cap; a file that is
    // missing, too large, not an archive or without "channel.xml" gives none.
    std::string text;
    std::vector<unsigned char> package;
    const bool hasText =
        ReadFileBytes(localPackage, package, kMaxChannelPackageBytes) && ReadChannelFile(package, text);
    bool parsed = false;
    if (hasText) {
        std::lock_guard<std::mutex> hold(m_listLock);
        // The gate empties the document when the text does not parse.
        parsed = LoadXmlBytes(m_list.CheckDocument(), text);
    }
    if (!parsed) {
        // A damaged local package is replaced without asking the server
        // which version it has: any package is better than this one.
        ::DeleteFileW(localPackage.c_str());
        {
            std::lock_guard<std::mutex> hold(m_listLock);
            m_list.CheckDocument().Clear();
        }
        return DownloadPackage(localPackage) ? kDownloaded : kNothingNew;
    }

    int result = kNothingNew;
    const std::string localVersion = ChannelFileVersion(text);
    // A package without a version is taken anew; the comparison below still
    // uses the empty version, so a server that names one is asked again.
    if (localVersion.empty()) result = DownloadPackage(localPackage) ? kDownloaded : kNothingNew;

    std::string remoteVersion;
    if (!FetchRemoteVersion(remoteVersion)) return result;
    // A package put in place above counts as downloaded whatever follows:
    // it must be loaded, or the list would go on showing the old one.
    if (IsLocalChannelVersionCurrent(localVersion, remoteVersion)) return result == kDownloaded ? kDownloaded : kCurrent;
    return DownloadPackage(localPackage) || result == kDownloaded ? kDownloaded : kNothingNew;
}

bool CChannelUpdate::FetchRemoteVersion(std::string& version) {
    version.clear();
    std::string body;
    if (!FetchUrlBytes(m_control, Url(kChannelVersionPath), FetchLimits(), kMaxVersionFileBytes, body)) return false;
    // A file of empty lines names no version: the empty text, which every
    // local version reaches.
    LastNonEmptyLine(body, version);
    return true;
}

bool CChannelUpdate::DownloadPackage(const std::wstring& localPackage) {
    const std::wstring staging = localPackage + kStagingSuffix;
    long bytes = 0;
    if (!DownloadFile(m_control, Url(kChannelPackagePath), staging, bytes,
                      static_cast<long long>(kMaxChannelPackageBytes))) {
        // Nothing worth a look: an error answer, a cut-off body or a cancel.
        ::DeleteFileW(staging.c_str());
        return false;
    }
    // An invalid package stays as ".tmp", for a look at what the server sent.
    // The one reading of it is both checked against its signature (a signed
    // build takes only the publisher's packages) and checked as a package.
    std::vector<unsigned char> package;
    if (!ReadFileBytes(staging, package, kMaxChannelPackageBytes) ||
        !IsServedFileSigned(m_control, Url(kChannelPackagePath), std::string(package.begin(), package.end())))
        return false;
    {
        std::lock_guard<std::mutex> hold(m_listLock);
        if (!IsChannelPackageValid(package, m_list.CheckDocument())) return false;
    }
    // A package that arrived whole just as the update was cancelled is not
    // put in place either: after a cancel the local package stays as it is.
    if (Cancelled()) return false;
    return ReplaceWithFile(staging, localPackage);
}

bool CChannelUpdate::LoadPackage(const std::wstring& localPackage) {
    // A package that cannot be read or has no channel file gives no text,
    // which the parser refuses with its own message.
    std::string text;
    std::vector<unsigned char> package;
    const bool hasText =
        ReadFileBytes(localPackage, package, kMaxChannelPackageBytes) && ReadChannelFile(package, text);

    std::vector<std::string> pictures;
    std::string error;
    bool parsed = false;
    {
        std::lock_guard<std::mutex> hold(m_listLock);
        parsed = m_list.Parse(hasText ? text.c_str() : nullptr);
        if (parsed) {
            for (size_t i = 0; i < m_list.Count(); ++i) {
                const ChannelItem* item = m_list.ItemAt(i);
                if (item && item->imageurl) pictures.emplace_back(item->imageurl.get());
            }
        } else {
            m_list.ListDocument().Clear();
            error = m_list.LastError();
        }
    }
    if (!parsed) {
        // The sink runs without the lock: it may wait for the list's thread,
        // which takes the lock to rebuild its rows.
        if (m_errorSink)
            m_errorSink(error);
        else
            ShowMessage(nullptr, AnsiToWide(error).c_str());
        return false;
    }

    // A failed picture is skipped: the row shows none.
    for (const std::string& url : pictures) {
        if (Cancelled()) break;
        FetchPicture(url);
    }
    return true;
}

std::wstring CChannelUpdate::PictureFile(const std::string& url) const {
    if (url.empty() || !IsWebUrl(url)) return std::wstring();
    // The name comes from the server: one that could leave the data folder,
    // name a device or hit the list's own files is not written. It stays
    // UTF-8 up to here, as the rows name the cached file the same way.
    const std::string name = PictureFileName(url);
    return IsSafePictureFileName(name) ? m_strDataFolder + Utf8ToWide(name) : std::wstring();
}

bool CChannelUpdate::FetchPicture(const std::string& url) {
    const std::wstring file = PictureFile(url);
    return !file.empty() && !Cancelled() && DownloadInPlace(m_control, EncodeUrlBytes(url), file, kMaxUrlFileBytes);
}

void CChannelUpdate::Cancel() noexcept { m_control.Cancel(); }

bool CChannelUpdate::Cancelled() const noexcept { return m_control.Cancelled(); }

}  // namespace vexa
