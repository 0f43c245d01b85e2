// Reading the subscription list: the click-count server from "head", then
// every element below "body" as one subscription, children before parents.
#include "feeds/OpmlXml.h"

#include "feeds/FeedXml.h"

#include <utility>

namespace vexa {
namespace {

const char kNoItem[] = "no item!";

// The attribute slots and the text of a subscription each one fills.
const struct {
    int slot;
    std::string OpmlOutline::*field;
} kAttributes[] = {
    {kSlotTitle, &OpmlOutline::title},   {kSlotText, &OpmlOutline::text},
    {kSlotType, &OpmlOutline::type},     {kSlotXmlUrl, &OpmlOutline::xmlUrl},
    {kSlotHtmlUrl, &OpmlOutline::htmlUrl}, {kSlotRefreshMinute, &OpmlOutline::refreshminute},
};

}  // namespace

void COpmlXml::SetDefaultNodeNames() {
    static const struct {
        int slot;
        const char* name;
    } kNames[] = {
        {kSlotRoot, "opml"},        {kSlotClickCountIp, "clickcountip"}, {kSlotHead, "head"},
        {kSlotBody, "body"},        {kSlotOutline, "outline"},           {kSlotTitle, "title"},
        {kSlotText, "text"},        {kSlotType, "type"},                 {kSlotXmlUrl, "xmlUrl"},
        {kSlotHtmlUrl, "htmlUrl"},  {kSlotRefreshMinute, "refreshminute"},
    };
    for (const auto& entry : kNames) SetNodeName(entry.slot, entry.name);
}

bool COpmlXml::SetNodeName(int slot, const char* name) {
    if (slot < 0 || slot >= kOpmlSlotCount) return true;
    if (!name) return false;
    const std::string text(name);
    if (text.size() > CXmlReader::kMaxNodeName) return false;
    m_nodeNames[static_cast<size_t>(slot)] = text;
    return true;
}

void COpmlXml::Clear() {
    m_outlines.clear();
    // A list without the address must not send clicks to an earlier one.
    m_clickCountIp.clear();
}

bool COpmlXml::LoadXml(const char* fileName) {
    return feedxml::GuardedLoad(
        [&](TiXmlDocument& document) { return feedxml::LoadFile(document, fileName, m_strError); },
        [&](const TiXmlDocument& document) { return ReadDocument(document); }, [&] { Clear(); });
}

bool COpmlXml::LoadXmlBytes(const std::string& bytes) {
    return feedxml::GuardedLoad(
        [&](TiXmlDocument& document) { return feedxml::LoadBytes(document, bytes, m_strError); },
        [&](const TiXmlDocument& document) { return ReadDocument(document); }, [&] { Clear(); });
}

bool COpmlXml::NameIs(const char* name, int slot) const {
    return feedxml::NameIs(name, m_nodeNames[static_cast<size_t>(slot)]);
}

bool COpmlXml::ReadDocument(const TiXmlDocument& document) {
    const TiXmlElement& root = *document.RootElement();
    if (!NameIs(root.Value(), kSlotRoot)) {
        m_strError = feedxml::kWrongRoot;
        return false;
    }
    const TiXmlElement* element = root.FirstChildElement();
    if (!element) {
        m_strError = kNoItem;
        return false;
    }
    if (NameIs(element->Value(), kSlotHead)) {
        ReadHead(*element);
        element = element->NextSiblingElement();
    }
    // "body" must come first or right after "head"; without it the list
    // fails, with no error text of its own.
    if (!element || !NameIs(element->Value(), kSlotBody)) return false;
    if (!WalkOutlines(element->FirstChildElement())) {
        m_outlines.clear();
        return false;
    }
    return true;
}

void COpmlXml::ReadHead(const TiXmlElement& head) {
    for (const TiXmlElement* child = head.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* text = feedxml::ElementText(*child);
        if (!text || !NameIs(child->Value(), kSlotClickCountIp)) continue;
        std::string address;
        if (!feedxml::CopyText(address, text, m_strError)) return;
        // The field holds 19 characters: a longer text is no address of
        // ours, and cutting it could make it another server's.
        m_clickCountIp = address.size() < kClickCountIpField ? address : std::string();
    }
}

// Every element from `first` on, its siblings and all their descendants,
// each after its own children. Walked with an explicit stack: the gate
// bounds the nesting, but the walk needs no stack of the thread either way.
bool COpmlXml::WalkOutlines(const TiXmlElement* first) {
    std::vector<const TiXmlElement*> open;
    for (const TiXmlElement* e = first; e; e = e->FirstChildElement()) open.push_back(e);
    while (!open.empty()) {
        const TiXmlElement* element = open.back();
        open.pop_back();
        OpmlOutline outline;
        if (!ReadOutline(*element, outline)) return false;
        m_outlines.push_back(std::move(outline));
        // The next sibling's innermost first descendants come before it; the
        // parent, still below on the stack, comes after them all.
        for (const TiXmlElement* e = element->NextSiblingElement(); e; e = e->FirstChildElement()) open.push_back(e);
    }
    return true;
}

bool COpmlXml::ReadOutline(const TiXmlElement& element, OpmlOutline& outline) {
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        for (const auto& known : kAttributes) {
            if (!NameIs(attribute->Name(), known.slot)) continue;
            // A later attribute of the same name replaces the earlier text.
            if (!feedxml::CopyText(outline.*known.field, attribute->Value(), m_strError)) return false;
        }
    }
    return true;
}

}  // namespace vexa
