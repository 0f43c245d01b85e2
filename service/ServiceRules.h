// The update service's rules that need no system: server URLs, version
// comments and version ranges, the manifest comparison, the safety check on
// manifest paths and the tile picture's file name. Portable, so the host
// build tests them too. Texts are bytes (UTF-8 or the system code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// Server XML files carry their version in their first comment, looked for
// only within this many leading bytes.
constexpr size_t kVersionCommentScanBytes = 300;
// Versions are compared on this many leading characters.
constexpr size_t kVersionCompareLength = 7;

// "http://" + address + path.
std::string MakeUrl(const std::string& address, const std::string& path);

// The text between the first "<!--" and the next "-->" (markers excluded,
// nothing trimmed). False, with version empty, for an empty text or when a
// marker is missing; an empty comment gives true and an empty version.
bool GetCommentVersion(const std::string& text, std::string& version);

// GetCommentVersion over at most the first kVersionCommentScanBytes bytes of
// a file's content.
bool GetFileCommentVersion(const std::string& fileContent, std::string& version);

// Ordinal comparison of the first kVersionCompareLength bytes: negative,
// zero or positive. A shorter text sorts before a longer one it begins.
int CompareVersions(const std::string& a, const std::string& b);

// Scans one block of the version file: the text after "VL:" becomes low, the
// text after "VH:" becomes high (the rest of the block; only its leading
// characters are compared). A marker absent from the block leaves its value.
void ScanVersionMarkers(const std::string& block, std::string& low, std::string& high);

enum class VersionCheckOutcome {
    UpdateWithoutAsking,  // installed version outside the server's range
    Ask,                  // inside the range: the user is offered the update
    NothingRequested,     // the version file lacks a marker
};

// The version check's decision for the installed manifest version (empty
// when there is none) and the server's range. Empty low or high counts as a
// missing marker.
VersionCheckOutcome DecideVersionCheck(const std::string& localVersion, const std::string& low,
                                       const std::string& high);

// One file of the update manifest, fields in the manifest's record order.
struct UpdateItem {
    std::string vn;        // version of the file, compared on its first 7 bytes
    std::string name;      // file name, last part of the target path
    std::string id;        // suffix of the staging name (name + id)
    std::string url;       // full URL of the file
    std::string savepath;  // folder below the program folder, ends in a backslash or is empty
    std::string param;     // command line for the autorun start
    std::string sha256;    // the file's SHA-256 (hex) from a signed manifest's "sha256" attribute
    int32_t size = 0;      // exact size in bytes
    bool needsUpdate = false;
    bool autorun = false;
};

// Marks each new item that needs downloading: no old item with the same id
// and name (the first such old item is the one compared), an empty vn on
// either side, or an old vn below the new one. True when any item is marked.
bool MarkItemsNeedingUpdate(const std::vector<UpdateItem>& oldItems, std::vector<UpdateItem>& newItems);

// True when `name` can stand alone as a file name inside a folder: the
// shared rule IsSafeBareFileName (framework/FileNameRules.h) - not empty, no
// path separator, no character Windows refuses, no device name (CONIN$ and
// CONOUT$ included, with or without extension), and no trailing dot or space
// (which Windows drops, so "." and ".." are refused as well).
bool IsSafeFileName(const std::string& name);

// True when program folder + savepath + name and program folder + "update\"
// + name + id both stay inside the program folder. savepath must be empty or
// a relative folder ending in a backslash; its parts obey IsSafeFileName
// ("/" counts as a separator, as Windows treats it).
bool IsSafeItemPath(const std::string& savepath, const std::string& name, const std::string& id);

// Whether a file in "data\\" by this name is one of the service's own: the
// manifest, the content list, the manifest waiting for its update
// ("update.xml.new"), or a staging file (".tmp"). Compared without regard to
// ASCII case, as the file system does.
bool IsServiceFileName(const std::string& name);

// The file name a tile picture is stored under: the text after the last "/"
// up to the first "?" (or the end); without "/", the whole text up to the
// first "?". Callers check the result with IsSafeFileName.
std::string ImageFileName(const std::string& imageUrl);

}  // namespace vexa
