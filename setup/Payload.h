// The installer's payload: the layout of the inflated bytes (a header, one
// record per file, then the file contents), its reader and writer, and the
// translation of the installer's status texts. Portable, so the host build
// tests it and the host packer uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// Fixed sizes of the layout. Integers are little-endian; names are ANSI,
// zero-padded, and must end within their field.
constexpr size_t kPayloadNameSize = 260;
constexpr size_t kPayloadHeaderSize = 4 + kPayloadNameSize;                // 264
constexpr size_t kPayloadRecordSize = 4 + 3 * 8 + 4 + 4 + kPayloadNameSize;  // 296

// Texts the reader (and the extraction that follows it) reports. The first
// two are the installer's own; the others refuse what it used to trust.
inline const char kPayloadNoFiles[] = "No file require to extract, process aborted!";
inline const char kPayloadInvalidSize[] = "Invalid data file size, extracting process aborted!";
inline const char kPayloadNoData[] = "No data in the decompressed data file, extracting process aborted!";
inline const char kPayloadInvalidName[] = "Invalid data file name, extracting process aborted!";
inline const char kPayloadInvalidRegisterName[] = "Invalid register file name, extracting process aborted!";
inline const char kPayloadDuplicateName[] = "Duplicate data file name, extracting process aborted!";

struct PayloadRecord {
    uint32_t ordinal = 0;
    // FILETIMEs: 100-ns intervals since 1601-01-01 UTC.
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t sizeHigh = 0;  // carried, never used
    uint32_t sizeLow = 0;
    std::string fileName;
    // Where this file's contents lie in the inflated bytes.
    size_t dataOffset = 0;
    size_t dataSize = 0;
    // sizeLow is 0. The payload still parses (the records before this one
    // are extracted as usual); extraction stops when it reaches this record
    // with kPayloadInvalidSize and rolls back what it wrote.
    bool invalidSize = false;
};

struct Payload {
    std::string registerName;
    std::vector<PayloadRecord> records;
};

// Reads and checks the whole payload before anything is written: the header
// and every record and every file's contents lie within the bytes, every
// name ends within its field, every fileName (and a non-empty registerName)
// is a safe bare name, no two fileNames name the same file and a non-empty
// registerName names one of the records (both compared with SameFileName:
// ASCII letters without regard to case, as "A.DLL" and "a.dll" are one file
// in a Windows folder). Bytes past the last file's contents are ignored.
// On failure returns false with error set to the text to show; out is left
// untouched.
bool ParsePayload(const std::vector<unsigned char>& bytes, Payload& out, std::string& error);

// A bare file name the installer may create in its folders: at most
// kPayloadNameSize - 1 bytes and safe by the shared rule IsSafeBareFileName
// (framework/FileNameRules.h): not empty, no folder part or drive (no '\',
// '/' or ':'), none of the characters Windows refuses in names, not "." or
// "..", not ending in a dot or a space (Windows would drop them), and not a
// device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$,
// with or without an extension, in any case).
bool IsSafePayloadFileName(const std::string& name);

// One file to put in a payload.
struct PayloadFile {
    std::string name;
    std::vector<unsigned char> bytes;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
};

// The payload bytes (not yet compressed) for these files, in order, with
// ordinals 0, 1, ... Names are stored as given, cut to their 260-byte field;
// nothing is checked, so callers that need a valid payload (the packer)
// parse the result back with ParsePayload.
std::vector<unsigned char> BuildPayload(const std::string& registerName, const std::vector<PayloadFile>& files);

// Seconds (and nanoseconds) since 1970-01-01 UTC as a FILETIME; times
// before 1601 give 0.
uint64_t UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds = 0);

// The installer's status texts in the language of the given ANSI code page:
// for 936 the Chinese text of a known English text, as UTF-8 bytes (the
// Windows side converts them for display); any other code page or text
// comes back unchanged.
std::string translateMessage(const std::string& text, unsigned codePage);

}  // namespace vexa
