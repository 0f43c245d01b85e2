// Reading the demo channel table and writing the channel file and the
// version file of the live player's channel package.
#include "tools/demo_feeds/ChannelList.h"

#include "tools/demo_feeds/FeedList.h"
#include "tools/demo_feeds/FeedWriter.h"

#include <tinyxml.h>

#include <cctype>

namespace vexa {
namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A URL of the channel file: a server path ("/..."), or a whole http URL.
// The player converts URLs to the system code page, so they stay plain
// ASCII; without blanks, so they survive every reader unchanged.
bool IsChannelUrl(const std::string& url) {
    if (url.empty() || !IsPlainAscii(url) || url.find(' ') != std::string::npos) return false;
    if (url[0] == '/') return url.size() > 1 && url.find("..") == std::string::npos;
    return url.compare(0, 7, "http://") == 0 && url.size() > 7;
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

std::string OnServer(const std::string& url, const std::string& baseUrl) {
    return !url.empty() && url[0] == '/' ? baseUrl + url : url;
}

bool ReadChannelLine(const std::vector<std::string>& f, DemoChannelList& list, std::string& error) {
    DemoChannel channel;
    channel.name = f[1];
    channel.id = f[2];
    const size_t query = f[3].find('?');
    channel.picture = f[3].substr(0, query);
    channel.query = query == std::string::npos ? std::string() : f[3].substr(query);
    channel.playid = f[4];
    channel.listurl = f[5];
    channel.chatroomurl = f[6];

    if (channel.name.empty() || !IsWellFormedUtf8(channel.name) || HasControl(channel.name)) {
        error = "the name must be UTF-8 text on one line, not empty";
        return false;
    }
    if (channel.id.empty() || !IsPlainAscii(channel.id) || channel.playid.empty() || !IsPlainAscii(channel.playid)) {
        error = "id and playid must be plain ASCII, not empty";
        return false;
    }
    // The player caches a picture in its data folder under the last part of
    // the URL's path, beside its own package "channel.data".
    const std::string name = PictureName(channel.picture);
    if (!IsPlainFileName(name) || EqualNoCase(name, "channel.data") || EqualNoCase(name, "channel.data.tmp")) {
        error = "unsuitable picture file name \"" + name + "\"";
        return false;
    }
    // The player cuts the name at the URL's last '/' and last '?': a query
    // holding either would change the name it finds.
    if (!IsPlainAscii(channel.query) || channel.query.find_first_of("/?# ", 1) != std::string::npos) {
        error = "a picture's query may hold neither '/', '?', '#' nor a blank";
        return false;
    }
    if (!IsChannelUrl(channel.listurl)) {
        error = "listurl must be a server path or an http URL";
        return false;
    }
    if (!channel.chatroomurl.empty() && !IsChannelUrl(channel.chatroomurl)) {
        error = "chatroomurl must be empty, a server path or an http URL";
        return false;
    }
    for (const DemoChannel& earlier : list.channels) {
        if (earlier.id == channel.id) {
            error = "another channel already has the id " + channel.id;
            return false;
        }
        if (EqualNoCase(PictureName(earlier.picture), name) && earlier.picture != channel.picture) {
            error = "two pictures share the name " + name;
            return false;
        }
    }
    if (list.channels.size() >= kMaxDemoChannels) {
        error = "more than " + std::to_string(kMaxDemoChannels) + " channels";
        return false;
    }
    list.channels.push_back(channel);
    return true;
}

void AddText(TiXmlElement& parent, const char* name, const std::string& text) {
    if (text.empty()) return;
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.c_str()));
    parent.InsertEndChild(element);
}

}  // namespace

bool IsWellFormedUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned long value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool ReadChannelList(const std::string& tableText, DemoChannelList& list, std::string& error) {
    list = DemoChannelList();
    std::string text = tableText;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    bool hasVersion = false;
    bool hasChatRoom = false;
    size_t start = 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        const std::vector<std::string> fields = SplitTabs(line);
        const std::string& kind = fields[0];
        const size_t expected = kind == "channel" ? 7 : kind == "version" || kind == "nullchatroom" ? 2 : 0;
        bool ok = false;
        if (expected == 0) {
            error = "unknown kind \"" + kind + "\" (version, nullchatroom or channel)";
        } else if (fields.size() != expected) {
            error = "expected " + std::to_string(expected) + " tab-separated fields, found " +
                    std::to_string(fields.size());
        } else if (kind == "version") {
            // The player reads the version file through a text transfer and
            // compares bytes: plain ASCII, and fit for a comment.
            if (hasVersion) {
                error = "a second version line";
            } else if (!IsPlainAscii(fields[1]) || !IsCommentableVersion(fields[1]) ||
                       fields[1].find(' ') != std::string::npos) {
                error = "unsuitable version \"" + fields[1] + "\"";
            } else {
                list.version = fields[1];
                ok = hasVersion = true;
            }
        } else if (kind == "nullchatroom") {
            if (hasChatRoom) {
                error = "a second nullchatroom line";
            } else if (!fields[1].empty() && !IsChannelUrl(fields[1])) {
                error = "the default chat room must be empty, a server path or an http URL";
            } else {
                list.nullChatRoom = fields[1];
                ok = hasChatRoom = true;
            }
        } else {
            ok = ReadChannelLine(fields, list, error);
        }
        if (!ok) {
            error = "channel table line " + std::to_string(lineNumber) + ": " + error;
            list = DemoChannelList();
            return false;
        }
    }
    if (!hasVersion || !hasChatRoom || list.channels.empty()) {
        error = !hasVersion ? "the channel table has no version line"
                : !hasChatRoom ? "the channel table has no nullchatroom line"
                               : "the channel table holds no channel";
        list = DemoChannelList();
        return false;
    }
    return true;
}

std::vector<ChannelItemText> MakeChannelTexts(const DemoChannelList& list, const std::string& baseUrl) {
    std::vector<ChannelItemText> items;
    for (const DemoChannel& channel : list.channels) {
        ChannelItemText item;
        item.name = channel.name;
        item.id = channel.id;
        item.imageurl = baseUrl + kChannelPicturePath + PictureName(channel.picture) + channel.query;
        item.playid = channel.playid;
        item.listurl = OnServer(channel.listurl, baseUrl);
        item.chatroomurl = OnServer(channel.chatroomurl, baseUrl);
        items.push_back(item);
    }
    return items;
}

std::string MakeNullChatRoomUrl(const DemoChannelList& list, const std::string& baseUrl) {
    return OnServer(list.nullChatRoom, baseUrl);
}

std::string WriteChannelXmlText(const std::string& version, const std::string& nullChatRoomUrl,
                                const std::vector<ChannelItemText>& items) {
    TiXmlDocument document;
    // The player finds the version in the first comment of the text.
    document.InsertEndChild(TiXmlComment(version.c_str()));
    TiXmlElement root("channels");
    // The first child is never a channel: the player keeps its text as the
    // default chat room.
    TiXmlElement chatRoom("nullchatroom");
    if (!nullChatRoomUrl.empty()) chatRoom.InsertEndChild(TiXmlText(nullChatRoomUrl.c_str()));
    root.InsertEndChild(chatRoom);
    for (const ChannelItemText& item : items) {
        TiXmlElement element("item");
        AddText(element, "name", item.name);
        AddText(element, "id", item.id);
        AddText(element, "imageurl", item.imageurl);
        AddText(element, "playid", item.playid);
        AddText(element, "listurl", item.listurl);
        AddText(element, "chatroomurl", item.chatroomurl);
        root.InsertEndChild(element);
    }
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + printer.Str();
}

std::string WriteChannelVersionText(const std::string& version) { return version + "\r\n"; }

std::string ChannelPictureFileName(const std::string& url) {
    const size_t slash = url.rfind('/');
    const std::string tail = slash == std::string::npos ? url : url.substr(slash + 1);
    const size_t query = tail.rfind('?');
    return query == std::string::npos ? tail : tail.substr(0, query);
}

}  // namespace vexa
