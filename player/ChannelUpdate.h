// Keeping the local channel package up to date: the server's version file,
// the package download with its check, the decision between the two, and
// loading a package into the channel list with its pictures. Runs on the
// list's update thread; Cancel() from any thread stops every download.
#pragma once

#include "framework/InternetFetch.h"
#include "player/ChannelXml.h"

#include <functional>
#include <mutex>
#include <string>

namespace vexa {

// The content server the player's lists and pages come from ("host:port").
const char* ChannelServerHost();

// The server's files.
inline constexpr char kChannelVersionPath[] = "/vexachannels/channelvn.txt";
inline constexpr char kChannelPackagePath[] = "/vexachannels/channel.zip";
// The local package in the data folder, and the data folder in the
// program's folder.
inline constexpr wchar_t kChannelPackageFile[] = L"channel.data";
inline constexpr wchar_t kChannelDataFolder[] = L"data\\";

class CChannelUpdate {
public:
    // Results of CheckAndUpdate.
    enum Result : int {
        kNothingNew = 0,  // the check or the download failed
        kCurrent = 1,     // the local package is as new as the server's
        kDownloaded = 2,  // a new package was downloaded and put in place
    };
    // Receives the parser's error text when a loaded package does not parse.
    using ErrorSink = std::function<void(const std::string& error)>;

    // `host` is "host[:port]"; `dataFolder` ends in a backslash. `list` is
    // the channel list LoadPackage fills, under `listLock`.
    CChannelUpdate(std::string host, std::wstring dataFolder, CChannelXml& list, std::mutex& listLock);
    ~CChannelUpdate();
    CChannelUpdate(const CChannelUpdate&) = delete;
    CChannelUpdate& operator=(const CChannelUpdate&) = delete;

    // Where a failed load's error text goes (a message box without owner
    // when none is set).
    void SetErrorSink(ErrorSink sink);

    // The local package's path: data folder + "channel.data".
    std::wstring LocalPackagePath() const;

    // Check-and-update of the package at `localPackage`:
    //  1. its "channel.xml" is read and parsed with the list's check document;
    //  2. none, or not XML: the local file is deleted and the package
    //     downloaded (2 or 0), nothing else;
    //  3. an empty local version: the package is downloaded (2 or 0) and the
    //     check goes on;
    //  4. the server's version; when that fails, the result so far;
    //  5. local >= remote (byte-wise): 1; otherwise download: 2 or 0.
    int CheckAndUpdate(const std::wstring& localPackage);
    // The last non-empty line of the server's version file (status 200
    // only, body bounded).
    bool FetchRemoteVersion(std::string& version);
    // Downloads the package to localPackage + ".tmp"; when that file is a
    // valid package it replaces localPackage and the ".tmp" goes; an invalid
    // one fails and stays as ".tmp".
    bool DownloadPackage(const std::wstring& localPackage);
    // Reads the package's "channel.xml" and parses it into the list (under
    // the lock). On failure the list document is cleared and the error goes
    // to the sink. On success every channel picture with a safe file name is
    // downloaded into the data folder, overwriting; failures are skipped.
    bool LoadPackage(const std::wstring& localPackage);

    // The cache file of a channel picture (its URL as the channel file holds
    // it, UTF-8) in the data folder; empty for a URL that is not http(s) or
    // whose file name is not safe to write there.
    std::wstring PictureFile(const std::string& url) const;
    // Downloads one picture into its cache file, overwriting it once the
    // whole picture is there (staged, capped). False on any failure, for a
    // URL without a cache file, and after a cancel.
    bool FetchPicture(const std::string& url);

    // Stops every download now and later (any thread).
    void Cancel() noexcept;
    bool Cancelled() const noexcept;

private:
    std::string Url(const char* path) const;

    std::string m_strHost;
    std::wstring m_strDataFolder;
    CChannelXml& m_list;
    std::mutex& m_listLock;
    CFetchControl m_control;
    ErrorSink m_errorSink;
};

}  // namespace vexa
