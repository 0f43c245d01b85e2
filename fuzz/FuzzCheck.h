// Checks shared by the fuzz targets and the unit tests. Each check feeds one
// input to one entry point that takes untrusted bytes and returns what is
// wrong with the result (empty when nothing is). The fuzz targets abort on a
// complaint; the test programs replay the regression inputs kept under
// fuzz/regressions through the same checks. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TiXmlDocument;

namespace vexa::fuzz {

using Check = std::string (*)(const unsigned char* data, size_t size);

// The checks, one per fuzz target (fuzz/CMakeLists.txt names the target and
// the source file of each).
std::string CheckZipReader(const unsigned char* data, size_t size);
std::string CheckPayload(const unsigned char* data, size_t size);
std::string CheckInflate(const unsigned char* data, size_t size);
std::string CheckServiceRules(const unsigned char* data, size_t size);
std::string CheckClickRequest(const unsigned char* data, size_t size);
std::string CheckCommandLine(const unsigned char* data, size_t size);
std::string CheckInstallFolder(const unsigned char* data, size_t size);
std::string CheckTinyXml(const unsigned char* data, size_t size);
std::string CheckXmlGate(const unsigned char* data, size_t size);
std::string CheckXmlReaders(const unsigned char* data, size_t size);
std::string CheckOpmlXml(const unsigned char* data, size_t size);
std::string CheckRssXml(const unsigned char* data, size_t size);
std::string CheckPopedXml(const unsigned char* data, size_t size);
std::string CheckGmtTime(const unsigned char* data, size_t size);
std::string CheckChannelXml(const unsigned char* data, size_t size);
std::string CheckChannelPackage(const unsigned char* data, size_t size);
std::string CheckMjpegStream(const unsigned char* data, size_t size);
std::string CheckLiveChannels(const unsigned char* data, size_t size);

// How deep the elements of a document go (the document itself is 0),
// walked without recursion; also for the part a failed parse left behind.
int ElementTreeDepth(const TiXmlDocument& document);

// Splits a text into exactly `count` fields at '\n' (the separator itself is
// dropped); the last field takes the rest, newlines included, and fields the
// text runs out before are empty. Inputs stay readable this way, and every
// byte but the separator can still reach every field.
template <class Text>
std::vector<Text> SplitFields(const Text& text, size_t count) {
    std::vector<Text> fields(count);
    size_t start = 0;
    for (size_t i = 0; i + 1 < count && start <= text.size(); ++i) {
        const size_t end = text.find(typename Text::value_type('\n'), start);
        if (end == Text::npos) {
            fields[i] = text.substr(start);
            start = text.size() + 1;
            break;
        }
        fields[i] = text.substr(start, end - start);
        start = end + 1;
    }
    if (count > 0 && start <= text.size()) fields[count - 1] = text.substr(start);
    return fields;
}

// The bytes as UTF-16LE code units (the launcher's wide texts); an odd last
// byte is dropped.
std::wstring Utf16Units(const unsigned char* data, size_t size);

// Where a check that needs files puts them: a private temporary folder in
// the fuzz targets, the current folder (the test's own) otherwise.
void SetWorkFolder(const std::string& folder);
std::string WorkPath(const std::string& name);

struct RegressionInput {
    std::string path;
    std::vector<unsigned char> bytes;
};

// Every file in fuzz/regressions/<folder>, in name order; none when the
// folder does not exist (a target with no regression input yet).
std::vector<RegressionInput> RegressionInputs(const std::string& folder);

// Runs `check` on every input of the folder and returns one line per
// complaint ("<path>: <complaint>"); empty when all pass.
std::string ReplayRegressions(Check check, const std::string& folder);

}  // namespace vexa::fuzz
