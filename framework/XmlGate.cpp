// The XML gate. The nesting count walks the text with TinyXML's own token
// parsers (attributes, texts, comments, declarations, unknown tags) and
// replaces only its recursive part, the element, with a loop over an
// explicit stack. A token therefore ends exactly where TinyXML ends it,
// whatever odd bytes it holds (a UTF-8 lead byte swallowing a '<', an
// entity, a quote), and the count cannot fall behind TinyXML's recursion.
#include "framework/XmlGate.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa {
namespace {

constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

// Derived only to reach TinyXML's protected scanning helpers.
class CNestingCounter : public TiXmlBase {
public:
    explicit CNestingCounter(int limit) : m_limit(limit) {}

    int Count(const char* p) {
        p = SkipWhiteSpace(p, kEncoding);
        while (p && *p && m_deepest <= m_limit) {
            const NodeKind kind = Identify(p);
            if (kind == NodeKind::None) break;
            p = kind == NodeKind::Element ? ParseElementTree(p) : ParseLeaf(kind, p);
            p = SkipWhiteSpace(p, kEncoding);
        }
        return m_deepest;
    }

    // TiXmlBase's node interface; the counter is no node.
    void Print(FILE*, int) const override {}
    const char* Parse(const char*, TiXmlParsingData*, TiXmlEncoding) override { return nullptr; }

private:
    enum class NodeKind { None, Declaration, Comment, CData, Unknown, Element };

    // What TiXmlNode::Identify decides at `p`.
    static NodeKind Identify(const char* p) {
        p = SkipWhiteSpace(p, kEncoding);
        if (!p || !*p || *p != '<') return NodeKind::None;
        if (StringEqual(p, "<?xml", true, kEncoding)) return NodeKind::Declaration;
        if (StringEqual(p, "<!--", false, kEncoding)) return NodeKind::Comment;
        if (StringEqual(p, "<![CDATA[", false, kEncoding)) return NodeKind::CData;
        if (StringEqual(p, "<!", false, kEncoding)) return NodeKind::Unknown;
        if (IsAlpha(static_cast<unsigned char>(p[1]), kEncoding) || p[1] == '_') return NodeKind::Element;
        return NodeKind::Unknown;
    }

    // Nodes that hold no elements are parsed by TinyXML itself.
    static const char* ParseLeaf(NodeKind kind, const char* p) {
        switch (kind) {
        case NodeKind::Declaration: {
            TiXmlDeclaration node;
            return node.Parse(p, nullptr, kEncoding);
        }
        case NodeKind::Comment: {
            TiXmlComment node;
            return node.Parse(p, nullptr, kEncoding);
        }
        case NodeKind::CData: {
            TiXmlText node("");
            node.SetCDATA(true);
            return node.Parse(p, nullptr, kEncoding);
        }
        default: {
            TiXmlUnknown node;
            return node.Parse(p, nullptr, kEncoding);
        }
        }
    }

    // The start tag of an element at `p`, as TiXmlElement::Parse reads it:
    // the name, the attributes, then "/>" (no content) or ">" (content
    // follows). Null when TinyXML would fail here.
    static const char* ParseStartTag(const char* p, std::string& endTag, bool& hasContent) {
        p = SkipWhiteSpace(p, kEncoding);
        if (!p || *p != '<') return nullptr;
        p = SkipWhiteSpace(p + 1, kEncoding);
        std::string name;
        p = ReadName(p, &name, kEncoding);
        if (!p || !*p) return nullptr;
        endTag = "</" + name;
        while (p && *p) {
            p = SkipWhiteSpace(p, kEncoding);
            if (!p || !*p) return nullptr;
            if (*p == '/') {
                ++p;
                if (*p != '>') return nullptr;
                hasContent = false;
                return p + 1;
            }
            if (*p == '>') {
                hasContent = true;
                return p + 1;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, kEncoding);
            if (!p || !*p) return nullptr;
        }
        return nullptr;
    }

    // One element with everything inside it, TiXmlElement::Parse and
    // ReadValue unrolled: each open element is an entry on `open`.
    const char* ParseElementTree(const char* p) {
        std::vector<std::string> open;
        bool hasContent = false;
        std::string endTag;
        // An element counts from its start tag on, empty or not: TinyXML
        // has entered its parse either way.
        Reached(1);
        p = ParseStartTag(p, endTag, hasContent);
        if (!p || !hasContent) return p;
        open.push_back(endTag);

        const char* withWhiteSpace = p;
        p = SkipWhiteSpace(p, kEncoding);
        while (!open.empty() && m_deepest <= m_limit) {
            if (!p || !*p) return nullptr;  // the content ended before the end tag
            if (*p != '<') {
                TiXmlText text("");
                p = text.Parse(IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, kEncoding);
            } else if (StringEqual(p, "</", false, kEncoding)) {
                if (!StringEqual(p, open.back().c_str(), false, kEncoding)) return nullptr;
                p = SkipWhiteSpace(p + open.back().size(), kEncoding);
                if (!p || *p != '>') return nullptr;
                ++p;
                open.pop_back();
                if (open.empty()) return p;
            } else {
                const NodeKind kind = Identify(p);
                if (kind == NodeKind::None) return nullptr;
                if (kind == NodeKind::Element) {
                    Reached(open.size() + 1);
                    p = ParseStartTag(p, endTag, hasContent);
                    if (p && hasContent) open.push_back(endTag);
                } else {
                    p = ParseLeaf(kind, p);
                }
            }
            withWhiteSpace = p;
            p = SkipWhiteSpace(p, kEncoding);
        }
        return nullptr;  // deeper than the limit: counting stops
    }

    void Reached(size_t depth) {
        if (static_cast<int>(depth) > m_deepest) m_deepest = static_cast<int>(depth);
    }

    const int m_limit;
    int m_deepest = 0;
};

}  // namespace

std::string NormalizeXmlText(const std::string& bytes) {
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    std::string text;
    text.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        if (i + 1 < end && bytes[i + 1] == '\n') ++i;
    }
    return text;
}

int MeasureXmlNesting(const std::string& text, int limit) {
    if (text.empty()) return 0;
    CNestingCounter counter(limit);
    return counter.Count(text.c_str());
}

namespace {

// TinyXML prints a declaration's values as they are, unescaped, inside
// double quotes. A value holding quotes or markup would print as something
// else than was read (an item out of thin air, say), so such a document is
// no document of ours.
bool HasPlainDeclarations(const TiXmlDocument& document) {
    auto plain = [](const char* value) { return !value || !std::strpbrk(value, "<>&\"'"); };
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        const TiXmlDeclaration* declaration = node->ToDeclaration();
        if (declaration && !(plain(declaration->Version()) && plain(declaration->Encoding()) &&
                             plain(declaration->Standalone())))
            return false;
    }
    return true;
}

}  // namespace

bool LoadXmlBytes(TiXmlDocument& document, const std::string& bytes) {
    document.Clear();
    if (bytes.size() > kMaxXmlFileBytes) return false;
    const std::string text = NormalizeXmlText(bytes);
    if (MeasureXmlNesting(text, kMaxXmlNesting) > kMaxXmlNesting) return false;
    document.Parse(text.c_str(), nullptr, kEncoding);
    if (!document.Error() && HasPlainDeclarations(document)) return true;
    // A failed parse may leave part of the tree behind.
    document.Clear();
    return false;
}

bool ReadXmlFile(std::FILE* file, std::string& bytes) {
    bytes.clear();
    if (!file) return false;
    char block[64 * 1024];
    while (bytes.size() <= kMaxXmlFileBytes) {
        const size_t got = std::fread(block, 1, sizeof(block), file);
        bytes.append(block, got);
        if (got < sizeof(block)) return !std::ferror(file);
    }
    return true;  // over the cap: the caller refuses it by its size
}

}  // namespace vexa
