// TinyXML on arbitrary bytes read as UTF-8, as every reader loads its file.
// The text is parsed from an allocation of exactly its size plus the
// terminating zero, so a read past the end shows under the address
// sanitizer; and it is parsed again with bytes after the zero that would
// complete a document if they were read, so the same fault also shows as a
// changed result where there is no sanitizer (the test programs under Wine).
#include "fuzz/FuzzCheck.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>

namespace vexa::fuzz {
namespace {

struct Outcome {
    bool error = false;
    int errorId = 0;
    int errorRow = 0;
    int errorColumn = 0;
    bool stoppedInside = true;  // the position Parse returned lies within the text
    std::string printed;        // the document, when it loaded
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.error == b.error && a.errorId == b.errorId && a.errorRow == b.errorRow &&
           a.errorColumn == b.errorColumn && a.printed == b.printed;
}

Outcome Parse(const char* text, size_t size) {
    Outcome outcome;
    TiXmlDocument doc;
    const char* end = doc.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    outcome.error = doc.Error();
    outcome.errorId = doc.ErrorId();
    outcome.errorRow = doc.ErrorRow();
    outcome.errorColumn = doc.ErrorCol();
    outcome.stoppedInside = !end || (end >= text && end <= text + size);
    if (!outcome.error) {
        TiXmlPrinter printer;
        doc.Accept(&printer);
        outcome.printed = printer.Str();
    }
    return outcome;
}

// After the terminating zero: the rest of an unfinished character, then the
// close of a text in <a> or of an attribute value of <a x=".
const char* const kTrailers[] = {"xx</a>", "xx\"/>"};

}  // namespace

std::string CheckTinyXml(const unsigned char* data, size_t size) {
    std::unique_ptr<char[]> exact(new char[size + 1]);
    if (size) std::memcpy(exact.get(), data, size);
    exact[size] = '\0';
    const Outcome outcome = Parse(exact.get(), size);
    if (!outcome.stoppedInside) return "Parse returned a position past the end of the text";

    for (const char* trailer : kTrailers) {
        const size_t extra = std::strlen(trailer) + 1;
        std::unique_ptr<char[]> padded(new char[size + 1 + extra]);
        if (size) std::memcpy(padded.get(), data, size);
        padded[size] = '\0';
        std::memcpy(padded.get() + size + 1, trailer, extra);
        const Outcome again = Parse(padded.get(), size);
        if (!again.stoppedInside) return "Parse returned a position past the end of the text";
        if (!(again == outcome))
            return std::string("bytes after the end of the text changed the result (") + trailer + ")";
    }
    return {};
}

}  // namespace vexa::fuzz
