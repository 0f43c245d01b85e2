// Reading the update manifest's items: texts copied, "size" decimal,
// "autorun" set by any non-empty text.
#include "service/UpdateXml.h"

#include <tinyxml.h>

#include <cstring>

namespace vexa {

// A missing sha256 attribute leaves the field as BeginRecord reset it, so an unsigned manifest
// gives items with an empty hash.
void CUpdateXml::ReadRecordElement(const TiXmlElement& item) {
    const char* hash = item.Attribute("sha256");
    if (hash) m_current.sha256 = hash;
}

bool FillUpdateNameTable(CUpdateXml& reader) {
    static const struct {
        int slot;
        const char* name;
    } kNames[] = {
        {kSlotRoot, "update"}, {kSlotItem, "item"},     {kSlotName, "name"}, {kSlotId, "id"},
        {kSlotUrl, "url"},     {kSlotSavePath, "savepath"}, {kSlotSize, "size"}, {kSlotVn, "vn"},
        {kSlotAutorun, "autorun"}, {kSlotParam, "param"},
    };
    bool all = true;
    // The call stands before && so every name is stored even after one fails; the result is false
    // if any name was refused, for instance one longer than kMaxNodeName.
    for (const auto& entry : kNames) all = reader.SetNodeName(entry.slot, entry.name) && all;
    return all;
}

bool CUpdateXml::ReadField(int slot, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    switch (slot) {
        case kSlotVn: return CopyText(m_current.vn, text, length);
        case kSlotName: return CopyText(m_current.name, text, length);
        case kSlotId: return CopyText(m_current.id, text, length);
        case kSlotUrl: return CopyText(m_current.url, text, length);
        case kSlotSavePath: return CopyText(m_current.savepath, text, length);
        case kSlotParam: return CopyText(m_current.param, text, length);
        case kSlotSize: m_current.size = ParseDecimal(text); return true;
        // Any text turns autorun on, so <autorun>0</autorun> sets it too; an element with no text
        // never reaches ReadField and leaves the value BeginRecord gave it.
        case kSlotAutorun: m_current.autorun = length > 0; return true;
        default: return true;  // names of other file kinds: ignored
    }
}

}  // namespace vexa
