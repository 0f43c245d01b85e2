// The subscription list: the OPML file that names the feeds to watch, their
// refresh periods and the click-count server. Portable; texts stay bytes.
#pragma once

#include "service/XmlReader.h"

#include <array>
#include <string>
#include <vector>

namespace vexa {

// Slots of the list's own element and attribute names (after the shared
// slots of the reader; kSlotRoot holds "opml", kSlotClickCountIp
// "clickcountip").
enum OpmlSlot : int {
    kSlotHead = 13,
    kSlotBody = 14,
    kSlotOutline = 15,
    kSlotTitle = 16,
    kSlotText = 17,
    kSlotType = 18,
    kSlotXmlUrl = 19,
    kSlotHtmlUrl = 20,
    kSlotRefreshMinute = 21,
    kOpmlSlotCount = 22,
};

// One subscription: the six attributes as UTF-8 bytes, empty when absent.
struct OpmlOutline {
    std::string title;
    std::string text;
    std::string type;
    std::string xmlUrl;
    std::string htmlUrl;
    std::string refreshminute;
};

class COpmlXml {
public:
    // The click-count address field: at most 19 characters and the end.
    static constexpr size_t kClickCountIpField = 20;

    COpmlXml() = default;
    COpmlXml(const COpmlXml&) = delete;
    COpmlXml& operator=(const COpmlXml&) = delete;

    // Fills the name table with the list's names ("opml", "clickcountip",
    // "head", "body", "outline" and the six attributes).
    void SetDefaultNodeNames();
    // One name; false for a missing name or one over 50 characters.
    bool SetNodeName(int slot, const char* name);

    // Reads the list from a file (opened "rb") or from its bytes. Afterwards
    // Outlines() and ClickCountIp() hold what was read.
    bool LoadXml(const char* fileName);
    bool LoadXmlBytes(const std::string& bytes);

    // Every element below "body", children before their parent.
    const std::vector<OpmlOutline>& Outlines() const { return m_outlines; }
    // The click-count server's dotted address; empty when the list has none
    // or its text does not fit the field (a longer text is refused, never
    // cut into another address).
    const std::string& ClickCountIp() const { return m_clickCountIp; }
    const std::string& GetError() const { return m_strError; }

private:
    // The steps of a load once the document has parsed.
    bool ReadDocument(const TiXmlDocument& document);
    void ReadHead(const TiXmlElement& head);
    bool WalkOutlines(const TiXmlElement* first);
    bool ReadOutline(const TiXmlElement& element, OpmlOutline& outline);
    bool NameIs(const char* name, int slot) const;
    void Clear();

    std::array<std::string, kOpmlSlotCount> m_nodeNames;
    std::vector<OpmlOutline> m_outlines;
    std::string m_clickCountIp;
    std::string m_strError;
};

}  // namespace vexa
