// The installer's payload (layout, reader, refusals, the empty-file flag),
// the streaming inflate of its packed data file, the message table, and, in
// the host build, the packer from files on disk to a payload that parses.
#include "fuzz/FuzzCheck.h"
#include "setup/Inflate.h"
#include "setup/Payload.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the characters byte for byte, so a text with non-ASCII characters keeps whatever encoding
// the source file gave it.
Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Data that deflate cannot shrink much, so it spans several buffers.
Bytes Noise(size_t size, uint32_t seed) {
    Bytes out(size);
    for (auto& b : out) {
        // One linear congruential step modulo 2^32 through unsigned wrap-around. Only the top byte
        // is kept because the low bits of such a step cycle quickly. The same seed always yields
        // the same bytes, so a failure repeats from run to run.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    return out;
}

Bytes Compress(const Bytes& data) {
    // compressBound is the largest size compress2 can need. compress2 then lowers size to the
    // bytes it actually used, and the resize keeps just those. EXPECT_EQ is used rather than
    // ASSERT_EQ because gtest's fatal assertions only work in functions that return void.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

// Writes v little-endian. For v = 0x01020304 the bytes at offset through offset + 3 become 04 03
// 02 01, which is the order U32At reads back.
void PutU32At(Bytes& bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads four bytes little-endian. The caller must keep offset + 3 inside bytes, because nothing
// here checks the bounds.
uint32_t U32At(const Bytes& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Offset of record `index`. For a payload of n files, RecordAt(n) is also where the first file's
// contents begin, as the layout test checks with RecordAt(2).
size_t RecordAt(size_t index) {
    return kPayloadHeaderSize + index * kPayloadRecordSize;
}

// A file of the test's own, next to the test program, removed afterwards.
class ScratchFile {
public:
    // The prefix keeps these files apart from others in the working folder. Removing any leftover
    // first means Read sees only what this run wrote, and a file that was never written reads as
    // empty.
    explicit ScratchFile(std::string name) : m_path("setupfmt_" + std::move(name)) { std::remove(m_path.c_str()); }
    ~ScratchFile() { std::remove(m_path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return m_path; }
    // Truncates before writing, so a shorter second Write leaves no old tail behind. The ASSERT
    // inside this void helper ends only this call, not the calling test.
    void Write(const Bytes& bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << m_path;
    }
    Bytes Read() const {
        std::ifstream in(m_path, std::ios::binary);
        // Gives an empty vector when the file cannot be opened. The packer refusal checks rely on
        // this to mean that nothing was produced.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

// Owns a stdio stream.
class Stream {
public:
    // A failed fopen leaves m_file null, so callers check get() before use.
    Stream(const std::string& path, const char* mode) : m_file(std::fopen(path.c_str(), mode)) {}
    ~Stream() { Close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    std::FILE* get() const { return m_file; }
    // Nulling the pointer after fclose lets a test close the stream early to flush it before
    // reading the file. The destructor's second Close then does nothing.
    void Close() {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

private:
    std::FILE* m_file;
};

// The two files the shipped payload carries, with times whose high dwords
// differ from their low dwords so a swapped order would show.
std::vector<PayloadFile> ShippedFiles() {
    PayloadFile filter;
    filter.name = "vexafilter.dll";
    // These 5000 noise bytes and the 13 bytes of the control's text are the content sizes the
    // layout test adds to the header and records.
    filter.bytes = Noise(5000, 1);
    filter.creationTime = 0x01D0000011112222ull;
    filter.lastAccessTime = 0x01D0000133334444ull;
    filter.lastWriteTime = 0x01D0000255556666ull;
    PayloadFile control;
    control.name = "VEXAPlayer.ocx";
    control.bytes = ToBytes("control bytes");
    control.creationTime = 0x01D9ABCD00000001ull;
    control.lastAccessTime = 0x01D9ABCD00000002ull;
    control.lastWriteTime = 0x01D9ABCD00000003ull;
    return {filter, control};
}

Bytes ShippedPayload() {
    // Names the second file as the one to register. The refusals below show that this name must
    // match a record for ParsePayload to accept it.
    return BuildPayload("VEXAPlayer.ocx", ShippedFiles());
}

// ---------------------------------------------------------------------------
// Layout and round trip

TEST(Payload, BuildPutsEveryFieldAtItsOffset) {
    const std::vector<PayloadFile> files = ShippedFiles();
    const Bytes bytes = ShippedPayload();
    // The header, two records, then 5000 + 13 content bytes, with nothing between them and nothing
    // after.
    ASSERT_EQ(bytes.size(), kPayloadHeaderSize + 2 * kPayloadRecordSize + 5000 + 13);
    EXPECT_EQ(U32At(bytes, 0), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "VEXAPlayer.ocx");
    // The register name field's last byte stays zero. The refusal of an unterminated name depends
    // on this.
    EXPECT_EQ(bytes[4 + kPayloadNameSize - 1], 0);
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t r = RecordAt(i);
        // Each record starts with its ordinal. Then come the times as low/high dword pairs
        // starting at 4, 12 and 20, a zero size high dword at 28, the size low dword at 32, and
        // the name at 36.
        EXPECT_EQ(U32At(bytes, r), i);
        EXPECT_EQ(U32At(bytes, r + 4), uint32_t(files[i].creationTime));  // low dword first
        EXPECT_EQ(U32At(bytes, r + 8), uint32_t(files[i].creationTime >> 32));
        EXPECT_EQ(U32At(bytes, r + 12), uint32_t(files[i].lastAccessTime));
        EXPECT_EQ(U32At(bytes, r + 20), uint32_t(files[i].lastWriteTime));
        EXPECT_EQ(U32At(bytes, r + 24), uint32_t(files[i].lastWriteTime >> 32));
        EXPECT_EQ(U32At(bytes, r + 28), 0u);
        EXPECT_EQ(U32At(bytes, r + 32), files[i].bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[r + 36])), files[i].name);
    }
    const size_t data = RecordAt(2);
    // Contents follow the last record in file order: the first file at RecordAt(2), the second
    // 5000 bytes later.
    EXPECT_TRUE(std::equal(files[0].bytes.begin(), files[0].bytes.end(), bytes.begin() + data));
    EXPECT_TRUE(std::equal(files[1].bytes.begin(), files[1].bytes.end(), bytes.begin() + data + 5000));
}

TEST(Payload, ParseGivesBackWhatWasBuilt) {
    const std::vector<PayloadFile> files = ShippedFiles();
    const Bytes bytes = ShippedPayload();
    Payload payload;
    // Preset so the test shows that ParsePayload clears the error text on success rather than
    // leaving it.
    std::string error = "stale";
    ASSERT_TRUE(ParsePayload(bytes, payload, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(payload.registerName, "VEXAPlayer.ocx");
    ASSERT_EQ(payload.records.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const PayloadRecord& r = payload.records[i];
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(r.ordinal, i);
        EXPECT_EQ(r.fileName, files[i].name);
        EXPECT_EQ(r.creationTime, files[i].creationTime);
        EXPECT_EQ(r.lastAccessTime, files[i].lastAccessTime);
        EXPECT_EQ(r.lastWriteTime, files[i].lastWriteTime);
        EXPECT_EQ(r.sizeHigh, 0u);
        EXPECT_EQ(r.sizeLow, files[i].bytes.size());
        // dataSize equals sizeLow here because sizeHigh is zero.
        EXPECT_EQ(r.dataSize, files[i].bytes.size());
        EXPECT_FALSE(r.invalidSize);
        // Checked first so that the slice below cannot read past the end.
        ASSERT_LE(r.dataOffset + r.dataSize, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + r.dataOffset, bytes.begin() + r.dataOffset + r.dataSize), files[i].bytes);
    }
    // The first file's contents begin right after the last record.
    EXPECT_EQ(payload.records[0].dataOffset, RecordAt(2));
}

TEST(Payload, EmptyRegisterNameAndTrailingBytesAreAccepted) {
    Bytes bytes = BuildPayload("", ShippedFiles());
    bytes.push_back(0xEE);  // past the last file: never read
    Payload payload;
    std::string error;
    // The parser only needs the declared contents to fit, so extra bytes at the end do not make it
    // fail. An empty registerName is accepted too, although no record carries an empty name.
    ASSERT_TRUE(ParsePayload(bytes, payload, error)) << error;
    EXPECT_TRUE(payload.registerName.empty());
    EXPECT_EQ(payload.records.size(), 2u);
}

TEST(Payload, EmptyFileIsFlaggedNotRefused) {
    std::vector<PayloadFile> files = ShippedFiles();
    PayloadFile empty;
    empty.name = "empty.dat";
    files.insert(files.begin() + 1, empty);
    // The empty file sits between the other two. The test thus shows that a zero size neither
    // stops the parse nor shifts later offsets.
    const Bytes bytes = BuildPayload("VEXAPlayer.ocx", files);
    Payload payload;
    std::string error;
    ASSERT_TRUE(ParsePayload(bytes, payload, error)) << error;
    ASSERT_EQ(payload.records.size(), 3u);
    EXPECT_FALSE(payload.records[0].invalidSize);
    EXPECT_TRUE(payload.records[1].invalidSize);
    EXPECT_EQ(payload.records[1].sizeLow, 0u);
    EXPECT_FALSE(payload.records[2].invalidSize);
    // The records after it still point at their own contents.
    EXPECT_EQ(payload.records[2].dataOffset, RecordAt(3) + 5000);
    // Pins the exact text of kPayloadInvalidSize, the same constant the truncation refusals below
    // expect.
    EXPECT_EQ(std::string(kPayloadInvalidSize), "Invalid data file size, extracting process aborted!");
}

// ---------------------------------------------------------------------------
// Refusals: nothing is extracted from a payload that fails any check.

Bytes WithName(size_t fieldOffset, const std::string& name) {
    Bytes bytes = ShippedPayload();
    // Zeroes the whole field first, so a shorter name ends with a zero and leaves none of the old
    // name behind. A name of kPayloadNameSize characters fills the field and leaves no zero at
    // all.
    std::fill(bytes.begin() + fieldOffset, bytes.begin() + fieldOffset + kPayloadNameSize, 0);
    std::copy(name.begin(), name.end(), bytes.begin() + fieldOffset);
    return bytes;
}

Bytes WithU32(size_t offset, uint32_t v) {
    Bytes bytes = ShippedPayload();
    PutU32At(bytes, offset, v);
    return bytes;
}

Bytes Cut(size_t size) {
    Bytes bytes = ShippedPayload();
    // Truncating the shipped payload keeps every field intact up to `size`, so only a length check
    // can fail.
    bytes.resize(size);
    return bytes;
}

// The shipped files with a third one of the given name after them.
Bytes WithThirdFile(const std::string& name) {
    // The third file comes after both shipped ones, so any duplicate must be found against an
    // earlier record.
    std::vector<PayloadFile> files = ShippedFiles();
    PayloadFile third;
    third.name = name;
    third.bytes = ToBytes("third");
    files.push_back(third);
    return BuildPayload("VEXAPlayer.ocx", files);
}

TEST(Payload, Refusals) {
    const std::string full(kPayloadNameSize, 'a');  // no room for the zero
    // Record names start 36 bytes into each record, after the ordinal (4 bytes), the six time
    // dwords (24 bytes) and the two size dwords (8 bytes).
    const size_t name0 = RecordAt(0) + 36;
    const size_t name1 = RecordAt(1) + 36;
    // Length of the intact payload, so Cut(total - 1) removes only the last byte of the second
    // file's contents.
    const size_t total = ShippedPayload().size();
    // Each case pairs one damaged payload with the single error text expected, which also fixes
    // which check wins. For example, no bytes gives kPayloadNoData, but one byte already gives
    // kPayloadInvalidSize. A count of 0xFFFFFFFF, whose product with kPayloadRecordSize can
    // overflow 32 bits, must still come out as a size fault.
    const struct {
        const char* what;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"no bytes", {}, kPayloadNoData},
        {"header cut short", Cut(kPayloadHeaderSize - 1), kPayloadInvalidSize},
        {"one byte", Cut(1), kPayloadInvalidSize},
        {"fileCount 0", WithU32(0, 0), "No file require to extract, process aborted!"},
        {"fileCount 0, header only", [] { Bytes b = Cut(kPayloadHeaderSize); PutU32At(b, 0, 0); return b; }(),
         kPayloadNoFiles},
        {"records past the end", Cut(RecordAt(2) - 1), kPayloadInvalidSize},
        {"more records than bytes", WithU32(0, 3), kPayloadInvalidSize},
        {"fileCount wraps", WithU32(0, 0xFFFFFFFFu), kPayloadInvalidSize},
        {"last file cut short", Cut(total - 1), kPayloadInvalidSize},
        {"contents missing", Cut(RecordAt(2)), kPayloadInvalidSize},
        {"sizeLow past the end", WithU32(RecordAt(0) + 32, 0xFFFFFFFFu), kPayloadInvalidSize},
        {"unterminated registerName", WithName(4, full), kPayloadInvalidRegisterName},
        {"registerName with a folder", WithName(4, "..\\VEXAPlayer.ocx"), kPayloadInvalidRegisterName},
        {"registerName a device", WithName(4, "CON"), kPayloadInvalidRegisterName},
        {"unterminated fileName", WithName(name0, full), kPayloadInvalidName},
        {"unterminated second fileName", WithName(name1, full), kPayloadInvalidName},
        {"empty fileName", WithName(name1, ""), kPayloadInvalidName},
        {"folder part", WithName(name0, "sub\\vexafilter.dll"), kPayloadInvalidName},
        {"forward slash", WithName(name0, "sub/vexafilter.dll"), kPayloadInvalidName},
        {"parent", WithName(name0, ".."), kPayloadInvalidName},
        {"climbing out", WithName(name0, "..\\..\\Windows\\evil.dll"), kPayloadInvalidName},
        {"absolute", WithName(name0, "C:\\Windows\\evil.dll"), kPayloadInvalidName},
        {"drive relative", WithName(name0, "C:evil.dll"), kPayloadInvalidName},
        {"UNC", WithName(name0, "\\\\server\\share\\x.dll"), kPayloadInvalidName},
        {"device", WithName(name0, "NUL"), kPayloadInvalidName},
        {"device with extension", WithName(name1, "com1.ocx"), kPayloadInvalidName},
        {"console input", WithName(name0, "CONIN$"), kPayloadInvalidName},
        {"console output", WithName(name0, "CONOUT$"), kPayloadInvalidName},
        {"console input, lower case, extension", WithName(name1, "conin$.dll"), kPayloadInvalidName},
        {"console output, mixed case, extension", WithName(name1, "CoNoUt$.ocx"), kPayloadInvalidName},
        {"console output, space before the dot", WithName(name0, "conout$ .txt"), kPayloadInvalidName},
        {"registerName the console", WithName(4, "CONOUT$"), kPayloadInvalidRegisterName},
        {"registerName names no record", WithName(4, "other.ocx"), kPayloadInvalidRegisterName},
        {"registerName a prefix of a record", WithName(4, "VEXAPlayer"), kPayloadInvalidRegisterName},
        {"same name twice", WithThirdFile("vexafilter.dll"), kPayloadDuplicateName},
        {"same name in upper case", WithThirdFile("VEXAFILTER.DLL"), kPayloadDuplicateName},
        {"same name in mixed case", WithThirdFile("vexaplayer.OCX"), kPayloadDuplicateName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Payload payload;
        // Preset so that a failed parse is seen to leave the output alone. It must give no partial
        // name and no records from checks that passed before the failing one.
        payload.registerName = "untouched";
        std::string error;
        EXPECT_FALSE(ParsePayload(c.bytes, payload, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(payload.registerName, "untouched");
        EXPECT_TRUE(payload.records.empty());
    }
}

// "A.DLL" and "a.dll" are one file in a Windows folder: letters are
// compared without regard to case, and nothing but letters is folded.
TEST(Payload, NamesAreComparedWithoutRegardToCase) {
    // accepted says whether ParsePayload should take the payload. A refused one must fail with
    // kPayloadDuplicateName and nothing else.
    const struct {
        const char* what;
        std::string registerName;
        std::vector<std::string> extraNames;  // files after the shipped two
        bool accepted;
    } cases[] = {
        {"registerName in other case", "vexaplayer.OCX", {}, true},
        {"registerName in upper case", "VEXAPLAYER.OCX", {}, true},
        {"A.DLL beside a.dll", "VEXAPlayer.ocx", {"A.DLL", "a.dll"}, false},
        {"a shipped name again in upper case", "VEXAPlayer.ocx", {"VEXAFILTER.DLL"}, false},
        {"names differing in a digit", "VEXAPlayer.ocx", {"a1.dll", "a2.dll"}, true},
        {"'@' and '`' differ by the case bit but are no letters", "VEXAPlayer.ocx", {"x@.dll", "x`.dll"}, true},
        {"'[' and '{' likewise", "VEXAPlayer.ocx", {"x[.dll", "x{.dll"}, true},
    };
    // '@' (0x40) and '`' (0x60), like '[' (0x5B) and '{' (0x7B), differ only in bit 0x20. A fold
    // that cleared that bit on every byte would merge them, so these cases require that only
    // letters are folded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PayloadFile> files = ShippedFiles();
        for (const std::string& name : c.extraNames) {
            PayloadFile extra;
            extra.name = name;
            // Using the name as the contents gives each extra file a non-zero size, so no case
            // trips the empty-file flag.
            extra.bytes = ToBytes(name);
            files.push_back(extra);
        }
        Payload payload;
        std::string error;
        // The register name must match a record without regard to case, which the first two cases
        // show by being accepted.
        EXPECT_EQ(ParsePayload(BuildPayload(c.registerName, files), payload, error), c.accepted) << error;
        if (c.accepted) {
            // Kept as written: the folder finds the file whatever the case.
            EXPECT_EQ(payload.registerName, c.registerName);
            EXPECT_EQ(payload.records.size(), files.size());
        } else {
            EXPECT_EQ(error, kPayloadDuplicateName);
        }
    }
}

// The cases fix what IsSafePayloadFileName accepts. It refuses folder parts, drive and stream
// colons, characters Windows forbids in names, a trailing dot or space, and device names with or
// without an extension. Names may have at most kPayloadNameSize - 1 characters, so the terminating
// zero fits.
TEST(Payload, SafeFileNames) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"VEXAPlayer.ocx", true},
        {"vexafilter.dll", true},
        {"a..b.dll", true},          // dots inside a name climb nowhere
        {"CONSOLE.dll", true},       // only the exact device names
        {"COM10", true},
        {"LPT0.txt", true},
        {"nul_file", true},
        {".hidden", true},
        {std::string(kPayloadNameSize - 1, 'x'), true},
        {std::string(kPayloadNameSize, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a\\b", false},
        {"a/b", false},
        {"D:", false},
        {"file.dll:stream", false},
        {"what?.dll", false},
        {"star*.dll", false},
        {"quote\".dll", false},
        {"pipe|.dll", false},
        {"lt<.dll", false},
        {"tab\t.dll", false},
        {"trailing.", false},
        {"trailing ", false},
        {"CON", false},
        {"prn", false},
        {"Aux.dll", false},
        {"nul.tar.gz", false},
        {"NUL .txt", false},         // Windows drops the spaces before the dot
        {"COM1", false},
        {"com9.log", false},
        {"LPT1", false},
        {"lpt9.dll", false},
        {"CONIN$", false},
        {"CONOUT$", false},
        {"conin$", false},
        {"conout$", false},
        {"CoNiN$.dll", false},
        {"conout$.tar.gz", false},
        {"CONIN$ .txt", false},
        {"CONIN", true},             // only the exact device names
        {"CONOUT$X.dll", true},
        {"xCONIN$", true},
    };
    // Quotes around the name make empty names and trailing spaces visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(IsSafePayloadFileName(c.name), c.safe) << '"' << c.name << '"';
}

// A file time counts 100 ns ticks since 1601. One second and 500 ns past the Unix epoch adds
// 10000000 + 5 ticks, which gives the second case's value.
TEST(Payload, UnixTimeToFileTime) {
    const struct {
        int64_t seconds;
        uint32_t nanoseconds;
        uint64_t fileTime;
    } cases[] = {
        {0, 0, 116444736000000000ull},
        {1, 500, 116444736010000005ull},
        {1700000000, 0, 133444736000000000ull},
        {-11644473600, 0, 0},  // 1601-01-01
        {-11644473601, 0, 0},  // before it: clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnixTimeToFileTime(c.seconds, c.nanoseconds), c.fileTime) << c.seconds;
}

// ---------------------------------------------------------------------------
// Inflate

// Inflates the given bytes from one scratch file into another.
int InflateBytes(const Bytes& packed, Bytes& out) {
    // Both scratch files are removed when this returns. out is read before that, so for a failing
    // stream it holds whatever was written before the failure.
    const ScratchFile source("packed.bin");
    const ScratchFile destination("unpacked.bin");
    source.Write(packed);
    // The path overload opens and closes both files itself. The FILE* overload used below leaves
    // them open for the caller.
    const int result = inflateFile(source.path(), destination.path());
    out = destination.Read();
    return result;
}

TEST(Inflate, WholeStreams) {
    // One MiB of zeros packs into very little, yet inflates through many output buffers. This
    // tests output written in several rounds from little input.
    Bytes zeros(1 << 20, 0);  // a tiny stream that fills many output buffers
    Bytes text;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the payload\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"payload", ShippedPayload()},
        {"noise over many input buffers", Noise(50000, 7)},
        {"zeros", zeros},
        {"text", text},
        {"one byte", {0x42}},
        {"nothing", {}},
        {"exactly one buffer", Noise(kInflateBufferSize, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        // Every case must round-trip byte for byte. That includes the empty one, which must yield
        // an empty output file rather than a failure.
        EXPECT_EQ(InflateBytes(Compress(c.data), out), 0);
        // A plain comparison keeps a mismatch of a MiB of bytes out of the failure text.
        EXPECT_TRUE(out == c.data);
    }
}

TEST(Inflate, BytesAfterTheStreamAreIgnored) {
    Bytes packed = Compress(ToBytes("payload"));
    packed.insert(packed.end(), {1, 2, 3});
    Bytes out;
    // Inflation stops at the end of the stream and still reports success, leaving the three
    // trailing bytes unread.
    EXPECT_EQ(InflateBytes(packed, out), 0);
    EXPECT_EQ(out, ToBytes("payload"));
}

TEST(Inflate, DamagedStreamsFail) {
    // Noise keeps the packed form large, so cuts land inside deflate data. The short repetitive
    // text gives a small stream to damage near its trailer.
    const Bytes good = Compress(Noise(20000, 11));
    const Bytes small = Compress(ToBytes("short text, short text, short text"));
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto flip = [](Bytes b, size_t at) {
        b[at] ^= 0xFF;
        return b;
    };
    // Input that ends before the stream is complete gives Z_BUF_ERROR wherever the cut falls, an
    // empty file included. Complete but wrong input gives Z_DATA_ERROR. Byte 1 carries the zlib
    // header check and the last four bytes are the Adler-32 of the data, so flipping either makes
    // the stream wrong rather than short.
    const struct {
        const char* what;
        Bytes packed;
        int result;
    } cases[] = {
        {"empty file", {}, Z_BUF_ERROR},
        {"header only", cut(good, 2), Z_BUF_ERROR},
        {"cut in the middle", cut(good, good.size() / 2), Z_BUF_ERROR},
        {"cut at a buffer boundary", cut(good, kInflateBufferSize), Z_BUF_ERROR},
        {"trailer missing", cut(good, good.size() - 4), Z_BUF_ERROR},
        {"last byte missing", cut(good, good.size() - 1), Z_BUF_ERROR},
        {"small stream, last byte missing", cut(small, small.size() - 1), Z_BUF_ERROR},
        {"garbage", ToBytes("this is not a zlib stream at all"), Z_DATA_ERROR},
        {"bad header check", flip(good, 1), Z_DATA_ERROR},
        {"bad checksum", flip(small, small.size() - 1), Z_DATA_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_EQ(InflateBytes(c.packed, out), c.result);
    }
}

TEST(Inflate, FilesThatCannotBeOpened) {
    // With a good packed file as the source, the second call shows that a destination in a missing
    // folder alone is enough for Z_ERRNO.
    const ScratchFile packed("packed_ok.bin");
    packed.Write(Compress(ToBytes("x")));
    const ScratchFile missing("missing.bin");
    EXPECT_EQ(inflateFile(missing.path(), "setupfmt_out.bin"), Z_ERRNO);
    EXPECT_EQ(inflateFile(packed.path(), "setupfmt_no_such_folder/out.bin"), Z_ERRNO);
}

TEST(Inflate, ShortWriteGivesMinusOne) {
    const ScratchFile packed("packed_sw.bin");
    packed.Write(Compress(Noise(10000, 5)));
    // A stream open only for reading stores nothing that is written to it.
    const ScratchFile target("readonly.bin");
    // These known contents must survive. A write through a stream opened only for reading fails,
    // and inflateFile reports that short write as -1 rather than as a zlib code.
    target.Write(ToBytes("kept"));
    Stream source(packed.path(), "rb");
    Stream destination(target.path(), "rb");
    ASSERT_TRUE(source.get() && destination.get());
    EXPECT_EQ(inflateFile(source.get(), destination.get()), -1);
    // Closed before reading back so that the check sees the file as it is on disk.
    destination.Close();
    EXPECT_EQ(target.Read(), ToBytes("kept"));
}

TEST(Inflate, StreamsStayOpenAndPositioned) {
    const ScratchFile packed("packed_open.bin");
    const ScratchFile unpacked("unpacked_open.bin");
    packed.Write(Compress(ToBytes("first")));
    Stream source(packed.path(), "rb");
    Stream destination(unpacked.path(), "wb");
    ASSERT_TRUE(source.get() && destination.get());
    // Text written before the call must stay ahead of the inflated data, so inflateFile neither
    // rewinds nor truncates the destination.
    ASSERT_GE(std::fputs("head:", destination.get()), 0);
    EXPECT_EQ(inflateFile(source.get(), destination.get()), 0);
    // This write succeeds only if the stream is still open. ":tail" landing right after "first"
    // shows the position was left at the end of the inflated data.
    EXPECT_GE(std::fputs(":tail", destination.get()), 0);
    destination.Close();
    EXPECT_EQ(unpacked.Read(), ToBytes("head:first:tail"));
}

// ---------------------------------------------------------------------------
// Inputs the fuzz targets found faults with, through the same checks (the
// inflate check writes its files in the test's folder).

TEST(FuzzRegressions, PayloadAndInflate) {
    // An empty string means every stored input passed its check. Otherwise EXPECT_EQ prints the
    // returned text.
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckPayload, "payload"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckInflate, "inflate"), "");
}

// ---------------------------------------------------------------------------
// Messages

TEST(TranslateMessage, ChineseForCodePage936) {
    const struct {
        const char* english;
        const char* chinese;
    } rows[] = {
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
    for (const auto& row : rows) {
        // Code page 936 selects the Chinese table. Any other page, 0 included, gives back the
        // English text unchanged.
        EXPECT_EQ(translateMessage(row.english, 936), row.chinese) << row.english;
        EXPECT_EQ(translateMessage(row.english, 1252), row.english);
        EXPECT_EQ(translateMessage(row.english, 0), row.english);
    }
    // "安" as UTF-8 bytes: the table is UTF-8 whatever the build machine.
    EXPECT_EQ(translateMessage("Install", 936), "\xe5\xae\x89\xe8\xa3\x85");
}

TEST(TranslateMessage, UnknownTextsAreUnchanged) {
    const char* texts[] = {
        "",
        "install",                          // comparison is exact
        "Install ",
        "Copying ...\\vexafilter.dll",
        "Invalid data file size, extracting process aborted!",  // never translated
        "Fail to read temporary data file, updating extracting aborted!",
        "安装",
    };
    for (const char* text : texts) {
        // Texts outside the table come back unchanged even under 936. Matching is on the whole
        // string, so a table entry with a suffix, or in another case, is not found.
        EXPECT_EQ(translateMessage(text, 936), text);
        EXPECT_EQ(translateMessage(text, 1252), text);
    }
}

// ---------------------------------------------------------------------------
// The packer, from files on disk to a payload the installer accepts.

#ifdef VEXA_PACKER_PATH
int RunPacker(const std::string& arguments) {
    // The packer path is quoted so a path with spaces stays one argument. 2>/dev/null hides its
    // error output and needs a POSIX shell. The tests treat a zero result from std::system as
    // success.
    const std::string command = std::string("\"") + VEXA_PACKER_PATH + "\" " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}
#endif

// Runs only when VEXA_PACKER_PATH is defined. The packer's output must then inflate and parse back
// to the same names and contents.
TEST(Packer, PacksFilesIntoAPayloadThatParses) {
#ifndef VEXA_PACKER_PATH
    GTEST_SKIP() << "vexapack is a host program; the host build runs this test";
#else
    // The packer records each file under the path it was given, so the names expected below are
    // these prefixed scratch paths.
    const ScratchFile filter("vexafilter.dll");
    const ScratchFile control("VEXAPlayer.ocx");
    const ScratchFile packed("payload.z");
    const ScratchFile unpacked("payload.bin");
    const Bytes filterBytes = Noise(9000, 21);
    filter.Write(filterBytes);
    control.Write(ToBytes("the control"));
    ASSERT_EQ(RunPacker("--register setupfmt_VEXAPlayer.ocx --out " + packed.path() + " " + filter.path() + " " +
                        control.path()),
              0);
    // The packer's output is a zlib stream and must be inflated before it can be parsed.
    ASSERT_EQ(inflateFile(packed.path(), unpacked.path()), 0);

    Payload payload;
    std::string error;
    ASSERT_TRUE(ParsePayload(unpacked.Read(), payload, error)) << error;
    EXPECT_EQ(payload.registerName, "setupfmt_VEXAPlayer.ocx");
    ASSERT_EQ(payload.records.size(), 2u);
    // Read again so the contents can be sliced at the offsets the parse gave.
    const Bytes bytes = unpacked.Read();
    const struct {
        std::string name;
        Bytes data;
    } expected[] = {{filter.path(), filterBytes}, {control.path(), ToBytes("the control")}};
    for (size_t i = 0; i < 2; ++i) {
        const PayloadRecord& r = payload.records[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(r.fileName, expected[i].name);
        EXPECT_EQ(Bytes(bytes.begin() + r.dataOffset, bytes.begin() + r.dataOffset + r.dataSize), expected[i].data);
        // The modification time stands for all three; it is recent.
        EXPECT_EQ(r.creationTime, r.lastWriteTime);
        EXPECT_EQ(r.lastAccessTime, r.lastWriteTime);
        // UnixTimeToFileTime(1600000000) is only a lower bound, which a file written moments ago
        // must lie past.
        EXPECT_GT(r.lastWriteTime, UnixTimeToFileTime(1600000000));
    }
#endif
}

// The packer must refuse both command-line faults and the inputs ParsePayload would refuse. Each
// refusal needs a non-zero status and no output.
TEST(Packer, RefusesWhatTheInstallerWouldRefuse) {
#ifndef VEXA_PACKER_PATH
    GTEST_SKIP() << "vexapack is a host program; the host build runs this test";
#else
    const ScratchFile one("one.dll");
    const ScratchFile oneUpper("ONE.DLL");  // a second file here, the same one in a Windows folder
    const ScratchFile empty("empty.dll");
    const ScratchFile out("refused.z");
    one.Write(ToBytes("1"));
    oneUpper.Write(ToBytes("2"));
    // An empty file is refused by the packer, unlike ParsePayload, which only flags it.
    empty.Write({});
    const struct {
        const char* what;
        std::string arguments;
    } cases[] = {
        {"no files", "--register x --out " + out.path()},
        {"no output", "--register x " + one.path()},
        {"no register option", "--out " + out.path() + " " + one.path()},
        {"unknown option", "--register x --out " + out.path() + " --level 9 " + one.path()},
        {"empty file", "--register " + one.path() + " --out " + out.path() + " " + one.path() + " " + empty.path()},
        {"missing file", "--register x --out " + out.path() + " setupfmt_missing.dll"},
        {"register name not packed", "--register other.ocx --out " + out.path() + " " + one.path()},
        {"same file twice", "--register " + one.path() + " --out " + out.path() + " " + one.path() + " " + one.path()},
        {"names differing only in case",
         "--register " + one.path() + " --out " + out.path() + " " + one.path() + " " + oneUpper.path()},
        {"not a regular file", "--register x --out " + out.path() + " ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(RunPacker(c.arguments), 0);
        // Each refusal must leave no output. The file was removed when out was made, so any
        // content here came from a refused run.
        EXPECT_TRUE(out.Read().empty());
    }
    // An empty registerName is allowed: the installer then registers nothing.
    EXPECT_EQ(RunPacker("--register \"\" --out " + out.path() + " " + one.path()), 0);
    // A registerName in another case names the same file.
    EXPECT_EQ(RunPacker("--register SETUPFMT_ONE.dll --out " + out.path() + " " + one.path()), 0);
#endif
}

}  // namespace
}  // namespace vexa
