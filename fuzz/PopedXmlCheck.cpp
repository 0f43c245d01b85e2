// The record of shown notices on arbitrary bytes: it loads from memory and
// from a file alike, keeps one entry (at most 32 bytes, a beginning of the
// text) per non-empty "id", finds what it holds, adds at the head within its
// limit, and what it prints always loads again: the same entries when they
// are plain keys, never a record that fails to load.
#include "feeds/PopedXml.h"
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa::fuzz {
namespace {

const char kNotXml[] = "load xml error,maybe file is not XML format!";
const char kNotRss[] = "not rss format file!";

bool WriteWorkFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Keys as the feed reader makes them look: printable, no spaces.
bool Plain(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (entry.empty()) return false;
        for (const char c : entry) {
            if (c < 0x21 || c > 0x7E) return false;
        }
    }
    return true;
}

// Prints the record and loads the text into a second record.
std::string CheckPrint(const CPopedXml& record) {
    const std::vector<std::string> entries = record.Entries();
    std::string text = "stale";
    const bool printed = record.Print(text);
    if (entries.empty()) return printed || !text.empty() ? "printed an empty record" : "";
    if (!printed || text.empty()) return "did not print a record with entries";
    if (text.size() > kMaxXmlFileBytes) return {};  // a record the gate will refuse by its size
    CPopedXml again;
    if (!again.LoadXmlBytes(text)) return "the printed record does not load: " + again.GetError();
    if (again.Entries().size() > entries.size()) return "the printed record grew";
    if (Plain(entries) && again.Entries() != entries) return "the printed record does not read back the same";
    return {};
}

// A 32-digit key from the input and a counter, as the digests look.
std::string Key(const unsigned char* data, size_t size, unsigned n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string key;
    unsigned mix = n * 2654435761u;
    for (size_t i = 0; i < 32; ++i) {
        mix = mix * 31u + (i < size ? data[i] : 0u) + static_cast<unsigned>(i);
        key += kDigits[(mix >> 7) & 15u];
    }
    return key;
}

}  // namespace

std::string CheckPopedXml(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CPopedXml record;
    const bool loaded = record.LoadXmlBytes(bytes);

    const std::string path = WorkPath("fuzz_poped.xml");
    if (WriteWorkFile(path, bytes)) {
        CPopedXml fromFile;
        const bool loadedFile = fromFile.LoadXml(path.c_str());
        std::remove(path.c_str());
        if (loadedFile != loaded || fromFile.Entries() != record.Entries() || fromFile.GetError() != record.GetError())
            return "the file and its bytes load differently";
    }

    TiXmlDocument document;
    if (!LoadXmlBytes(document, bytes) || !document.RootElement()) {
        if (loaded || !record.Entries().empty()) return "read what the gate refuses";
        if (record.GetError() != kNotXml) return "a refused file without the not-XML text";
        return {};
    }
    const TiXmlElement& root = *document.RootElement();
    if (root.ValueStr() != "ids") {
        if (loaded || !record.Entries().empty() || record.GetError() != kNotRss) return "a root other than ids";
        return {};
    }
    if (!loaded) return "refused a record with the right root";

    // One entry per non-empty "id", a beginning of its text: all of it up
    // to 32 bytes, less only the bytes of a character the cut would split.
    const std::vector<std::string> entries = record.Entries();
    size_t i = 0;
    for (const TiXmlElement* id = root.FirstChildElement("id"); id; id = id->NextSiblingElement("id")) {
        if (!id->FirstChild()) continue;
        if (i >= entries.size()) return "fewer entries than ids";
        const std::string text = id->FirstChild()->Value();
        const std::string& entry = entries[i++];
        if (entry.size() > CPopedXml::kEntryChars || text.compare(0, entry.size(), entry) != 0)
            return "an entry is no beginning of its text";
        if (entry.size() + 3 < std::min(text.size(), CPopedXml::kEntryChars)) return "an entry cut too short";
    }
    if (i != entries.size()) return "more entries than ids";
    for (const std::string& entry : entries) {
        if (!entry.empty() && !record.Contains(entry)) return "an entry held is not found";
    }
    if (record.Contains("")) return "the empty key was found";

    std::string complaint = CheckPrint(record);
    if (!complaint.empty()) return complaint;

    // Adding: each key goes to the head; the oldest goes only once more
    // than the limit are held.
    for (unsigned n = 0; n < 53; ++n) {
        const size_t before = record.Entries().size();
        const std::string key = Key(data, size, n);
        record.Add(key);
        const std::vector<std::string> after = record.Entries();
        if (after.empty() || after.front() != key) return "an added key is not the newest entry";
        if (after.size() != (before > CPopedXml::kLimit ? before : before + 1)) return "the limit was not kept";
        if (!record.Contains(key)) return "an added key is not found";
    }
    return CheckPrint(record);
}

}  // namespace vexa::fuzz
