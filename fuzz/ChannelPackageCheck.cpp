// The channel package on arbitrary bytes: the package check and the read of
// its channel file agree with the archive reader and the gate (a package
// without the entry passes, one whose entry is damaged or not XML fails),
// and the text read passes the channel file reader's check.
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"
#include "player/ChannelXml.h"
#include "skin/ZipReader.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace vexa::fuzz {

std::string CheckChannelPackage(const unsigned char* data, size_t size) {
    const std::vector<unsigned char> package(data, data + size);
    TiXmlDocument check;
    check.Parse("<stale/>");
    const bool valid = IsChannelPackageValid(package, check);
    std::string text = "stale";
    const bool read = ReadChannelFile(package, text);
    if (!read && !text.empty()) return "a failed read left text behind";
    if (!valid && !check.NoChildren()) return "a refused package left its check document filled";
    if (text.find('\0') != std::string::npos) return "the text runs past a zero byte";

    // What the archive reader itself finds.
    CZipReader zip;
    if (size > kMaxChannelPackageBytes || !zip.Open(package)) {
        if (valid || read) return "a package that is no archive passed";
        return {};
    }
    if (!zip.FindEntry([](const ZipEntryName& entry) { return entry.bytes == kChannelFileEntry; })) {
        if (!valid) return "a package without a channel file was refused";
        if (read) return "read a channel file the archive does not hold";
        if (!check.NoChildren()) return "the check document kept an earlier file";
        return {};
    }
    std::vector<unsigned char> entry;
    if (!zip.ReadCurrent(entry, kMaxChannelPackageBytes)) {
        if (valid || read) return "a damaged channel file passed";
        return {};
    }
    if (!read) return "the channel file was not read";
    if (std::string(entry.begin(), entry.end()).compare(0, text.size(), text) != 0 ||
        (text.size() < entry.size() && entry[text.size()] != 0))
        return "the text is not the entry up to its first zero byte";
    TiXmlDocument gate;
    if (valid != LoadXmlBytes(gate, text)) return "the package check and the gate disagree";

    // The text read goes on to the reader, under the reader's own check.
    return CheckChannelXml(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace vexa::fuzz
