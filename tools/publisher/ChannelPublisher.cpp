// The live player's channel package on the content server: the channel
// pictures under "vexachannels\pic\", the package "vexachannels\channel.zip"
// (a ZIP archive whose entry "channel.xml" is the channel file) and its
// version file "vexachannels\channelvn.txt", each read back the way the
// player reads it.
#include "tools/publisher/Publisher.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "skin/ZipReader.h"
#include "tools/demo_feeds/ChannelList.h"
#include "tools/demo_feeds/FeedList.h"
#include "tools/demo_feeds/ZipWriter.h"

#include <windows.h>
#include <tinyxml.h>

#include <ctime>

namespace vexa {
namespace {

// Returns the text of the first child element called name, or "" when the parent is null, the
// child is missing or the child has no text, so a missing element and an empty one read the same.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// The package as the player reads it: the entry "channel.xml" (its name
// matched without regard to case), the version between the first "<!--"
// and the next "-->" anywhere in the text, the root "channels", the first
// child "nullchatroom" kept as the default chat room, every later element a
// channel.
bool PackageReadsBack(const std::vector<unsigned char>& package, const std::string& version,
                      const std::string& nullChatRoom, const std::vector<ChannelItemText>& items, std::string& error) {
    // All three failures give the same error: the archive does not open, no entry matches
    // kChannelEntryName in any case, or the entry cannot be read within kMaxXmlFileBytes.
    CZipReader zip;
    std::vector<unsigned char> entry;
    if (!zip.Open(package) || !zip.FindEntryNoCase(kChannelEntryName) || !zip.ReadCurrent(entry, kMaxXmlFileBytes)) {
        error = "does not hold a readable channel.xml";
        return false;
    }
    const std::string text(entry.begin(), entry.end());
    // The version comes from the first comment in the text: for "<!--1.2.3-->" open is 0 and close
    // is 9, so substr(4, 5) yields "1.2.3", which must equal version exactly.
    const size_t open = text.find("<!--");
    // When no "<!--" is found, close is set to npos as well, so the test below fails before substr
    // is called with open + 4.
    const size_t close = open == std::string::npos ? open : text.find("-->", open + 4);
    if (close == std::string::npos || text.substr(open + 4, close - open - 4) != version) {
        error = "does not carry its version comment";
        return false;
    }
    TiXmlDocument document;
    if (!LoadXmlBytes(document, text)) {
        error = "holds a channel.xml that does not load";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* first = root ? root->FirstChildElement() : nullptr;
    // The root must be "channels" and its first child element "nullchatroom", whose text ("" when
    // it has none) must equal the default chat room URL.
    if (!root || root->ValueStr() != "channels" || !first || first->ValueStr() != "nullchatroom" ||
        std::string(first->GetText() ? first->GetText() : "") != nullChatRoom) {
        error = "is not channels / nullchatroom with the default chat room";
        return false;
    }
    size_t count = 0;
    // The elements after nullchatroom are compared in order with items; count is the number
    // compared so far.
    for (const TiXmlElement* item = first->NextSiblingElement(); item; item = item->NextSiblingElement(), ++count) {
        // Stops once every expected channel has been compared, before count is increased.
        if (count >= items.size()) break;
        const ChannelItemText& expected = items[count];
        if (item->ValueStr() != "item" || ChildText(item, "name") != expected.name ||
            ChildText(item, "id") != expected.id || ChildText(item, "imageurl") != expected.imageurl ||
            ChildText(item, "playid") != expected.playid || ChildText(item, "listurl") != expected.listurl ||
            ChildText(item, "chatroomurl") != expected.chatroomurl ||
            (expected.chatroomurl.empty() && item->FirstChildElement("chatroomurl"))) {
            error = "does not read back the channel " + expected.id;
            return false;
        }
    }
    // A package with fewer channel elements than items ends the loop early and is refused here.
    if (count != items.size()) {
        error = "holds " + std::to_string(count) + " channels instead of " + std::to_string(items.size());
        return false;
    }
    return true;
}

// The version file as the player reads it: its last non-empty line.
bool VersionFileReadsBack(const std::wstring& path, const std::string& version) {
    std::vector<unsigned char> bytes;
    // The version file is read with a cap of 4096 bytes, and a failed read counts as not reading
    // back.
    if (!ReadFileBytes(path, bytes, 4096)) return false;
    const std::string text(bytes.begin(), bytes.end());
    std::string last;
    size_t start = 0;
    // Splits on '\n', drops a trailing '\r' from each line and keeps the last non-empty line, so
    // "1.0\r\n2.0\r\n\r\n" gives "2.0".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
        start = end + 1;
    }
    return last == version;
}

// Turns Unix seconds into the UTC date and time fields of a ZIP entry stamp.
ZipStamp StampOf(int64_t seconds) {
    ZipStamp stamp;
    const std::time_t t = static_cast<std::time_t>(seconds);
    // If gmtime returns null, the stamp keeps its default fields.
    if (const std::tm* utc = std::gmtime(&t)) {
        stamp.year = utc->tm_year + 1900;
        stamp.month = utc->tm_mon + 1;
        stamp.day = utc->tm_mday;
        stamp.hour = utc->tm_hour;
        stamp.minute = utc->tm_min;
        stamp.second = utc->tm_sec;
    }
    // ZIP stamps use the DOS date format, whose years run from 1980 to 2107, so a time outside
    // that range falls back to the default stamp.
    if (stamp.year < 1980 || stamp.year > 2107) stamp = ZipStamp();
    return stamp;
}

}  // namespace

bool PublishChannels(const PublishOptions& options, std::string& error) {
    std::vector<unsigned char> tableBytes;
    // The channel table is read with a cap of 1 << 20 bytes (1 MiB).
    if (!ReadFileBytes(options.channelList, tableBytes, 1 << 20)) {
        error = "cannot read the channel table " + WideToUtf8(options.channelList);
        return false;
    }
    DemoChannelList list;
    if (!ReadChannelList(std::string(tableBytes.begin(), tableBytes.end()), list, error)) return false;
    // A non-empty channelVersion overrides the table's version. It must be plain ASCII, usable
    // inside a comment, and free of spaces.
    if (!options.channelVersion.empty()) {
        if (!IsPlainAscii(options.channelVersion) || !IsCommentableVersion(options.channelVersion) ||
            options.channelVersion.find(' ') != std::string::npos) {
            error = "unsuitable channel package version \"" + options.channelVersion + "\"";
            return false;
        }
        list.version = options.channelVersion;
    }
    // tableFolder keeps its trailing separator, or is empty for a bare file name, so the picture
    // paths in the table are read relative to the table's own folder.
    const size_t slash = options.channelList.find_last_of(L"\\/");
    const std::wstring tableFolder =
        slash == std::wstring::npos ? std::wstring() : options.channelList.substr(0, slash + 1);

    std::wstring out = options.outFolder;
    // Ensures a trailing backslash; an empty output folder becomes "\\".
    if (out.empty() || out.back() != L'\\') out += L'\\';
    const std::wstring folder = out + L"vexachannels\\";
    if (!CreateFolderChain(folder + L"pic\\")) {
        error = "cannot create " + WideToUtf8(folder) + "pic";
        return false;
    }

    // items[i] is used together with list.channels[i] below, matched by index.
    const std::vector<ChannelItemText> items = MakeChannelTexts(list, options.baseUrl);
    for (size_t i = 0; i < list.channels.size(); ++i) {
        const DemoChannel& channel = list.channels[i];
        const std::wstring from = tableFolder + Utf8ToWide(channel.picture);
        std::vector<unsigned char> picture;
        // Each picture is capped at 4 << 20 bytes (4 MiB) and must begin with a JPEG, GIF or BMP
        // signature.
        if (!ReadFileBytes(from, picture, 4 << 20) || !IsDecodablePicture(picture)) {
            error = "cannot publish the picture " + WideToUtf8(from) + " (JPEG, GIF or BMP expected)";
            return false;
        }
        const std::string name = PictureName(channel.picture);
        // The picture URL in the channel file must end in the name the picture is written under in
        // pic\, or the player would ask for a file that was never published.
        if (ChannelPictureFileName(items[i].imageurl) != name) {
            error = "the picture URL " + items[i].imageurl + " does not name " + name;
            return false;
        }
        if (!WriteWholeFile(folder + L"pic\\" + Utf8ToWide(name), std::string(picture.begin(), picture.end()))) {
            error = "cannot write the picture " + name;
            return false;
        }
    }

    const std::string nullChatRoom = MakeNullChatRoomUrl(list, options.baseUrl);
    const std::string channelXml = WriteChannelXmlText(list.version, nullChatRoom, items);
    std::vector<unsigned char> package;
    // A publishTime of 0 means the current time; a fixed value gives the ZIP entry the same stamp
    // on every run.
    const int64_t now = options.publishTime != 0 ? options.publishTime : static_cast<int64_t>(std::time(nullptr));
    // The archive holds a single entry, channel.xml.
    if (!WriteZipArchive({{kChannelEntryName, std::vector<unsigned char>(channelXml.begin(), channelXml.end())}},
                         StampOf(now), package)) {
        error = "cannot pack channel.xml";
        return false;
    }
    // The package is checked in memory before channel.zip or channelvn.txt is written, so a
    // package the player could not read never reaches the server folder.
    if (!PackageReadsBack(package, list.version, nullChatRoom, items, error)) {
        error = "channel.zip " + error;
        return false;
    }
    // The package first, then the version that announces it: a player that
    // reads the new version always finds the new package.
    const std::wstring packagePath = folder + L"channel.zip";
    if (!WriteWholeFile(packagePath, std::string(package.begin(), package.end()))) {
        error = "cannot write channel.zip";
        return false;
    }
    std::vector<unsigned char> written;
    // The file on disk is read back and must match the package byte for byte.
    if (!ReadFileBytes(packagePath, written, package.size() + 1) || written != package) {
        error = "channel.zip does not read back";
        return false;
    }
    const std::wstring versionPath = folder + L"channelvn.txt";
    // The version file is written last and read back the way the player reads it, as its last
    // non-empty line.
    if (!WriteWholeFile(versionPath, WriteChannelVersionText(list.version)) ||
        !VersionFileReadsBack(versionPath, list.version)) {
        error = "cannot write channelvn.txt";
        return false;
    }
    return true;
}

}  // namespace vexa
