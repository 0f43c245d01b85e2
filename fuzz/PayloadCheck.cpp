// The installer's payload reader on arbitrary bytes: a refusal leaves the
// output alone and names a known reason; an accepted payload lies within the
// bytes, names only safe files and survives being written and read again.
#include "fuzz/FuzzCheck.h"
#include "framework/FileNameRules.h"
#include "setup/Payload.h"

#include <cstring>

namespace vexa::fuzz {
namespace {

uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsKnownRefusal(const std::string& error) {
    for (const char* text : {kPayloadNoFiles, kPayloadInvalidSize, kPayloadNoData, kPayloadInvalidName,
                             kPayloadInvalidRegisterName, kPayloadDuplicateName}) {
        if (error == text) return true;
    }
    return false;
}

bool SameRecords(const Payload& a, const Payload& b) {
    if (a.registerName != b.registerName || a.records.size() != b.records.size()) return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        const PayloadRecord& x = a.records[i];
        const PayloadRecord& y = b.records[i];
        if (x.fileName != y.fileName || x.creationTime != y.creationTime || x.lastAccessTime != y.lastAccessTime ||
            x.lastWriteTime != y.lastWriteTime || x.sizeLow != y.sizeLow || x.dataSize != y.dataSize ||
            x.invalidSize != y.invalidSize)
            return false;
    }
    return true;
}

}  // namespace

std::string CheckPayload(const unsigned char* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    Payload payload;
    payload.registerName = "untouched";
    std::string error = "stale";
    if (!ParsePayload(bytes, payload, error)) {
        if (payload.registerName != "untouched" || !payload.records.empty()) return "a refusal changed the output";
        return IsKnownRefusal(error) ? "" : "a refusal with an unknown text: " + error;
    }
    if (!error.empty()) return "an accepted payload left an error text";
    if (size < kPayloadHeaderSize) return "a payload shorter than its header was accepted";

    const uint32_t count = ReadU32(data);
    if (count == 0 || payload.records.size() != count) return "the record count differs from the header's";
    if (!payload.registerName.empty() && !IsSafePayloadFileName(payload.registerName))
        return "an unsafe register name was accepted";
    // The register name is one of the records; no two records name one file.
    bool registered = payload.registerName.empty();
    for (size_t i = 0; i < payload.records.size(); ++i) {
        registered = registered || SameFileName(payload.records[i].fileName, payload.registerName);
        for (size_t j = i + 1; j < payload.records.size(); ++j)
            if (SameFileName(payload.records[i].fileName, payload.records[j].fileName))
                return "two records name the same file: " + payload.records[i].fileName;
    }
    if (!registered) return "the register name names no record";

    // Contents follow the records back to back.
    size_t expected = kPayloadHeaderSize + kPayloadRecordSize * size_t(count);
    std::vector<PayloadFile> files;
    for (const PayloadRecord& record : payload.records) {
        if (!IsSafePayloadFileName(record.fileName)) return "an unsafe file name was accepted: " + record.fileName;
        if (record.dataOffset != expected || record.dataSize != record.sizeLow)
            return "a record's contents are not where the layout puts them";
        if (record.dataSize > size - record.dataOffset) return "a record's contents run past the end";
        if (record.invalidSize != (record.sizeLow == 0)) return "the empty-file flag is wrong";
        expected += record.dataSize;

        PayloadFile file;
        file.name = record.fileName;
        file.bytes.assign(data + record.dataOffset, data + record.dataOffset + record.dataSize);
        file.creationTime = record.creationTime;
        file.lastAccessTime = record.lastAccessTime;
        file.lastWriteTime = record.lastWriteTime;
        files.push_back(std::move(file));
    }

    // What was read, written again, reads back the same.
    const std::vector<unsigned char> rebuilt = BuildPayload(payload.registerName, files);
    Payload again;
    std::string againError;
    if (!ParsePayload(rebuilt, again, againError)) return "a rebuilt payload was refused: " + againError;
    if (!SameRecords(payload, again)) return "a rebuilt payload reads back differently";
    for (size_t i = 0; i < files.size(); ++i) {
        const PayloadRecord& record = again.records[i];
        if (record.ordinal != i) return "a rebuilt payload has the wrong ordinals";
        if (files[i].bytes.size() != record.dataSize ||
            (record.dataSize && std::memcmp(files[i].bytes.data(), rebuilt.data() + record.dataOffset, record.dataSize)))
            return "a rebuilt payload holds different contents";
    }
    return {};
}

}  // namespace vexa::fuzz
