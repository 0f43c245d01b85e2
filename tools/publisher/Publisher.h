// Publishing a release to the content server's tree: the version file, the
// update manifest with one item per file (its "sha256" attribute holds the
// SHA-256 of the file as served), and the files themselves; the
// content list with its tile pictures; the feeds with their subscription
// list; and the live player's channel package with its version file.
#pragma once

#include <cstdint>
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

    // The feed list (see PublishFeeds); empty = no feeds.
    std::wstring feedList;
    // Seconds since 1970 (UTC) that the feeds' dates count from, and the
    // time stamp of the channel package's entry; 0 = now.
    int64_t publishTime = 0;

    // The channel table (see PublishChannels); empty = no channel package.
    std::wstring channelList;
    std::string channelVersion;  // empty = the table's version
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

// Writes the feeds of options.feedList as RSS files under "rss\", their
// pictures under "rss\img\" and the subscription list "rss\vexabox.opml"
// naming every feed of the list (written or live) at options.baseUrl + its
// path, with the version of the content list (contentVersion, else version)
// as its version comment and, unless counting is off ("no") or no address is
// set, options.clickCountIp in "head". The list's format is described in
// tools/demo_feeds/FeedList.h. Everything written is read back through the
// XML gate and compared. False with `error` set on any failure.
bool PublishFeeds(const PublishOptions& options, std::string& error);

// Writes the live player's channel package from the channel table
// options.channelList (its format is described in
// tools/demo_feeds/ChannelList.h): the channel pictures under
// "vexachannels\pic\", "vexachannels\channel.zip" holding "channel.xml"
// (with options.channelVersion, else the table's version, as its version
// comment) and "vexachannels\channelvn.txt" with the same version. Server
// paths get options.baseUrl in front. The package is read back as the player
// reads it before anything announces it. False with `error` set on any
// failure.
bool PublishChannels(const PublishOptions& options, std::string& error);

// Whether the launcher's picture decoder reads these bytes: JPEG, GIF or BMP.
bool IsDecodablePicture(const std::vector<unsigned char>& bytes);

// The item id of a file: a stable 8-digit hexadecimal code of its relative
// path, so a file keeps its key from release to release.
std::string ItemIdFor(const std::string& relativePathUtf8);

}  // namespace vexa
