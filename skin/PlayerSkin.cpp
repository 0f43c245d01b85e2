#include "PlayerSkin.h"

#include "framework/FileBytes.h"
#include "framework/MessageBox.h"
#include "skin/SkinImage.h"
#include "skin/ZipReader.h"

namespace vexa {
namespace {

int Fail(const wchar_t* reason) {
    ShowMessage(nullptr, reason);
    ShowMessage(nullptr, L"Init Error, Exit!");
    return -1;
}

bool PackageOpens(const std::wstring& packagePath) {
    std::vector<unsigned char> bytes;
    CZipReader zip;
    return ReadFileBytes(packagePath, bytes, kMaxPictureFileSize) && zip.Open(std::move(bytes));
}

int LoadPicture(const std::wstring& packagePath, UniqueBitmap* dest, const wchar_t* entry,
                const wchar_t* missingEntryText) {
    if (!dest) return PackageOpens(packagePath) ? 0 : Fail(L"Default.zss File Can't Finded!");
    SkinLoadError error = SkinLoadError::None;
    if (LoadSkinImageFrom(packagePath, SkinImage{entry, dest, nullptr}, &error)) return 0;
    return Fail(error == SkinLoadError::NoPackage ? L"Default.zss File Can't Finded!" : missingEntryText);
}

}  // namespace

int LoadPlayerSkinBitmapFrom(const std::wstring& packagePath, UniqueBitmap* dest, const wchar_t* entry) {
    return LoadPicture(packagePath, dest, entry ? entry : L"main.bmp", L"No Main Skin Finded!");
}

int LoadPlayerScrollbarSkinFrom(const std::wstring& packagePath, UniqueBitmap* dest) {
    return LoadPicture(packagePath, dest, L"Scrollbar.bmp", L"No Main Scrollbar Skin Finded!");
}

int LoadPlayerSkinBitmap(UniqueBitmap* dest, const wchar_t* entry) {
    return LoadPlayerSkinBitmapFrom(SkinPackagePath(), dest, entry);
}

int LoadPlayerScrollbarSkin(UniqueBitmap* dest) { return LoadPlayerScrollbarSkinFrom(SkinPackagePath(), dest); }

}  // namespace vexa
