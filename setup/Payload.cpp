// Reading and writing the installer's payload, and its message table.
#include "setup/Payload.h"

#include "framework/FileNameRules.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vexa {
namespace {

// Byte offsets within one 296-byte record: the ordinal at 0, the three FILETIMEs at 4, 12 and 20,
// sizeHigh at 28, sizeLow at 32, and the name field from 36 up to 36 + 260 = 296.
constexpr size_t kRecordCreationOffset = 4;
constexpr size_t kRecordAccessOffset = 12;
constexpr size_t kRecordWriteOffset = 20;
constexpr size_t kRecordSizeHighOffset = 28;
constexpr size_t kRecordSizeLowOffset = 32;
constexpr size_t kRecordNameOffset = 36;

// FILETIME of 1970-01-01 UTC.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;

// Little-endian: the bytes 01 02 03 04 read as 0x04030201. Callers must have checked that four
// bytes lie within the buffer.
uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Low word first, then high, the order PutU64 writes.
uint64_t ReadU64(const unsigned char* p) {
    return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32;
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU64(std::vector<unsigned char>& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}

// A 10-byte name gets 250 zero bytes after it; a name of 260 bytes or more fills the field with no
// terminating zero, which ReadName then refuses.
void PutName(std::vector<unsigned char>& out, const std::string& name) {
    const size_t n = name.size() < kPayloadNameSize ? name.size() : kPayloadNameSize;
    out.insert(out.end(), name.begin(), name.begin() + n);
    out.insert(out.end(), kPayloadNameSize - n, 0);
}

// The name up to its terminating zero; false when the field has none.
bool ReadName(const unsigned char* field, std::string& name) {
    // memchr looks only inside the field, so a name without a zero never reads past its 260 bytes.
    const void* end = std::memchr(field, 0, kPayloadNameSize);
    if (!end)
        return false;
    name.assign(reinterpret_cast<const char*>(field), static_cast<const unsigned char*>(end) - field);
    return true;
}

// True when two records share a name, letters compared without regard to
// case: the second would overwrite the first in the same folder.
bool HasDuplicateName(const std::vector<PayloadRecord>& records) {
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const PayloadRecord& record : records)
        names.push_back(FoldFileNameCase(record.fileName));
    // Sorted, so a hostile count of records costs n log n, not n squared.
    std::sort(names.begin(), names.end());
    // After sorting, equal folded names sit side by side, so one pass with adjacent_find finds any
    // duplicate.
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// A linear scan with SameFileName; it runs once per parse, so it costs n.
bool NamesARecord(const std::vector<PayloadRecord>& records, const std::string& name) {
    return std::any_of(records.begin(), records.end(),
                       [&name](const PayloadRecord& record) { return SameFileName(record.fileName, name); });
}

}  // namespace

// Under 260 bytes, so the field still has room for the terminating zero.
bool IsSafePayloadFileName(const std::string& name) {
    return name.size() < kPayloadNameSize && IsSafeBareFileName(name);
}

bool ParsePayload(const std::vector<unsigned char>& bytes, Payload& out, std::string& error) {
    // Empty input is tested first, so it reports kPayloadNoData rather than kPayloadInvalidSize.
    if (bytes.empty()) {
        error = kPayloadNoData;
        return false;
    }
    if (bytes.size() < kPayloadHeaderSize) {
        error = kPayloadInvalidSize;
        return false;
    }
    const unsigned char* data = bytes.data();
    // The header holds the file count in its first 4 bytes, then the 260-byte register name field.
    const uint32_t fileCount = ReadU32(data);
    if (fileCount == 0) {
        error = kPayloadNoFiles;
        return false;
    }
    // Built in a local, so out is assigned only after every check has passed.
    Payload payload;
    // A register field that starts with a zero gives an empty name, which is accepted and means
    // there is no file to register.
    if (!ReadName(data + 4, payload.registerName) ||
        (!payload.registerName.empty() && !IsSafePayloadFileName(payload.registerName))) {
        error = kPayloadInvalidRegisterName;
        return false;
    }
    // 64-bit sums: a hostile fileCount or size must not wrap around.
    const uint64_t recordsEnd = kPayloadHeaderSize + uint64_t(kPayloadRecordSize) * fileCount;
    if (recordsEnd > bytes.size()) {
        error = kPayloadInvalidSize;
        return false;
    }
    payload.records.reserve(fileCount);
    uint64_t dataOffset = recordsEnd;
    for (uint32_t i = 0; i < fileCount; ++i) {
        // Every record lies within bytes, because recordsEnd was checked against bytes.size()
        // above.
        const unsigned char* r = data + kPayloadHeaderSize + size_t(i) * kPayloadRecordSize;
        PayloadRecord record;
        record.ordinal = ReadU32(r);
        record.creationTime = ReadU64(r + kRecordCreationOffset);
        record.lastAccessTime = ReadU64(r + kRecordAccessOffset);
        record.lastWriteTime = ReadU64(r + kRecordWriteOffset);
        record.sizeHigh = ReadU32(r + kRecordSizeHighOffset);
        record.sizeLow = ReadU32(r + kRecordSizeLowOffset);
        if (!ReadName(r + kRecordNameOffset, record.fileName) || !IsSafePayloadFileName(record.fileName)) {
            error = kPayloadInvalidName;
            return false;
        }
        // Contents follow the records back to back, in record order. With 2 records of 10 and 5
        // bytes, the records end at 856, so the data lies at 856–866 and 866–871. dataOffset never
        // exceeds bytes.size() and sizeLow is below 2^32, so the sum cannot overflow.
        if (dataOffset + record.sizeLow > bytes.size()) {
            error = kPayloadInvalidSize;
            return false;
        }
        record.dataOffset = static_cast<size_t>(dataOffset);
        record.dataSize = record.sizeLow;
        // A zero size is not refused here; it is only flagged, so that extraction can stop at this
        // record.
        record.invalidSize = record.sizeLow == 0;
        dataOffset += record.sizeLow;
        payload.records.push_back(std::move(record));
    }
    if (HasDuplicateName(payload.records)) {
        error = kPayloadDuplicateName;
        return false;
    }
    // The file to register must be one the payload puts in the folder.
    if (!payload.registerName.empty() && !NamesARecord(payload.records, payload.registerName)) {
        error = kPayloadInvalidRegisterName;
        return false;
    }
    out = std::move(payload);
    error.clear();
    return true;
}

std::vector<unsigned char> BuildPayload(const std::string& registerName, const std::vector<PayloadFile>& files) {
    std::vector<unsigned char> out;
    // The exact final size is reserved up front, so the inserts below never reallocate.
    size_t total = kPayloadHeaderSize + kPayloadRecordSize * files.size();
    for (const PayloadFile& f : files)
        total += f.bytes.size();
    out.reserve(total);
    PutU32(out, static_cast<uint32_t>(files.size()));
    PutName(out, registerName);
    for (size_t i = 0; i < files.size(); ++i) {
        const PayloadFile& f = files[i];
        PutU32(out, static_cast<uint32_t>(i));
        PutU64(out, f.creationTime);
        PutU64(out, f.lastAccessTime);
        PutU64(out, f.lastWriteTime);
        // sizeHigh is always written as 0; only sizeLow carries the size.
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(f.bytes.size()));
        PutName(out, f.name);
    }
    for (const PayloadFile& f : files)
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    return out;
}

uint64_t UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds) {
    // 116444736000000000 / 10^7 = 11644473600 seconds from 1601 to 1970.
    constexpr int64_t kSecondsBefore1970 = int64_t(kUnixEpochFileTime / 10000000ull);
    // Times before 1601 would give a negative count, so they clamp to 0.
    if (seconds < -kSecondsBefore1970)
        return 0;
    // For example, seconds 1 and nanoseconds 500 give (11644473600 + 1) × 10^7 + 5 =
    // 116444736010000005. Sub-100-ns parts are dropped.
    return uint64_t(seconds + kSecondsBefore1970) * 10000000ull + nanoseconds / 100;
}

std::string translateMessage(const std::string& text, unsigned codePage) {
    // Only code page 936 has a table.
    if (codePage != 936)
        return text;
    // This source file is UTF-8 and so are these strings in the program;
    // the Windows side turns them into wide text before showing them.
    static const struct {
        const char* english;
        const char* chinese;
    } kTable[] = {
        {"Install", "安装"},
        {"UnInstall", "卸载"},
        {"OK", "确定"},
        {"VEXA Web Player Install", "VEXA 网页播放器安装"},
        {"Please Close Internet Explorer", "请关闭IE浏览器以确保安装正确"},
        {"Preparing data file...", "预备安装数据文件"},
        {"Extracting file information...", "释放文件信息..."},
        {"Fail to create temporary data file, extracting process aborted!", "释放临时文件失败，安装程序终止!"},
        {"Decompress merge data file...", "解压缩安装文件..."},
        {"Initialize file information...", "初始化文件信息..."},
        {"Fail to decompress the data, extracting process aborted!", "解压缩数据失败，安装程序终止!"},
        {"Fail to extract the data, extracting process aborted!", "释放数据失败，安装程序终止!"},
        {"Writing data error, extracting process aborted!", "建立文件失败，安装程序终止!"},
        {"All files successfully ready.", "所有安装文件准备完毕!"},
        {"Update completed.", "更新文件完成!"},
        {"Copying ...", "拷贝文件..."},
        {"Rollback the updated file...", "删除已解压文件..."},
        {"No file require to extract, process aborted!", "没有文件需要释放，安装程序终止!"},
    };
    // Matching is exact and case-sensitive. Texts not in the table, such as kPayloadInvalidSize,
    // come back in English.
    for (const auto& row : kTable) {
        if (text == row.english)
            return row.chinese;
    }
    return text;
}

}  // namespace vexa
