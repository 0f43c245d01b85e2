// The channel package of a published server tree, read the way the player
// reads it: "vexachannels\channel.zip" with its entry "channel.xml" (root
// "channels", "nullchatroom" first, then one element per channel) and the
// version file "vexachannels\channelvn.txt" (its last non-empty line).
#pragma once

#include <string>
#include <vector>

namespace vexa::test {

struct PublishedChannel {
    std::string element;  // the element's name
    std::string name, id, imageurl, playid, listurl, chatroomurl;
    bool hasChatRoomElement = false;
};

struct PublishedChannels {
    std::string xmlHead;         // the channel file up to its root element
    std::string versionComment;  // between the first "<!--" and the next "-->"
    std::string versionLine;     // the version file's last non-empty line
    std::string nullChatRoom;
    std::vector<PublishedChannel> channels;
};

// Reads the package of `tree` (with a trailing backslash); fails the
// calling test (fatally) when the package or its channel file is not there
// in the shape above.
void ReadPublishedChannels(const std::wstring& tree, PublishedChannels& out);

// The server path of a URL ("http://host:port/a/b.html?x" -> "/a/b.html?x");
// empty for anything but an http URL.
std::string ServerPathOf(const std::string& url);

// The file of the tree that a server path names: the query and repeated
// slashes dropped, slashes turned into backslashes.
std::wstring TreeFileOf(const std::wstring& tree, const std::string& serverPath);

}  // namespace vexa::test
