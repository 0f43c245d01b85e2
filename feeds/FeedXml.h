// What the feed reader's XML readers share: their error texts, the load of a
// file or of bytes through the XML gate, and the text and number rules of the
// reader convention. Private to the feed readers; portable.
#pragma once

#include "framework/XmlGate.h"
#include "service/XmlReader.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vexa::feedxml {

inline constexpr char kFileNameMissing[] = "fileName is NULL!";
inline constexpr char kNotXml[] = "load xml error,maybe file is not XML format!";
inline constexpr char kWrongRoot[] = "not right root name!";
inline constexpr char kNotRss[] = "not rss format file!";
inline constexpr char kTextMissing[] = "pDes or pSrc is NULL!";

// Parses `bytes` through the gate; a refused text (too large, too deep, not
// XML, no root element) stores the "not XML" text and leaves `document`
// empty.
inline bool LoadBytes(TiXmlDocument& document, const std::string& bytes, std::string& error) {
    if (vexa::LoadXmlBytes(document, bytes) && document.RootElement()) return true;
    document.Clear();
    error = kNotXml;
    return false;
}

// The same from a file opened "rb" and closed again before the parse. A
// missing or empty name stores "fileName is NULL!"; a file that does not
// open or read counts as not XML.
inline bool LoadFile(TiXmlDocument& document, const char* fileName, std::string& error) {
    document.Clear();
    if (!fileName || !*fileName) {
        error = kFileNameMissing;
        return false;
    }
    std::string bytes;
    std::FILE* file = std::fopen(fileName, "rb");
    const bool read = file && ReadXmlFile(file, bytes);
    if (file) std::fclose(file);
    if (!read) {
        error = kNotXml;
        return false;
    }
    return LoadBytes(document, bytes, error);
}

// Runs `clear`, parses with `load` into a fresh document and hands it to
// `read`. Anything thrown (out of memory while copying texts) runs `clear`
// again, so no half-read records survive.
template <typename Load, typename Read, typename Clear>
bool GuardedLoad(Load load, Read read, Clear clear) {
    clear();
    try {
        TiXmlDocument document;
        return load(document) && read(document);
    } catch (...) {
        clear();
        return false;
    }
}

// The text of an element: the value of its first child node. Null for an
// element without any child node, which the readers pass over.
inline const char* ElementText(const TiXmlElement& element) {
    const TiXmlNode* content = element.FirstChild();
    return content ? content->Value() : nullptr;
}

// The reader convention's copy: dest = text; a missing text empties dest,
// stores "pDes or pSrc is NULL!" and gives false.
inline bool CopyText(std::string& dest, const char* text, std::string& error) {
    dest.clear();
    if (!text) {
        error = kTextMissing;
        return false;
    }
    dest = text;
    return true;
}

// Names of the name tables are compared over at most their 50 characters.
inline bool NameIs(const char* name, const std::string& tableName) {
    return name && !tableName.empty() && std::strncmp(name, tableName.c_str(), CXmlReader::kMaxNodeName) == 0;
}

// The reader convention's decimal value (leading blanks, a sign, digits,
// saturated to 32 bits, 0 without digits), reached through a class that
// only lifts its access; it is never built.
struct DecimalRule : CXmlReader {
    using CXmlReader::ParseDecimal;
};

inline int32_t DecimalValue(const char* text) { return DecimalRule::ParseDecimal(text); }

}  // namespace vexa::feedxml
