// The common half of the service's XML readers: the TinyXML document, the
// table of element names, the last error text and the walk that turns each
// item element into a record. Each file kind derives and keeps its records.
#pragma once

#include <tinyxml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace vexa {

// Slots of the element-name table. The numbering is shared by all file
// kinds; each kind fills only the slots it reads.
enum NodeSlot : int {
    kSlotRoot = 0,
    kSlotItem = 1,
    kSlotName = 2,
    kSlotId = 3,
    kSlotDescription = 4,
    kSlotImageUrl = 5,
    kSlotUrl = 6,
    kSlotSavePath = 7,
    kSlotSize = 8,
    kSlotVn = 9,
    kSlotAutorun = 10,
    kSlotClickCountIp = 11,
    kSlotParam = 12,
    kNodeSlotCount = 13,
};

class CXmlReader {
public:
    static constexpr size_t kMaxNodeName = 50;

    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;
    virtual ~CXmlReader() = default;

    // Stores one element name. False for a missing name or one longer than
    // kMaxNodeName; a slot outside the table is ignored and reports true.
    bool SetNodeName(int slot, const char* name);
    // The name in a slot; empty for an unset slot or one outside the table.
    const std::string& GetNodeName(int slot) const;

    // Refills the records from a file (opened "rb", closed again). A missing
    // or empty name stores "fileName is NULL!".
    bool LoadXml(const char* fileName);
    // The same from a file the caller opened in binary mode and still owns.
    // Null stands for a file that did not open.
    bool LoadXml(std::FILE* file);
    // The same from the file's bytes.
    bool LoadXmlBytes(const std::string& bytes);

    // dest = text, at most `length` bytes and never past its end. A missing
    // text empties dest, stores "pDes or pSrc is NULL!" and gives false.
    bool CopyText(std::string& dest, const char* text, size_t length);

    const std::string& GetError() const { return m_strError; }

    // The document of the last load; empty after a file that did not open
    // or did not parse, so writing it back never revives an older load.
    TiXmlDocument& Document() { return m_document; }
    const TiXmlDocument& Document() const { return m_document; }
    // Prints the document into a file opened for writing (text mode), as
    // TinyXML prints it. False when writing failed.
    bool WriteDocument(std::FILE* file) const;

protected:
    // reportsMissingFile: whether a file that does not open stores the
    // "not XML" error or fails silently.
    explicit CXmlReader(bool reportsMissingFile) : m_bReportsMissingFile(reportsMissingFile) {}

    void SetError(const char* text) { m_strError = text; }

    // Hooks of the load. ClearRecords empties the list (and any root data);
    // ReadRoot sees the root once its name has been accepted.
    virtual void ClearRecords() = 0;
    virtual void ReadRoot(const TiXmlElement& root) { (void)root; }
    // Whether a first child element not named as slot kSlotItem is passed
    // over (once) before the item walk.
    virtual bool SkipsLeadingOtherElement() const { return false; }
    // One item: BeginRecord, then ReadField for each child whose name is in
    // the table (false stops the load), then EndRecord appends it.
    virtual void BeginRecord() = 0;
    // The item element itself, right after BeginRecord, for a reader that
    // also takes something from its attributes.
    virtual void ReadRecordElement(const TiXmlElement& item) { (void)item; }
    virtual bool ReadField(int slot, const char* text) = 0;
    virtual void EndRecord() = 0;
    // A lock that makes whole loads exclusive, or null when none is needed.
    virtual std::mutex* LoadLock() { return nullptr; }

    // Decimal value of a number field: optional sign and digits after any
    // leading blanks, saturated to the signed 32-bit range; 0 for no digits.
    static int32_t ParseDecimal(const char* text);

private:
    bool LoadUnlocked(std::FILE* file);
    bool LoadBytesUnlocked(const std::string& bytes);
    bool WalkItems(const TiXmlElement& root);
    int FindSlot(const char* name) const;

    TiXmlDocument m_document;
    std::string m_strError;
    std::array<std::string, kNodeSlotCount> m_nodeNames;
    const bool m_bReportsMissingFile;
};

}  // namespace vexa
