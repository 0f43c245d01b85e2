// The reader of the update manifest "update.xml": one UpdateItem per item
// element under the root "update".
#pragma once

#include "service/ServiceRules.h"
#include "service/XmlReader.h"

#include <vector>

namespace vexa {

class CUpdateXml : public CXmlReader {
public:
    // A manifest that does not open fails without an error text: a missing
    // local manifest is the ordinary first run.
    CUpdateXml() : CXmlReader(false) {}

    const std::vector<UpdateItem>& Items() const { return m_items; }
    // Writable for the manifest comparison, which marks items needing update.
    std::vector<UpdateItem>& Items() { return m_items; }

protected:
    void ClearRecords() override { m_items.clear(); }
    void BeginRecord() override { m_current = UpdateItem(); }
    // The item's "sha256" attribute, which signed manifests carry.
    void ReadRecordElement(const TiXmlElement& item) override;
    bool ReadField(int slot, const char* text) override;
    void EndRecord() override { m_items.push_back(m_current); }

private:
    std::vector<UpdateItem> m_items;
    UpdateItem m_current;
};

// Fills a manifest reader's element-name table as the service start does:
// 0 "update", 1 "item", 2 "name", 3 "id", 6 "url", 7 "savepath", 8 "size",
// 9 "vn", 10 "autorun", 12 "param".
bool FillUpdateNameTable(CUpdateXml& reader);

}  // namespace vexa
