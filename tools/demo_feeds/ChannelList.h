// The demo channel table: the channels the publisher packs into the live
// player's channel package, read from a tab-separated UTF-8 text, and the
// texts of the package's channel file and of the version file. Portable.
//
// One record a line, its kind first; empty lines and lines starting with '#'
// are skipped:
//   version       TEXT
//   nullchatroom  URL
//   channel       name  id  picture  playid  listurl  chatroomurl
// "version" (once) is the package version: the channel file's version
// comment and the version file's line; the player compares it byte by byte.
// "nullchatroom" (once) is the default chat room. Each "channel" line is one
// channel, in list order. A picture is a file (relative to the table's
// folder) published under "/vexachannels/pic/", optionally followed by a
// query ("news.jpg?v=2") that stays on its URL. chatroomurl may be empty (the
// channel has no chat room); every other field is required. A URL that starts
// with '/' is a path on the content server.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// Where the package, its version file and the pictures lie on the server.
constexpr char kChannelVersionPath[] = "/vexachannels/channelvn.txt";
constexpr char kChannelPackagePath[] = "/vexachannels/channel.zip";
constexpr char kChannelPicturePath[] = "/vexachannels/pic/";
// The package's one entry.
constexpr char kChannelEntryName[] = "channel.xml";
// Most channels a table may hold; the player walks its list by index.
constexpr size_t kMaxDemoChannels = 200;

struct DemoChannel {
    std::string name;         // UTF-8
    std::string id;
    std::string picture;      // the file, as written in the table without its query
    std::string query;        // "?v=2", or empty
    std::string playid;
    std::string listurl;      // as written
    std::string chatroomurl;  // as written; empty: no chat room
};

struct DemoChannelList {
    std::string version;
    std::string nullChatRoom;  // as written
    std::vector<DemoChannel> channels;
};

// Parses the table; false with `error` naming the line for anything the
// player could not use or the publisher could not place.
bool ReadChannelList(const std::string& text, DemoChannelList& list, std::string& error);

// One channel as the channel file carries it; an empty field is left out.
struct ChannelItemText {
    std::string name, id, imageurl, playid, listurl, chatroomurl;
};

// The channel texts of a table: server paths get baseUrl in front, and each
// picture becomes baseUrl + kChannelPicturePath + its name + its query.
std::vector<ChannelItemText> MakeChannelTexts(const DemoChannelList& list, const std::string& baseUrl);
// The default chat room's URL (baseUrl in front of a server path).
std::string MakeNullChatRoomUrl(const DemoChannelList& list, const std::string& baseUrl);

// The channel file: the XML declaration, the version comment, then root
// "channels" holding "nullchatroom" first and one "item" per channel with
// name, id, imageurl, playid, listurl and chatroomurl in this order.
// UTF-8, as TinyXML prints it.
std::string WriteChannelXmlText(const std::string& version, const std::string& nullChatRoomUrl,
                                const std::vector<ChannelItemText>& items);

// The version file: the version on one line.
std::string WriteChannelVersionText(const std::string& version);

// The name the player caches a picture under: the part of its URL after the
// last '/' (all of it when there is none) and before the last '?' (to the
// end when there is none).
std::string ChannelPictureFileName(const std::string& url);

// Whether every byte sequence of `text` is well-formed UTF-8.
bool IsWellFormedUtf8(const std::string& text);

}  // namespace vexa
