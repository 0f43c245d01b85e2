// Reading the content list: the tiles' texts and the root's click-count
// server address; and the check that downloaded XML files parse.
#include "service/ContentXml.h"

#include <cstring>

namespace vexa {

bool FillContentNameTable(CContentXml& reader) {
    static const struct {
        int slot;
        const char* name;
    } kNames[] = {
        {kSlotRoot, "content"},       {kSlotItem, "item"},         {kSlotName, "name"},
        {kSlotId, "id"},              {kSlotDescription, "description"}, {kSlotImageUrl, "imageurl"},
        {kSlotUrl, "url"},            {kSlotClickCountIp, "clickcountip"},
    };
    bool all = true;
    for (const auto& entry : kNames) all = reader.SetNodeName(entry.slot, entry.name) && all;
    return all;
}

void CContentXml::ClearRecords() {
    m_items.clear();
    // A list without the attribute must not keep counting clicks at the
    // address of an earlier list.
    m_strClickCountAddress.clear();
}

void CContentXml::ReadRoot(const TiXmlElement& root) {
    const TiXmlAttribute* first = root.FirstAttribute();
    if (!first) return;
    m_strClickCountAddress = std::string(first->Value()).substr(0, kClickCountAddressSize - 1);
}

bool CContentXml::ReadField(int slot, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    switch (slot) {
        case kSlotName: return CopyText(m_current.name, text, length);
        case kSlotId: return CopyText(m_current.id, text, length);
        case kSlotUrl: return CopyText(m_current.url, text, length);
        case kSlotDescription: return CopyText(m_current.description, text, length);
        case kSlotImageUrl: return CopyText(m_current.imageurl, text, length);
        default: return true;  // names of other file kinds: ignored
    }
}

bool CContentXml::ValidateXml(std::FILE* source, std::FILE* rewriteTo) {
    const std::lock_guard<std::mutex> lock(m_validationLock);
    if (!source || !m_validation.LoadFile(source, TIXML_ENCODING_UTF8)) return false;
    if (!rewriteTo) return true;
    m_validation.Print(rewriteTo, 0);
    return std::fflush(rewriteTo) == 0 && !std::ferror(rewriteTo);
}

}  // namespace vexa
