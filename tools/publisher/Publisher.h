// Publishing a release to the content server's tree: the version file, the
// update manifest with one item per file, and the files themselves; and the
// content list with its tile pictures.
#pragma once

#include <string>
#include <vector>

namespace vexa {

struct PublishOptions {
    std::wstring releaseFolder;  // every file below it is published
    std::wstring outFolder;      // the server's document root
    std::string version;         // 7 characters, e.g. "1.0.0.1"
    std::string baseUrl;         // "http://host[:port]", where the tree is served
    std::string low, high;       // the range offered to the user; empty = version
    // Files (relative paths, backslashes) started after installation, with
    // their parameters.
    std::vector<std::pair<std::wstring, std::string>> autorun;

    // The tile list (see PublishContent); empty = no content list.
    std::wstring contentList;
    std::string contentVersion;              // empty = version
    std::string clickCountIp = "127.0.0.1";  // "no" switches counting off
};

// Writes the tree and checks it by reading it back with the service's own
// readers. False with `error` set on any failure.
bool PublishRelease(const PublishOptions& options, std::string& error);

// Writes "vexabox\content.xml" and copies the tile pictures to
// "vexabox\tiles\", then reads the list back with the launcher's own reader.
// options.contentList is UTF-8 text, one tile a line with five tab-separated
// fields: name, id, url, description, picture file (relative to the list's
// folder). Empty lines and lines starting with '#' are skipped. A url that
// starts with '/' is a path on the content server and gets options.baseUrl
// in front; any other url is written as it stands. False with `error` set
// on any failure.
bool PublishContent(const PublishOptions& options, std::string& error);

// The item id of a file: a stable 8-digit hexadecimal code of its relative
// path, so a file keeps its key from release to release.
std::string ItemIdFor(const std::string& relativePathUtf8);

}  // namespace vexa
