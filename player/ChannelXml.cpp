// Reading the channel file: the root "channels", a reserved first child
// (the default chat room when it is "nullchatroom"), then one channel per
// further element. Also the reading and the check of a channel package.
#include "player/ChannelXml.h"

#include "framework/XmlGate.h"
#include "skin/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vexa {
namespace {

const char kNullChatRoom[] = "nullchatroom";

// The channel fields in the order a child element's name is tried.
const struct {
    CChannelXml::NameSlot slot;
    std::unique_ptr<char[]> ChannelItem::*field;
} kFields[] = {
    {CChannelXml::kId, &ChannelItem::id},
    {CChannelXml::kName, &ChannelItem::name},
    {CChannelXml::kImageUrl, &ChannelItem::imageurl},
    {CChannelXml::kListUrl, &ChannelItem::listurl},
    {CChannelXml::kChatRoomUrl, &ChannelItem::chatroomurl},
    {CChannelXml::kPlayId, &ChannelItem::playid},
};

// The text of an element: the value of its first child node, whatever kind
// of node that is. Null for an element without child nodes.
const char* ElementText(const TiXmlElement& element) {
    const TiXmlNode* content = element.FirstChild();
    return content ? content->Value() : nullptr;
}

// A field's copy: length + 1 zeroed bytes holding the text. A later copy
// into the same field replaces the earlier one.
bool CopyField(std::unique_ptr<char[]>& dest, const char* text) {
    if (!text) return false;
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]());
    std::memcpy(copy.get(), text, length);
    dest = std::move(copy);
    return true;
}

// The C string `text` as bytes, read no further than one byte past the
// gate's cap (the gate then refuses it by its size).
std::string BoundedText(const char* text) {
    size_t length = 0;
    while (length <= kMaxXmlFileBytes && text[length]) ++length;
    return std::string(text, length);
}

// What a package holds in the place of the channel file.
enum class ChannelEntry { NoArchive, Absent, Present };

// Opens `package` and makes its "channel.xml" entry current. The entry
// name is compared byte for byte: the server writes it so, and an archive
// without that exact entry is one without a channel file.
ChannelEntry OpenChannelEntry(const std::vector<unsigned char>& package, CZipReader& zip) {
    if (package.size() > kMaxChannelPackageBytes || !zip.Open(package)) return ChannelEntry::NoArchive;
    const bool found = zip.FindEntry([](const ZipEntryName& entry) { return entry.bytes == kChannelFileEntry; });
    return found ? ChannelEntry::Present : ChannelEntry::Absent;
}

// The entry's bytes as a C string would read them: up to the first zero.
std::string EntryText(const std::vector<unsigned char>& bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    return std::string(bytes.begin(), end);
}

}  // namespace

CChannelXml::CChannelXml() { SetNames(); }

CChannelXml::~CChannelXml() = default;

void CChannelXml::SetNames() {
    static const struct {
        NameSlot slot;
        const char* name;
    } kNames[] = {
        {kRoot, "channels"}, {kItem, "item"},         {kName, "name"},           {kId, "id"},
        {kListUrl, "listurl"}, {kImageUrl, "imageurl"}, {kChatRoomUrl, "chatroomurl"}, {kPlayId, "playid"},
    };
    for (const auto& entry : kNames) SetName(entry.slot, entry.name);
}

bool CChannelXml::SetName(NameSlot slot, const char* name) {
    if (slot < 0 || slot >= kNameCount || !name) return false;
    const size_t length = std::strlen(name);
    if (length > kMaxName) return false;
    m_names[static_cast<size_t>(slot)].assign(name, length);
    return true;
}

const std::string& CChannelXml::Name(NameSlot slot) const {
    static const std::string kNone;
    if (slot < 0 || slot >= kNameCount) return kNone;
    return m_names[static_cast<size_t>(slot)];
}

void CChannelXml::Clear() {
    m_items.clear();
    m_strNullChatRoom.clear();
}

size_t CChannelXml::Count() const noexcept { return m_items.size(); }

const ChannelItem* CChannelXml::ItemAt(size_t index) const noexcept {
    return index < m_items.size() ? &m_items[index] : nullptr;
}

bool CChannelXml::Parse(const char* text) {
    Clear();
    m_listDocument.Clear();
    m_strError.clear();
    if (!text) {
        m_strError = kChannelTextMissing;
        return false;
    }
    // Anything thrown (out of memory while copying) leaves nothing
    // half-read behind.
    try {
        if (!LoadXmlBytes(m_listDocument, BoundedText(text)) || !m_listDocument.RootElement()) {
            m_strError = kChannelNotXml;
        } else if (ReadDocument()) {
            return true;
        }
    } catch (...) {
    }
    Clear();
    m_listDocument.Clear();
    return false;
}

bool CChannelXml::ReadDocument() {
    const TiXmlElement& root = *m_listDocument.RootElement();
    if (root.ValueStr() != m_names[kRoot]) {
        m_strError = kChannelWrongRoot;
        return false;
    }
    const TiXmlElement* first = root.FirstChildElement();
    if (!first) return false;
    if (first->ValueStr() == kNullChatRoom) {
        const char* url = ElementText(*first);
        m_strNullChatRoom = url ? url : "";
    }
    for (const TiXmlElement* element = first->NextSiblingElement(); element;
         element = element->NextSiblingElement()) {
        if (element->NoChildren()) continue;
        ChannelItem item;
        if (!ReadItem(*element, item)) return false;
        m_items.push_back(std::move(item));
    }
    return true;
}

bool CChannelXml::ReadItem(const TiXmlElement& element, ChannelItem& item) {
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!child->FirstChild()) continue;
        for (const auto& field : kFields) {
            if (child->ValueStr() != m_names[field.slot]) continue;
            if (!CopyField(item.*field.field, ElementText(*child))) {
                m_strError = kChannelCopyFailed;
                return false;
            }
            break;
        }
    }
    return true;
}

bool ReadChannelFile(const std::vector<unsigned char>& package, std::string& text) {
    text.clear();
    try {
        CZipReader zip;
        std::vector<unsigned char> bytes;
        if (OpenChannelEntry(package, zip) != ChannelEntry::Present || !zip.ReadCurrent(bytes, kMaxChannelPackageBytes))
            return false;
        text = EntryText(bytes);
        return true;
    } catch (...) {
        text.clear();
        return false;
    }
}

bool IsChannelPackageValid(const std::vector<unsigned char>& package, TiXmlDocument& check) {
    check.Clear();
    try {
        CZipReader zip;
        const ChannelEntry entry = OpenChannelEntry(package, zip);
        if (entry == ChannelEntry::Absent) return true;
        // An entry that is there but does not read whole is damage, not an
        // absent channel file.
        std::vector<unsigned char> bytes;
        if (entry == ChannelEntry::Present && zip.ReadCurrent(bytes, kMaxChannelPackageBytes) &&
            LoadXmlBytes(check, EntryText(bytes)))
            return true;
    } catch (...) {
    }
    check.Clear();
    return false;
}

}  // namespace vexa
