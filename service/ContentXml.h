// The reader of the content list "content.xml": one ContentItem per tile
// under the root "content", and the click-count server address the root
// names. It also owns the document that checks every downloaded XML file.
#pragma once

#include "service/XmlReader.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

// One tile, fields in the content list's record order.
struct ContentItem {
    std::string name;         // caption (UTF-8), key of the launch action
    std::string id;           // item key (system code page)
    std::string url;          // target of the launch action
    std::string description;  // tooltip text (UTF-8)
    std::string imageurl;     // full URL of the tile picture
};

class CContentXml : public CXmlReader {
public:
    // The root attribute is kept in a text of this size, terminator included.
    static constexpr size_t kClickCountAddressSize = 20;

    // A content list that does not open stores the "not XML" error text.
    CContentXml() : CXmlReader(true) {}

    // Rebuilt only by a load; readers take no lock.
    const std::vector<ContentItem>& Items() const { return m_items; }
    // The value of the root's first attribute, whatever its name, cut to
    // kClickCountAddressSize - 1 bytes; empty when the root has none.
    const std::string& ClickCountAddress() const { return m_strClickCountAddress; }

    // The second document, for checking downloads and the local copy.
    TiXmlDocument& ValidationDocument() { return m_validation; }
    // Whether `bytes` pass the XML gate and parse with a root element named
    // `rootName` (any root when null). The content thread and the update
    // thread both check downloads here, one at a time.
    bool ValidateXml(const std::string& bytes, const char* rootName);

protected:
    void ClearRecords() override;
    void ReadRoot(const TiXmlElement& root) override;
    bool SkipsLeadingOtherElement() const override { return true; }
    void BeginRecord() override { m_current = ContentItem(); }
    bool ReadField(int slot, const char* text) override;
    void EndRecord() override { m_items.push_back(m_current); }
    // The content thread and the window thread both load the list.
    std::mutex* LoadLock() override { return &m_loadLock; }

private:
    std::vector<ContentItem> m_items;
    ContentItem m_current;
    std::string m_strClickCountAddress;
    std::mutex m_loadLock;
    TiXmlDocument m_validation;
    std::mutex m_validationLock;  // guards m_validation
};

// Fills the content reader's element-name table as the service start does:
// 0 "content", 1 "item", 2 "name", 3 "id", 4 "description", 5 "imageurl",
// 6 "url", 11 "clickcountip".
bool FillContentNameTable(CContentXml& reader);

}  // namespace vexa
