// The reader convention shared by the service's XML files: load (UTF-8),
// check the root's name, then walk the item elements into records.
#include "service/XmlReader.h"

#include "framework/XmlGate.h"

#include <cstdint>
#include <limits>

namespace vexa {

namespace {

const char kFileNameMissing[] = "fileName is NULL!";
const char kNotXml[] = "load xml error,maybe file is not XML format!";
const char kWrongRoot[] = "not right root name!";
const char kTextMissing[] = "pDes or pSrc is NULL!";

// Takes the reader's load lock, when it has one, for the scope.
std::unique_lock<std::mutex> LockIfAny(std::mutex* lock) {
    // An empty unique_lock owns nothing, so a reader without a load lock takes no lock and
    // releases nothing on return.
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

}  // namespace

bool CXmlReader::SetNodeName(int slot, const char* name) {
    // Out-of-range slots are accepted silently, so a caller's table may list slots this reader
    // lacks without failing the fill.
    if (slot < 0 || slot >= kNodeSlotCount) return true;
    if (!name) return false;
    const std::string text(name);
    if (text.size() > kMaxNodeName) return false;
    m_nodeNames[static_cast<size_t>(slot)] = text;
    return true;
}

const std::string& CXmlReader::GetNodeName(int slot) const {
    // A static empty string lets any slot number get a reference back.
    static const std::string kNone;
    if (slot < 0 || slot >= kNodeSlotCount) return kNone;
    return m_nodeNames[static_cast<size_t>(slot)];
}

bool CXmlReader::LoadXml(const char* fileName) {
    // The lock covers the clear and the whole load, so a second load cannot interleave its records
    // with this one.
    const std::unique_lock<std::mutex> lock = LockIfAny(LoadLock());
    ClearRecords();
    if (!fileName || !*fileName) {
        SetError(kFileNameMissing);
        return false;
    }
    // The name is a narrow string passed to fopen as is; a file that does not open leaves `file`
    // null, which LoadUnlocked treats as missing.
    std::FILE* file = std::fopen(fileName, "rb");
    const bool loaded = LoadUnlocked(file);
    if (file) std::fclose(file);
    return loaded;
}

bool CXmlReader::LoadXml(std::FILE* file) {
    const std::unique_lock<std::mutex> lock = LockIfAny(LoadLock());
    ClearRecords();
    return LoadUnlocked(file);
}

bool CXmlReader::LoadXmlBytes(const std::string& bytes) {
    const std::unique_lock<std::mutex> lock = LockIfAny(LoadLock());
    ClearRecords();
    return LoadBytesUnlocked(bytes);
}

bool CXmlReader::LoadUnlocked(std::FILE* file) {
    std::string bytes;
    if (!file || !ReadXmlFile(file, bytes)) {
        m_document.Clear();
        // A file that opened but could not be read always stores the error; a file that did not
        // open stores it only when the reader reports missing files.
        if (m_bReportsMissingFile || file) SetError(kNotXml);
        return false;
    }
    return LoadBytesUnlocked(bytes);
}

bool CXmlReader::LoadBytesUnlocked(const std::string& bytes) {
    // Too large, too deep or not XML: the document stays empty.
    if (!vexa::LoadXmlBytes(m_document, bytes) || !m_document.RootElement()) {
        m_document.Clear();
        SetError(kNotXml);
        return false;
    }
    const TiXmlElement& root = *m_document.RootElement();
    // A wrong root keeps the parsed document but leaves the records empty, since ClearRecords ran
    // before the load.
    if (root.ValueStr() != m_nodeNames[kSlotRoot]) {
        SetError(kWrongRoot);
        return false;
    }
    try {
        ReadRoot(root);
        return WalkItems(root);
    } catch (...) {
        // Out of memory while copying texts: no half-filled list survives.
        ClearRecords();
        return false;
    }
}

bool CXmlReader::WalkItems(const TiXmlElement& root) {
    const TiXmlElement* item = root.FirstChildElement();
    // A root with no element children fails the load, so a manifest without items counts as
    // unreadable.
    if (!item) return false;
    if (SkipsLeadingOtherElement() && item->ValueStr() != m_nodeNames[kSlotItem]) {
        item = item->NextSiblingElement();
    }
    for (; item; item = item->NextSiblingElement()) {
        // An item with no child node at all, such as <item/>, makes no record.
        if (!item->FirstChild()) continue;
        BeginRecord();
        ReadRecordElement(*item);
        for (const TiXmlElement* child = item->FirstChildElement(); child; child = child->NextSiblingElement()) {
            const TiXmlNode* content = child->FirstChild();
            // A field element without content, such as <name/>, is skipped and keeps the value
            // BeginRecord gave it.
            if (!content) continue;
            const int slot = FindSlot(child->Value());
            if (slot < 0) continue;
            if (!ReadField(slot, content->Value())) {
                ClearRecords();
                return false;
            }
        }
        EndRecord();
    }
    return true;
}

int CXmlReader::FindSlot(const char* name) const {
    // Slots 0 and 1 name the root and the items, not fields.
    for (int slot = kSlotName; slot < kNodeSlotCount; ++slot) {
        const std::string& known = m_nodeNames[static_cast<size_t>(slot)];
        if (!known.empty() && known == name) return slot;
    }
    return -1;
}

bool CXmlReader::CopyText(std::string& dest, const char* text, size_t length) {
    dest.clear();
    if (!text) {
        SetError(kTextMissing);
        return false;
    }
    // Stop at the text's end even when `length` claims more, and keep at most
    // `length` bytes so the copy is always a complete text.
    size_t n = 0;
    while (n < length && text[n] != '\0') ++n;
    // For text "abc" and length 10 the copy is "abc"; for length 2 it is "ab".
    dest.assign(text, n);
    return true;
}

bool CXmlReader::WriteDocument(std::FILE* file) const {
    if (!file) return false;
    m_document.Print(file, 0);
    // Print reports no errors itself, so the flush and the stream's error flag decide the result.
    return std::fflush(file) == 0 && !std::ferror(file);
}

int32_t CXmlReader::ParseDecimal(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // The negative limit is one larger: for "-2147483649" the value stops at 2147483648 and its
    // negation is exactly the int32 minimum.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Example: "99999999999" passes the limit at its tenth digit and ends as 2147483647; "
        // +42abc" stops at the letter and gives 42.
        if (value > limit) value = limit;  // saturate instead of overflowing
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace vexa
