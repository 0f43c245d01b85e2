// The channel file "channel.xml" and the channel list it gives: the reader
// CChannelXml, its name table and error texts, and the package check of a
// downloaded channel package (a ZIP archive holding "channel.xml").
// Portable: no Windows header; every text stays bytes exactly as the file
// holds them (UTF-8).
#pragma once

#include <tinyxml.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// The parser's error texts.
inline constexpr char kChannelTextMissing[] = "content is NULL!";
inline constexpr char kChannelNotXml[] = "load xml error,maybe file is not XML format!";
inline constexpr char kChannelWrongRoot[] = "not right root name!";
inline constexpr char kChannelCopyFailed[] = "pDes or pSrc is NULL!";

// The name of the channel file inside a channel package.
inline constexpr char kChannelFileEntry[] = "channel.xml";
// A channel package (and so its "channel.xml") is a few kilobytes; anything
// past this is refused unread.
constexpr size_t kMaxChannelPackageBytes = 4u * 1024u * 1024u;

// One channel: six owned NUL-terminated byte strings, each an exact copy of
// its element's text; an absent field is null.
struct ChannelItem {
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> id;
    std::unique_ptr<char[]> imageurl;
    std::unique_ptr<char[]> playid;
    std::unique_ptr<char[]> listurl;
    std::unique_ptr<char[]> chatroomurl;
};

class CChannelXml {
public:
    // Slots of the name table.
    enum NameSlot { kRoot, kItem, kName, kId, kListUrl, kImageUrl, kChatRoomUrl, kPlayId, kNameCount };
    // A name of the table is at most this long.
    static constexpr size_t kMaxName = 50;

    // The name table starts filled as SetNames() fills it.
    CChannelXml();
    ~CChannelXml();
    CChannelXml(const CChannelXml&) = delete;
    CChannelXml& operator=(const CChannelXml&) = delete;

    // Fills the name table: "channels", "item", "name", "id", "listurl",
    // "imageurl", "chatroomurl", "playid".
    void SetNames();
    // Sets one slot; a name longer than kMaxName (or null) is refused and
    // leaves the slot as it was.
    bool SetName(NameSlot slot, const char* name);
    const std::string& Name(NameSlot slot) const;

    // Clears the list, then reads `text` (NUL-terminated; null fails with
    // "content is NULL!"). The first child of the root is never a channel;
    // when it is "nullchatroom" its text is the default chat-room URL.
    // Every later sibling with child nodes is one channel. Any failure
    // leaves the list empty and the error text set. The text goes through
    // the XML gate (size cap and nesting bound) before TinyXML sees it.
    // The error text is emptied first, so it always tells of this parse; a
    // root without any child element fails with it empty. A text holding
    // no element at all counts as not XML. Element names are compared with
    // the name table byte for byte. The parsed tree is kept in
    // ListDocument() after a success and emptied after a failure.
    bool Parse(const char* text);
    // Frees every channel and empties the list (the default chat-room URL
    // too).
    void Clear();

    size_t Count() const noexcept;
    // The channel at `index`, or null outside 0..Count()-1.
    const ChannelItem* ItemAt(size_t index) const noexcept;
    const std::string& LastError() const noexcept { return m_strError; }
    const std::string& DefaultChatRoom() const noexcept { return m_strNullChatRoom; }

    // The document the package update uses to check a downloaded package's
    // channel file, and the list's own document.
    TiXmlDocument& CheckDocument() noexcept { return m_checkDocument; }
    TiXmlDocument& ListDocument() noexcept { return m_listDocument; }

private:
    // The steps of Parse once the text has parsed into m_listDocument.
    bool ReadDocument();
    bool ReadItem(const TiXmlElement& element, ChannelItem& item);

    std::array<std::string, kNameCount> m_names;
    std::string m_strError;
    std::string m_strNullChatRoom;
    std::vector<ChannelItem> m_items;  // file order
    TiXmlDocument m_listDocument;
    TiXmlDocument m_checkDocument;
};

// The channel file of a package held in memory: the bytes of its
// "channel.xml" entry (the exact name) made into text. False when the bytes
// are not a readable archive (or larger than kMaxChannelPackageBytes), have
// no such entry, or the entry is damaged or larger than the cap. The name
// is compared byte for byte: an entry "Channel.XML" is no channel file.
// When several entries carry the name, the first in the archive counts. `text`
// ends at the entry's first zero byte, as a C string would.
bool ReadChannelFile(const std::vector<unsigned char>& package, std::string& text);

// Whether a downloaded package may replace the local one: it must open as
// an archive within the cap; when it has a "channel.xml" entry, its text
// must parse as XML through the gate into `check` (cleared after a failed
// parse). An archive without that entry passes.
bool IsChannelPackageValid(const std::vector<unsigned char>& package, TiXmlDocument& check);

}  // namespace vexa
