// Skin package access and picture decoding through OleLoadPicture.
#include "SkinImage.h"

#include "framework/ComPtr.h"
#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "skin/ZipReader.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <optional>
#include <vector>

namespace vexa {
namespace {

// Entry names are compared as wide text, folding case; names without the
// UTF-8 flag are in the system code page, as archivers on this system write them.
bool SameEntryName(const ZipEntryName& entry, const std::wstring& wanted) {
    std::wstring name = entry.utf8 ? Utf8ToWide(entry.bytes) : AnsiToWide(entry.bytes);
    if (name.size() != wanted.size() || name.empty()) return false;
    std::wstring a = name, b = wanted;
    ::CharUpperBuffW(&a[0], static_cast<DWORD>(a.size()));
    ::CharUpperBuffW(&b[0], static_cast<DWORD>(b.size()));
    return a == b;
}

// Turns a decoded OLE picture into a DIB section we own, so the picture
// object can be released at once.
HBITMAP PictureToBitmap(IPicture* picture) {
    SHORT type = PICTYPE_UNINITIALIZED;
    if (FAILED(picture->get_Type(&type))) return nullptr;
    if (type == PICTYPE_BITMAP) {
        OLE_HANDLE handle = 0;
        if (FAILED(picture->get_Handle(&handle)) || !handle) return nullptr;
        return static_cast<HBITMAP>(::CopyImage(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }

    // Icons and metafiles: render at their natural size onto white.
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    WindowDC screen(nullptr);
    const int width = ::MulDiv(hmWidth, ::GetDeviceCaps(screen.get(), LOGPIXELSX), 2540);
    const int height = ::MulDiv(hmHeight, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 2540);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap dib(::CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    if (!dib || !dc) return nullptr;
    {
        SelectGuard select(dc.get(), dib.get());
        RECT all{0, 0, width, height};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        if (FAILED(picture->Render(dc.get(), 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr)))
            return nullptr;
    }
    return dib.release();
}

// A plain Windows bitmap file (uncompressed, with the common header) becomes
// a DIB section holding exactly its pixels, without the system's picture
// decoder: that is a COM library, loaded and started on first use, which
// the box's own skin does not need. Whatever this does not take goes to the
// decoder as before. Nothing is read outside `size` bytes.
HBITMAP DecodePlainBitmap(const unsigned char* data, size_t size) {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    if (size < sizeof(file) + sizeof(info)) return nullptr;
    std::memcpy(&file, data, sizeof(file));
    std::memcpy(&info, data + sizeof(file), sizeof(info));
    if (file.bfType != 0x4D42 || info.biSize != sizeof(info) || info.biPlanes != 1 || info.biCompression != BI_RGB)
        return nullptr;
    const int bits = info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    const long long width = info.biWidth;
    const long long height = info.biHeight < 0 ? -static_cast<long long>(info.biHeight) : info.biHeight;
    if (width <= 0 || width > 16384 || height <= 0 || height > 16384) return nullptr;
    unsigned long long colours = 0;
    if (bits <= 8) {
        colours = info.biClrUsed ? info.biClrUsed : (1ull << bits);
        if (colours > (1ull << bits)) return nullptr;
    }
    const unsigned long long paletteEnd = sizeof(file) + sizeof(info) + colours * sizeof(RGBQUAD);
    const unsigned long long stride = ((static_cast<unsigned long long>(width) * bits + 31) / 32) * 4;
    const unsigned long long pixels = stride * static_cast<unsigned long long>(height);
    if (file.bfOffBits < paletteEnd || file.bfOffBits + pixels > size) return nullptr;

    std::vector<unsigned char> header(sizeof(info) + colours * sizeof(RGBQUAD));
    std::memcpy(header.data(), data + sizeof(file), header.size());
    void* target = nullptr;
    UniqueBitmap dib(::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS,
                                        &target, nullptr, 0));
    if (!dib || !target) return nullptr;
    std::memcpy(target, data + file.bfOffBits, static_cast<size_t>(pixels));
    ::GdiFlush();
    return dib.release();
}

void ReportSize(HBITMAP bitmap, SIZE* size) {
    if (!size) return;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    size->cx = info.bmWidth;
    size->cy = info.bmHeight;
}

}  // namespace

std::wstring SkinPackagePath() { return GetModulePath() + L"default.zss"; }

bool DecodePicture(const void* data, size_t size, UniqueBitmap& bitmap, SIZE* pixelSize) {
    if (!data || size == 0 || size > kMaxPictureFileSize) return false;

    if (HBITMAP plain = DecodePlainBitmap(static_cast<const unsigned char*>(data), size)) {
        bitmap.reset(plain);
        ReportSize(plain, pixelSize);
        return true;
    }

    // The decoder reads from a stream over a movable global memory block.
    UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) return false;
    {
        GlobalLockGuard lock(block.get());
        if (!lock.get()) return false;
        std::memcpy(lock.get(), data, size);
    }

    // Some decoders (Wine's among them) are COM objects.
    ComInit com;
    HBITMAP decoded = nullptr;
    {
        ComPtr<IStream> stream;
        if (FAILED(::CreateStreamOnHGlobal(block.get(), FALSE, stream.put()))) return false;
        ComPtr<IPicture> picture;
        if (FAILED(::OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                                    picture.put_void())) || !picture)
            return false;
        decoded = PictureToBitmap(picture.get());
    }
    if (!decoded) return false;
    bitmap.reset(decoded);
    ReportSize(decoded, pixelSize);
    return true;
}

bool LoadSkinImageFrom(const std::wstring& packagePath, const SkinImage& request, SkinLoadError* error) {
    auto fail = [error](SkinLoadError why) {
        if (error) *error = why;
        return false;
    };
    if (error) *error = SkinLoadError::None;
    if (request.name.empty() || !request.bitmap) return fail(SkinLoadError::BadRequest);

    std::vector<unsigned char> package;
    CZipReader zip;
    if (!ReadFileBytes(packagePath, package, kMaxPictureFileSize) || !zip.Open(std::move(package)))
        return fail(SkinLoadError::NoPackage);
    const std::wstring& wanted = request.name;
    if (!zip.FindEntry([&wanted](const ZipEntryName& entry) { return SameEntryName(entry, wanted); }))
        return fail(SkinLoadError::NoEntry);
    std::vector<unsigned char> picture;
    if (!zip.ReadCurrent(picture) || !DecodePicture(picture.data(), picture.size(), *request.bitmap, request.size))
        return fail(SkinLoadError::BadPicture);
    return true;
}

bool LoadSkinImage(const SkinImage& request) { return LoadSkinImageFrom(SkinPackagePath(), request); }

bool LoadImageFile(const std::wstring& path, UniqueBitmap& bitmap, SIZE* pixelSize) {
    std::vector<unsigned char> bytes;
    if (!FileExists(path) || !ReadFileBytes(path, bytes, kMaxPictureFileSize)) return false;
    return DecodePicture(bytes.data(), bytes.size(), bitmap, pixelSize);
}

bool LoadImageFileRetry(const std::wstring& path, UniqueBitmap& bitmap, SIZE* pixelSize, HWND window,
                        const PictureAttemptObserver& onFailedAttempt) {
    if (path.empty()) return false;
    constexpr int kAttempts = 11;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (LoadImageFile(path, bitmap, pixelSize)) {
            if (window && ::IsWindow(window)) ::InvalidateRect(window, nullptr, TRUE);
            return true;
        }
        if (onFailedAttempt) onFailedAttempt(attempt + 1);
        if (attempt + 1 < kAttempts) ::Sleep(10);
    }
    return false;
}

bool CutSkinBitmap(HDC dc, UniqueBitmap& target, HBITMAP source, int left, int top, int right, int bottom) {
    const RECT rect{left, top, right, bottom};
    return CutSkinBitmaps(dc, source, &rect, &target, 1);
}

bool CutSkinBitmaps(HDC dc, HBITMAP source, const RECT* rects, UniqueBitmap* targets, size_t count) {
    if (!source || !rects || !targets || count == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (rects[i].right <= rects[i].left || rects[i].bottom <= rects[i].top) return false;

    // The screen's DC only when the caller has none to offer.
    std::optional<WindowDC> screen;
    if (!dc) screen.emplace(nullptr);
    HDC reference = dc ? dc : screen->get();
    UniqueMemDC from(::CreateCompatibleDC(reference));
    UniqueMemDC to(::CreateCompatibleDC(reference));
    if (!from || !to) return false;
    std::vector<UniqueBitmap> cuts(count);
    {
        SelectGuard selectFrom(from.get(), source);
        for (size_t i = 0; i < count; ++i) {
            const RECT& r = rects[i];
            cuts[i].reset(::CreateCompatibleBitmap(reference, r.right - r.left, r.bottom - r.top));
            if (!cuts[i]) return false;
            SelectGuard selectTo(to.get(), cuts[i].get());
            if (!::BitBlt(to.get(), 0, 0, r.right - r.left, r.bottom - r.top, from.get(), r.left, r.top, SRCCOPY))
                return false;
        }
    }
    for (size_t i = 0; i < count; ++i) targets[i] = std::move(cuts[i]);
    return true;
}

}  // namespace vexa
