// The feed reader's network side: the subscription list's version and the
// server's date, the download of the list and of every feed, and the rule
// that decides whether the local list is current.
#pragma once

#include "service/HttpFetch.h"

#include <functional>
#include <string>

namespace vexa {

// The limits every request of the feed reader runs with: 3 s to connect,
// 1 s between two of at most 2 retries, 10 s for data, 5 s to send.
FetchLimits FeedFetchLimits();

// Told the server's Date header (GMT fields as sent) of each answer to a
// version request that carried one.
using ServerDateSink = std::function<void(const SYSTEMTIME& date)>;

// The version comment from the first 300 bytes of `url`. `onDate` (may be
// empty) hears the Date header of every successful answer.
bool GetOpmlVersion(CFetchControl& control, const std::string& url, std::string& version,
                    const ServerDateSink& onDate);

// One download of `url` into localFile through localFile + ".tmp". The file
// must pass the XML gate and have a root element; one that does not stays
// in the ".tmp" file and localFile is left as it was.
bool DownloadFeedXml(CFetchControl& control, const std::string& url, const std::wstring& localFile);

// Results of FetchOpml.
enum class OpmlFetch : int {
    Failed = 0,      // no usable list this run
    Current = 1,     // the local copy is as new as the server's and was kept
    Downloaded = 2,  // a new copy replaced the local one
};

// Brings the local subscription list up to date: a local copy whose version
// compares (as plain text) greater than or equal to the server's is kept; a
// missing, broken or version-less one, or an older one, is downloaded again.
// An unreachable server gives Failed even with a good local copy.
// localVersion receives the local copy's version (empty when it had none).
OpmlFetch FetchOpml(CFetchControl& control, const std::string& url, const std::wstring& localFile,
                    std::string& localVersion, const ServerDateSink& onDate);

}  // namespace vexa
