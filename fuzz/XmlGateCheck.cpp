// The XML gate against TinyXML itself: however a text hides its depth, the
// gate's count is never below the nesting TinyXML's parser reaches (the tree
// it leaves behind, also after a failed parse). A text the gate lets through
// parses as TinyXML parses it, and nothing of a refused text stays.
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"

#include <tinyxml.h>

#include <utility>
#include <vector>

namespace vexa::fuzz {
int ElementTreeDepth(const TiXmlDocument& document) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> open{{&document, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (depth > deepest) deepest = depth;
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->ToElement()) open.push_back({child, depth + 1});
    }
    return deepest;
}

std::string CheckXmlGate(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = NormalizeXmlText(bytes);
    // Inputs are a few kilobytes: TinyXML's recursion is safe at their depth.
    const int counted = MeasureXmlNesting(text, 1 << 20);
    TiXmlDocument reference;
    reference.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const int reached = ElementTreeDepth(reference);
    if (counted < reached)
        return "the gate counted " + std::to_string(counted) + " levels where TinyXML reached " +
               std::to_string(reached);
    if (MeasureXmlNesting(text, 3) > 4) return "counting went on past the limit";

    TiXmlDocument gated;
    const bool loaded = LoadXmlBytes(gated, bytes);
    if (!loaded && gated.FirstChild()) return "a refused text left part of its tree";
    if (loaded && (reference.Error() || counted > kMaxXmlNesting)) return "the gate let through a text it refuses";
    if (loaded) {
        TiXmlPrinter a, b;
        gated.Accept(&a);
        reference.Accept(&b);
        if (a.Str() != b.Str()) return "the gate's document differs from TinyXML's";
    }
    return {};
}

}  // namespace vexa::fuzz
