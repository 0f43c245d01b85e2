// The archive reader on well-formed, damaged and lying archives.
#include "fuzz/FuzzCheck.h"
#include "skin/ZipReader.h"
#include "tests/portable/ZipBuilder.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using test::Bytes;
using test::ZipBuilder;
using test::ZipEntrySpec;

// Deterministic bytes that change from one index to the next: i = 1 gives 7, i = 32 gives 224 ^ 1
// = 225; the pattern repeats every 8192 bytes.
std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
    return data;
}

TEST(ZipReader, ReadsStoredAndDeflatedEntriesByNameIgnoringCase) {
    const auto a = Pattern(5000), b = Bytes("scroll");
    CZipReader zip;
    // One deflated and one stored entry, so both read paths are checked; FindEntryNoCase picks the
    // entry that ReadCurrent then reads.
    ASSERT_TRUE(zip.Open(ZipBuilder().Add("main.bmp", a, true).Add("Scrollbar.bmp", b, false).Build()));

    std::vector<unsigned char> out;
    ASSERT_TRUE(zip.FindEntryNoCase("MAIN.BMP"));
    ASSERT_TRUE(zip.ReadCurrent(out));
    EXPECT_EQ(out, a);
    ASSERT_TRUE(zip.FindEntryNoCase("scrollbar.bmp"));
    ASSERT_TRUE(zip.ReadCurrent(out));
    EXPECT_EQ(out, b);
    EXPECT_FALSE(zip.FindEntryNoCase("missing.bmp"));
    // A prefix of a real name must not match.
    EXPECT_FALSE(zip.FindEntryNoCase("main.bm"));
}

// The callback receives each name's raw bytes and the flag taken from the entry's bit 11; the
// match is made on bytes, not on any decoded text.
TEST(ZipReader, FindEntryReportsTheUtf8Flag) {
    ZipEntrySpec entry;
    entry.name = "\xe7\x9a\xae.bmp";
    entry.data = Bytes("x");
    entry.utf8Name = true;
    CZipReader zip;
    ASSERT_TRUE(zip.Open(ZipBuilder().Add(entry).Build()));
    bool sawUtf8 = false;
    EXPECT_TRUE(zip.FindEntry([&](const ZipEntryName& name) {
        sawUtf8 = name.utf8;
        return name.bytes == entry.name;
    }));
    EXPECT_TRUE(sawUtf8);
}

TEST(ZipReader, RejectsArchivesThatAreNotArchives) {
    const auto good = ZipBuilder().Add("main.bmp", Pattern(3000)).Build();
    // Empty input, plain text, the first half (no central directory) and all but the last 10
    // bytes, which cuts into the 22-byte end record.
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        Bytes("this is not an archive at all, just some text that goes on"),
        std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
        std::vector<unsigned char>(good.begin(), good.end() - 10),
    };
    for (const auto& bytes : bad) {
        CZipReader zip;
        std::vector<unsigned char> out;
        // Short-circuits at the first failing step; whichever step fails, out must stay empty.
        const bool read = zip.Open(bytes) && zip.FindEntryNoCase("main.bmp") && zip.ReadCurrent(out);
        EXPECT_FALSE(read) << bytes.size() << " bytes";
        EXPECT_TRUE(out.empty());
    }
}

TEST(ZipReader, EntryCutShortFailsToRead) {
    // The central directory is intact but the entry's data is garbage.
    auto bytes = ZipBuilder().Add("main.bmp", Pattern(20000)).Build();
    // This name gives a 38-byte local header, so the header stays readable and the overwritten
    // bytes fall in the compressed body.
    for (size_t i = 40; i < 400; ++i) bytes[i] = 0xA5;
    CZipReader zip;
    ASSERT_TRUE(zip.Open(bytes));
    ASSERT_TRUE(zip.FindEntryNoCase("main.bmp"));
    std::vector<unsigned char> out;
    EXPECT_FALSE(zip.ReadCurrent(out));
    EXPECT_TRUE(out.empty());
}

struct LyingHeaderCase {
    const char* what;
    bool deflate;
    // The case table's claimedSize of 0 turns the override off (see the assignment below).
    uint32_t claimedSize;  // 0 = true size
    bool wrongCrc;
};

class ZipReaderLyingHeader : public ::testing::TestWithParam<LyingHeaderCase> {};

TEST_P(ZipReaderLyingHeader, FailsWithoutOverrunningAnything) {
    const LyingHeaderCase& c = GetParam();
    ZipEntrySpec entry;
    entry.name = "main.bmp";
    entry.data = Pattern(64 * 1024);
    entry.deflate = c.deflate;
    entry.overrideSize = c.claimedSize != 0;
    entry.claimedSize = c.claimedSize;
    entry.overrideCrc = c.wrongCrc;
    entry.claimedCrc = 0x12345678;
    CZipReader zip;
    // Opening and finding must succeed; only ReadCurrent may refuse, and it must leave out empty.
    ASSERT_TRUE(zip.Open(ZipBuilder().Add(entry).Build()));
    ASSERT_TRUE(zip.FindEntryNoCase("main.bmp"));
    std::vector<unsigned char> out;
    EXPECT_FALSE(zip.ReadCurrent(out)) << c.what;
    EXPECT_TRUE(out.empty());
}

// Each case lies in the uncompressed-size field or the CRC of a 64 KiB entry, while the compressed
// size stays true: a huge claim, the limit plus one, far too small, larger than the data, a stored
// entry claiming more than it holds, and a wrong CRC.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipReaderLyingHeader,
    ::testing::Values(LyingHeaderCase{"claims 4 GiB", true, 0xFFFFFFF0u, false},
                      LyingHeaderCase{"claims just over the limit", true, CZipReader::kDefaultEntryLimit + 1, false},
                      LyingHeaderCase{"inflates far beyond its claim", true, 100, false},
                      LyingHeaderCase{"inflates to less than its claim", true, 200 * 1024, false},
                      LyingHeaderCase{"stored, claims more than it holds", false, 200 * 1024, false},
                      LyingHeaderCase{"wrong CRC", true, 0, true}));

TEST(ZipReader, CallerLimitIsHonoured) {
    CZipReader zip;
    ASSERT_TRUE(zip.Open(ZipBuilder().Add("a.bmp", Pattern(1000)).Build()));
    ASSERT_TRUE(zip.FindEntryNoCase("a.bmp"));
    std::vector<unsigned char> out;
    // The limit is inclusive: 999 refuses a 1000-byte entry and 1000 accepts it.
    EXPECT_FALSE(zip.ReadCurrent(out, 999));
    EXPECT_TRUE(zip.ReadCurrent(out, 1000));
    EXPECT_EQ(out.size(), 1000u);
}

TEST(ZipReader, NameThatFillsTheNameBufferIsReadWithinIt) {
    const std::string longest(CZipReader::kMaxNameLength, 'n');
    const std::string tooLong = longest + "x.bmp";
    CZipReader zip;
    ASSERT_TRUE(zip.Open(ZipBuilder().Add(tooLong, Bytes("long")).Add(longest, Bytes("fits")).Build()));

    // The over-long name comes first; cut to the buffer it would equal
    // `longest`, so reading "fits" shows it was never cut down to match.
    ASSERT_TRUE(zip.FindEntryNoCase(longest));
    std::vector<unsigned char> out;
    ASSERT_TRUE(zip.ReadCurrent(out));
    EXPECT_EQ(out, Bytes("fits"));
    EXPECT_FALSE(zip.FindEntryNoCase(tooLong));
}

// Archives the fuzz target found faults with, through the same check.
TEST(ZipReader, FuzzRegressionInputs) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckZipReader, "zip_reader"), "");
}

// Only A-Z and a-z fold. '[' and '{' differ only in bit 0x20, as case pairs do, and so do the two
// bytes above 0x7F in the line before; neither pair may match.
TEST(ZipReader, EqualsNoCaseAsciiFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsNoCaseAscii("Scrollbar.BMP", "scrollbar.bmp"));
    EXPECT_FALSE(EqualsNoCaseAscii("a.bmp", "a.bmpx"));
    EXPECT_FALSE(EqualsNoCaseAscii("\xc1.bmp", "\xe1.bmp"));
    EXPECT_FALSE(EqualsNoCaseAscii("[", "{"));
}

}  // namespace
}  // namespace vexa
