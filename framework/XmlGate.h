// The one way XML bytes reach TinyXML: a size cap, then a nesting bound,
// then the parse. TinyXML parses, prints and frees elements recursively, so
// a deeply nested file would overflow the stack; every reader and every
// download check goes through here first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class TiXmlDocument;

namespace vexa {

// Our XML files are a few kilobytes; anything past this is refused unread.
constexpr size_t kMaxXmlFileBytes = 4u * 1024u * 1024u;
// Real files nest four levels deep.
constexpr int kMaxXmlNesting = 256;

// The text TinyXML's file loader parses: the bytes up to the first zero
// byte, with CR LF and lone CR turned into LF.
std::string NormalizeXmlText(const std::string& bytes);

// How deep TinyXML's parser recurses into elements on `text` (already
// normalised): the deepest element nesting it reaches before the text ends
// or the parse fails, counted with TinyXML's own token rules so that no
// text can nest deeper than this says. Counting stops at limit + 1.
int MeasureXmlNesting(const std::string& text, int limit);

// Parses `bytes` (UTF-8) into `document` the way its file loader would.
// False, with the document emptied, for more than kMaxXmlFileBytes, for
// nesting deeper than kMaxXmlNesting, for a text TinyXML refuses, and for an
// XML declaration whose values hold quotes or markup (TinyXML would print
// them unescaped, so the file would not read back as it was checked).
bool LoadXmlBytes(TiXmlDocument& document, const std::string& bytes);

// Reads what is left of an open file, at most kMaxXmlFileBytes + 1 bytes
// (so a larger file shows as too large). False when it cannot be read.
bool ReadXmlFile(std::FILE* file, std::string& bytes);

}  // namespace vexa
