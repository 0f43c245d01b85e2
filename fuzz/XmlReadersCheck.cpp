// The manifest and content-list readers on arbitrary bytes, from memory and
// from a file, through the XML gate: they agree with each other and with
// the gate, never keep records of a refused file, and keep their texts as
// the reader convention says.
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"
#include "service/ContentXml.h"
#include "service/UpdateXml.h"

#include <tinyxml.h>

#include <cstdio>

namespace vexa::fuzz {
namespace {

const char kNotXml[] = "load xml error,maybe file is not XML format!";

bool WriteWorkFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The gate's verdict for a reader whose root is `root`.
bool GateAccepts(const std::string& bytes, const char* root) {
    TiXmlDocument document;
    return LoadXmlBytes(document, bytes) && document.RootElement() && document.RootElement()->ValueStr() == root;
}

template <class Reader>
std::string CheckReader(Reader& fromBytes, Reader& fromFile, const std::string& bytes, const char* root,
                        const char* fileName) {
    const bool loadedBytes = fromBytes.LoadXmlBytes(bytes);
    if (!WriteWorkFile(WorkPath(fileName), bytes)) return {};  // nowhere to write: the memory load was checked
    const bool loadedFile = fromFile.LoadXml(WorkPath(fileName).c_str());
    std::remove(WorkPath(fileName).c_str());
    if (loadedBytes != loadedFile) return std::string(root) + ": the file and its bytes load differently";
    if (fromBytes.Items().size() != fromFile.Items().size()) return std::string(root) + ": record counts differ";
    if (loadedBytes && !GateAccepts(bytes, root)) return std::string(root) + ": loaded what the gate refuses";
    if (!loadedBytes && !fromBytes.Items().empty()) return std::string(root) + ": records kept after a failed load";
    if (!GateAccepts(bytes, root) && !loadedBytes && fromBytes.GetError().empty())
        return std::string(root) + ": refused without an error text";
    if (bytes.size() > kMaxXmlFileBytes && fromBytes.GetError() != kNotXml)
        return std::string(root) + ": a file over the cap";
    return {};
}

}  // namespace

std::string CheckXmlReaders(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    CUpdateXml manifest, manifestFile;
    FillUpdateNameTable(manifest);
    FillUpdateNameTable(manifestFile);
    std::string complaint = CheckReader(manifest, manifestFile, bytes, "update", "fuzz_update.xml");
    if (!complaint.empty()) return complaint;

    CContentXml content, contentFile;
    FillContentNameTable(content);
    FillContentNameTable(contentFile);
    complaint = CheckReader(content, contentFile, bytes, "content", "fuzz_content.xml");
    if (!complaint.empty()) return complaint;
    if (content.ClickCountAddress().size() >= CContentXml::kClickCountAddressSize)
        return "content: the click-count address outgrew its field";
    // The download check agrees with the gate.
    if (content.ValidateXml(bytes, "content") != GateAccepts(bytes, "content"))
        return "content: the download check and the gate disagree";
    return {};
}

}  // namespace vexa::fuzz
