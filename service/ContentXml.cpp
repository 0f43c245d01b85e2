// Reading the content list: the tiles' texts and the root's click-count
// server address; and the check that downloaded XML files parse.
#include "service/ContentXml.h"

#include "framework/XmlGate.h"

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

bool CContentXml::ValidateXml(const std::string& bytes, const char* rootName) {
    const std::lock_guard<std::mutex> lock(m_validationLock);
    if (!vexa::LoadXmlBytes(m_validation, bytes)) return false;
    const TiXmlElement* root = m_validation.RootElement();
    return root && (!rootName || root->ValueStr() == rootName);
}

}  // namespace vexa
