// Skin pictures: formats under ".bmp" names, lookups, damaged packages,
// handle ownership, cutting, plain-file loads and the player's messages.
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "skin/PlayerSkin.h"
#include "skin/SkinImage.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vexa {
namespace {

using test::ZipBuilder;
using test::ZipEntrySpec;

std::vector<unsigned char> Picture(const wchar_t* name) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadFileBytes(GetModulePath() + L"pictures\\" + name, bytes, 1 << 20)) << WideToAnsi(name);
    return bytes;
}

std::wstring WritePackage(const std::wstring& folder, const std::vector<unsigned char>& bytes) {
    const std::wstring path = folder + L"default.zss";
    EXPECT_TRUE(test::WriteFileBytes(WideToAnsi(path), bytes));
    return path;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    WindowDC screen(nullptr);
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(dc.get(), bitmap);
    return ::GetPixel(dc.get(), x, y);
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The 40 x 30 quadrant pattern of the test pictures (red, green / blue,
// white) written here as a bitmap file of `bits` per pixel (8 with a palette
// of the four colours), with its rows top-down or bottom-up, or 8-bit and
// run-length encoded.
enum class Rows { BottomUp, TopDown, Rle8 };
std::vector<unsigned char> PatternBmp(int bits, Rows rows) {
    constexpr int kWidth = 40, kHeight = 30;
    const RGBQUAD palette[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    auto index = [](int x, int y) { return (y < 15 ? 0 : 2) + (x < 20 ? 0 : 1); };  // y from the top
    std::vector<unsigned char> pixels;
    for (int row = 0; row < kHeight; ++row) {
        const int y = rows == Rows::TopDown ? row : kHeight - 1 - row;
        if (rows == Rows::Rle8) {
            pixels.insert(pixels.end(), {20, static_cast<unsigned char>(index(0, y)), 20,
                                         static_cast<unsigned char>(index(39, y)), 0, 0});
            continue;
        }
        const size_t start = pixels.size();
        for (int x = 0; x < kWidth; ++x) {
            const RGBQUAD c = palette[index(x, y)];
            if (bits == 8) pixels.push_back(static_cast<unsigned char>(index(x, y)));
            if (bits >= 24) pixels.insert(pixels.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
            if (bits == 32) pixels.push_back(0);
        }
        while ((pixels.size() - start) % 4) pixels.push_back(0);
    }
    if (rows == Rows::Rle8) pixels.insert(pixels.end(), {0, 1});

    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = kWidth;
    info.biHeight = rows == Rows::TopDown ? -kHeight : kHeight;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(rows == Rows::Rle8 ? 8 : bits);
    info.biCompression = rows == Rows::Rle8 ? BI_RLE8 : BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    const DWORD colours = info.biBitCount == 8 ? 4 : 0;
    info.biClrUsed = colours;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = static_cast<DWORD>(sizeof(file) + sizeof(info) + colours * sizeof(RGBQUAD));
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::vector<unsigned char> bytes(reinterpret_cast<const unsigned char*>(&file),
                                     reinterpret_cast<const unsigned char*>(&file) + sizeof(file));
    bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&info),
                 reinterpret_cast<const unsigned char*>(&info) + sizeof(info));
    bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(palette),
                 reinterpret_cast<const unsigned char*>(palette) + colours * sizeof(RGBQUAD));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

void ExpectPattern(HBITMAP bitmap, int tolerance) {
    EXPECT_TRUE(Near(PixelOf(bitmap, 2, 2), RGB(255, 0, 0), tolerance));
    EXPECT_TRUE(Near(PixelOf(bitmap, 37, 2), RGB(0, 255, 0), tolerance));
    EXPECT_TRUE(Near(PixelOf(bitmap, 2, 27), RGB(0, 0, 255), tolerance));
    EXPECT_TRUE(Near(PixelOf(bitmap, 37, 27), RGB(255, 255, 255), tolerance));
}

class SkinPackage : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = test::FreshTestFolder(WideFromTestName());
    }
    static std::wstring WideFromTestName() {
        return AnsiToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::wstring m_folder;
};

struct FormatCase {
    const wchar_t* file;
    int tolerance;
};

class SkinPictureFormat : public SkinPackage, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SkinPictureFormat, DecodesUnderABmpName) {
    const std::wstring package = WritePackage(m_folder, ZipBuilder().Add("main.bmp", Picture(GetParam().file)).Build());
    UniqueBitmap bitmap;
    SIZE size{};
    ASSERT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, &size}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 30);
    ExpectPattern(bitmap.get(), GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Formats, SkinPictureFormat,
                         ::testing::Values(FormatCase{L"pattern.bmp", 0}, FormatCase{L"pattern.gif", 0},
                                           FormatCase{L"pattern.jpg", 40}));

struct BitmapCase {
    const char* name;
    int bits;
    Rows rows;
};

class BitmapFile : public ::testing::TestWithParam<BitmapCase> {};

// Plain bitmaps are read directly, others (run-length encoded here) by the
// system's decoder: all of them give the same picture.
TEST_P(BitmapFile, DecodesEveryDepthAndRowOrder) {
    const std::vector<unsigned char> bytes = PatternBmp(GetParam().bits, GetParam().rows);
    UniqueBitmap bitmap;
    SIZE size{};
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), bitmap, &size));
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 30);
    ExpectPattern(bitmap.get(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BitmapFile,
                         ::testing::Values(BitmapCase{"Palette8", 8, Rows::BottomUp},
                                           BitmapCase{"Rgb24", 24, Rows::BottomUp},
                                           BitmapCase{"Rgb24TopDown", 24, Rows::TopDown},
                                           BitmapCase{"Rgb32TopDown", 32, Rows::TopDown},
                                           BitmapCase{"Rle8", 8, Rows::Rle8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFileGate, PixelsPastTheEndAreNeverRead) {
    // The header promises more rows than the file holds: the direct reader
    // refuses it and whatever the system's decoder makes of the rest, no
    // byte past the buffer is touched (the buffer ends at a guard page).
    std::vector<unsigned char> bytes = PatternBmp(24, Rows::BottomUp);
    bytes.resize(bytes.size() - 500);
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t span = (bytes.size() + page - 1) / page * page;
    auto* base = static_cast<unsigned char*>(::VirtualAlloc(nullptr, span + page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(::VirtualAlloc(base, span, MEM_COMMIT, PAGE_READWRITE), nullptr);
    unsigned char* copy = base + span - bytes.size();
    std::memcpy(copy, bytes.data(), bytes.size());
    UniqueBitmap bitmap;
    DecodePicture(copy, bytes.size(), bitmap, nullptr);
    ::VirtualFree(base, 0, MEM_RELEASE);
}

TEST_F(SkinPackage, FindsEntriesInAnotherCase) {
    const std::wstring package = WritePackage(
        m_folder, ZipBuilder().Add("Scrollbar.bmp", Picture(L"grid.bmp")).Add("MAIN.BMP", Picture(L"pattern.bmp")).Build());
    UniqueBitmap bitmap;
    SIZE size{};
    EXPECT_TRUE(LoadSkinImageFrom(package, SkinImage{L"scrollbar.bmp", &bitmap, &size}));
    EXPECT_EQ(size.cx, 64);
    EXPECT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, &size}));
    EXPECT_EQ(size.cx, 40);
}

TEST_F(SkinPackage, MissingPackageEntryOrRequestFails) {
    const std::wstring package = WritePackage(m_folder, ZipBuilder().Add("main.bmp", Picture(L"pattern.bmp")).Build());
    UniqueBitmap bitmap;
    SkinLoadError error = SkinLoadError::None;
    EXPECT_FALSE(LoadSkinImageFrom(m_folder + L"absent.zss", SkinImage{L"main.bmp", &bitmap, nullptr}, &error));
    EXPECT_EQ(error, SkinLoadError::NoPackage);
    EXPECT_FALSE(LoadSkinImageFrom(package, SkinImage{L"popmsgskin.bmp", &bitmap, nullptr}, &error));
    EXPECT_EQ(error, SkinLoadError::NoEntry);
    EXPECT_FALSE(LoadSkinImageFrom(package, SkinImage{L"", &bitmap, nullptr}, &error));
    EXPECT_FALSE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", nullptr, nullptr}, &error));
    EXPECT_EQ(error, SkinLoadError::BadRequest);
    EXPECT_FALSE(bitmap);
}

TEST_F(SkinPackage, DamagedPackagesFailAndLeaveTheBitmapAlone) {
    const auto good = ZipBuilder().Add("main.bmp", Picture(L"pattern.bmp")).Build();
    ZipEntrySpec huge;
    huge.name = "main.bmp";
    huge.data = Picture(L"pattern.bmp");
    huge.overrideSize = true;
    huge.claimedSize = 0xFFFFFF00u;
    ZipEntrySpec beyond = huge;
    beyond.claimedSize = 16;
    ZipEntrySpec notAPicture;
    notAPicture.name = "main.bmp";
    notAPicture.data = test::Bytes(std::string(3000, 'x'));

    const std::vector<std::pair<const char*, std::vector<unsigned char>>> packages = {
        {"zero bytes", {}},
        {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
        {"garbage", test::Bytes(std::string(5000, '\x5a'))},
        {"entry claims a huge size", ZipBuilder().Add(huge).Build()},
        {"entry inflates beyond its claim", ZipBuilder().Add(beyond).Build()},
        {"entry is not a picture", ZipBuilder().Add(notAPicture).Build()},
    };
    UniqueBitmap bitmap(::CreateBitmap(2, 2, 1, 32, nullptr));
    const HBITMAP original = bitmap.get();
    for (const auto& [what, bytes] : packages) {
        const std::wstring package = WritePackage(m_folder, bytes);
        EXPECT_FALSE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, nullptr})) << what;
        EXPECT_EQ(bitmap.get(), original) << what;
    }
}

TEST_F(SkinPackage, ReloadingFreesThePreviousBitmap) {
    const std::wstring package = WritePackage(m_folder, ZipBuilder().Add("main.bmp", Picture(L"pattern.gif")).Build());
    UniqueBitmap bitmap;
    ASSERT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, nullptr}));
    const HBITMAP first = bitmap.get();
    ASSERT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, nullptr}));
    EXPECT_NE(bitmap.get(), first);
    EXPECT_EQ(::GetObjectType(first), 0u);

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, nullptr}));
    const int settled = test::CountGdiObjects();
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(LoadSkinImageFrom(package, SkinImage{L"main.bmp", &bitmap, nullptr}));
    EXPECT_EQ(test::CountGdiObjects(), settled);
}

TEST_F(SkinPackage, LoadSkinImageReadsTheProgramFoldersPackage) {
    const std::wstring path = SkinPackagePath();
    EXPECT_EQ(path, GetModulePath() + L"default.zss");
    ASSERT_TRUE(test::WriteFileBytes(WideToAnsi(path), ZipBuilder().Add("main.bmp", Picture(L"pattern.bmp")).Build()));
    UniqueBitmap bitmap;
    EXPECT_TRUE(LoadSkinImage(SkinImage{L"Main.bmp", &bitmap, nullptr}));
    ::DeleteFileW(path.c_str());
    EXPECT_FALSE(LoadSkinImage(SkinImage{L"main.bmp", &bitmap, nullptr}));
}

TEST(CutSkinBitmap, CopiesTheRectangleAtItsSize) {
    UniqueBitmap source;
    SIZE size{};
    ASSERT_TRUE(LoadImageFile(GetModulePath() + L"pictures\\grid.bmp", source, &size));
    UniqueBitmap cut;
    ASSERT_TRUE(CutSkinBitmap(nullptr, cut, source.get(), 10, 3, 30, 13));
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(cut.get(), sizeof(info), &info));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    for (const POINT p : {POINT{0, 0}, POINT{19, 9}, POINT{7, 4}})
        EXPECT_EQ(PixelOf(cut.get(), p.x, p.y), PixelOf(source.get(), p.x + 10, p.y + 3));
}

TEST(CutSkinBitmap, NullSourceLeavesTheTargetUntouched) {
    UniqueBitmap target(::CreateBitmap(3, 3, 1, 32, nullptr));
    const HBITMAP before = target.get();
    EXPECT_FALSE(CutSkinBitmap(nullptr, target, nullptr, 0, 0, 5, 5));
    EXPECT_EQ(target.get(), before);
}

TEST(LoadImageFile, PlainFilesAndMissingOnes) {
    UniqueBitmap bitmap;
    SIZE size{};
    EXPECT_FALSE(LoadImageFile(L"", bitmap, &size));
    EXPECT_FALSE(LoadImageFile(GetModulePath() + L"pictures\\absent.jpg", bitmap, &size));
    EXPECT_TRUE(LoadImageFile(GetModulePath() + L"pictures\\pattern.jpg", bitmap, &size));
    EXPECT_EQ(size.cx, 40);
}

// Writes `count` bytes from `from` through `file`; true when all were written.
bool WriteSome(HANDLE file, const unsigned char* from, size_t count) {
    DWORD written = 0;
    return ::WriteFile(file, from, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

TEST(LoadImageFileRetry, WaitsForAFileStillBeingWritten) {
    const std::wstring folder = test::FreshTestFolder(L"retry");
    const std::wstring path = folder + L"tile.gif";
    const auto bytes = Picture(L"pattern.gif");
    ASSERT_GT(bytes.size(), 2u);
    // A writer that has made half the picture and still holds the file
    // without sharing: every attempt fails until the test finishes and
    // closes it, right after the third failed attempt.
    UniqueFile writer(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    const size_t half = bytes.size() / 2;
    ASSERT_TRUE(WriteSome(writer.get(), bytes.data(), half));
    std::vector<int> failures;
    bool finished = false;
    UniqueBitmap bitmap;
    SIZE size{};
    const bool loaded = LoadImageFileRetry(path, bitmap, &size, nullptr, [&](int failedAttempts) {
        failures.push_back(failedAttempts);
        if (failedAttempts == 3) {
            finished = WriteSome(writer.get(), bytes.data() + half, bytes.size() - half);
            writer.reset();
        }
    });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(failures, (std::vector<int>{1, 2, 3})) << "the fourth attempt finds the finished picture";
    EXPECT_TRUE(bitmap);
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 30);
}

TEST(LoadImageFileRetry, GivesUpAfterElevenAttempts) {
    const std::wstring folder = test::FreshTestFolder(L"retry-never");
    UniqueBitmap bitmap;
    int failures = 0;
    auto count = [&](int failedAttempts) { failures = failedAttempts; };
    EXPECT_FALSE(LoadImageFileRetry(folder + L"never.gif", bitmap, nullptr, nullptr, count));
    EXPECT_EQ(failures, 11);
    EXPECT_FALSE(bitmap);

    // An empty path is no attempt at all.
    failures = 0;
    EXPECT_FALSE(LoadImageFileRetry(L"", bitmap, nullptr, nullptr, count));
    EXPECT_EQ(failures, 0);
}

struct PlayerCase {
    const char* what;
    bool package;
    bool scrollbar;  // load the scroll-bar picture instead of "playerskin.bmp"
    std::vector<std::wstring> messages;
};

class PlayerSkinMessages : public SkinPackage, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(PlayerSkinMessages, TellTheUserWhatIsMissing) {
    const PlayerCase& c = GetParam();
    std::wstring package = m_folder + L"default.zss";
    if (c.package) package = WritePackage(m_folder, ZipBuilder().Add("main.bmp", Picture(L"pattern.bmp")).Build());
    UniqueBitmap bitmap;
    int result = 0;
    std::vector<std::wstring> shown;
    {
        test::MessageBoxAnswerer answerer(IDOK);
        result = c.scrollbar ? LoadPlayerScrollbarSkinFrom(package, &bitmap)
                             : LoadPlayerSkinBitmapFrom(package, &bitmap, L"playerskin.bmp");
        shown = answerer.Texts();
    }
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_EQ(shown, c.messages) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerSkinMessages,
    ::testing::Values(
        PlayerCase{"no package", false, false, {L"Default.zss File Can't Finded!", L"Init Error, Exit!"}},
        PlayerCase{"no picture", true, false, {L"No Main Skin Finded!", L"Init Error, Exit!"}},
        PlayerCase{"no scroll bar", true, true, {L"No Main Scrollbar Skin Finded!", L"Init Error, Exit!"}}));

TEST_F(SkinPackage, PlayerLoadsSilentlyWhenAllIsThere) {
    const std::wstring package = WritePackage(
        m_folder, ZipBuilder().Add("main.bmp", Picture(L"pattern.bmp")).Add("scrollbar.BMP", Picture(L"grid.bmp")).Build());
    test::MessageBoxAnswerer answerer(IDOK);
    UniqueBitmap bitmap;
    EXPECT_EQ(LoadPlayerSkinBitmapFrom(package, &bitmap, nullptr), 0);
    EXPECT_EQ(LoadPlayerScrollbarSkinFrom(package, &bitmap), 0);
    EXPECT_EQ(LoadPlayerScrollbarSkinFrom(package, nullptr), 0);
    EXPECT_TRUE(answerer.Texts().empty());
}

}  // namespace
}  // namespace vexa
