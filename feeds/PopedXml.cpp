// The record of shown notices: a list of keys, newest first, read from and
// printed as <ids><id>key</id>...</ids>. Every operation holds the record's
// lock: the window thread looks keys up while a notice worker adds them.
#include "feeds/PopedXml.h"

#include "feeds/FeedXml.h"

#include <cstring>
#include <memory>

namespace vexa {
namespace {

const char kRootName[] = "ids";
const char kEntryName[] = "id";

// At most the first kEntryChars bytes of `text`, never ending inside a
// character as TinyXML reads one (a lead byte takes the bytes its UTF-8
// length names, whatever they are). A cut character printed into the
// record would swallow the end tag after it, and the whole record would no
// longer load.
std::string EntryText(const char* text) {
    const size_t limit = std::min(std::strlen(text), CPopedXml::kEntryChars);
    size_t end = 0;
    while (end < limit) {
        const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(text[end])];
        const size_t next = end + static_cast<size_t>(length > 0 ? length : 1);
        if (next > limit) break;
        end = next;
    }
    return std::string(text, end);
}

}  // namespace

bool CPopedXml::LoadXml(const char* fileName) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
    try {
        TiXmlDocument document;
        return feedxml::LoadFile(document, fileName, m_strError) && ReadDocument(document);
    } catch (...) {
        m_entries.clear();
        return false;
    }
}

bool CPopedXml::LoadXmlBytes(const std::string& bytes) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
    try {
        TiXmlDocument document;
        return feedxml::LoadBytes(document, bytes, m_strError) && ReadDocument(document);
    } catch (...) {
        m_entries.clear();
        return false;
    }
}

bool CPopedXml::ReadDocument(const TiXmlDocument& document) {
    const TiXmlElement& root = *document.RootElement();
    if (root.ValueStr() != kRootName) {
        m_strError = feedxml::kNotRss;
        return false;
    }
    // Every entry of the file, however many: the limit applies to adding.
    for (const TiXmlElement* id = root.FirstChildElement(); id; id = id->NextSiblingElement()) {
        const char* text = feedxml::ElementText(*id);
        if (text && id->ValueStr() == kEntryName) m_entries.push_back(EntryText(text));
    }
    return true;
}

bool CPopedXml::Contains(const std::string& key) const {
    if (key.empty()) return false;
    const std::lock_guard<std::mutex> lock(m_lock);
    for (const std::string& entry : m_entries) {
        if (entry == key) return true;
    }
    return false;
}

void CPopedXml::Add(const std::string& key) {
    std::string entry = EntryText(key.c_str());
    if (entry.empty()) return;
    const std::lock_guard<std::mutex> lock(m_lock);
    try {
        // One over the limit stays: the oldest goes only once more than
        // kLimit are held, so the record keeps the newest kLimit + 1.
        if (m_entries.size() > kLimit) m_entries.pop_back();
        m_entries.insert(m_entries.begin(), std::move(entry));
    } catch (...) {
        // Out of memory: the key is not recorded and may be shown again.
    }
}

void CPopedXml::Clear() {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

bool CPopedXml::Print(std::string& text) const {
    text.clear();
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_entries.empty()) return false;
    try {
        TiXmlDocument document;
        document.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "UTF-8", "yes").release());
        TiXmlElement* root = static_cast<TiXmlElement*>(
            document.LinkEndChild(std::make_unique<TiXmlElement>(kRootName).release()));
        for (const std::string& entry : m_entries) {
            auto id = std::make_unique<TiXmlElement>(kEntryName);
            id->LinkEndChild(std::make_unique<TiXmlText>(entry.c_str()).release());
            root->LinkEndChild(id.release());
        }
        TiXmlPrinter printer;
        document.Accept(&printer);
        text = printer.Str();
        return true;
    } catch (...) {
        text.clear();
        return false;
    }
}

std::vector<std::string> CPopedXml::Entries() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

std::string CPopedXml::GetError() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_strError;
}

}  // namespace vexa
