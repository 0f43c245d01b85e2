// Skin pictures: bitmaps loaded by entry name from the skin package
// "default.zss" (a ZIP archive of pictures in the program folder), pictures
// loaded from plain files, and rectangles cut out of a loaded bitmap.
//
// Pictures are decoded by the platform's picture decoder (OLE picture: BMP,
// GIF, JPEG, icon, metafile), whatever the entry's extension says; the result
// is always a device-independent bitmap owned by the caller.
#pragma once

#include "framework/Handles.h"

#include <functional>
#include <string>

namespace vexa {

// One picture request: entry name, the caller's bitmap object (kept for the
// window's life; its previous bitmap is freed on success) and an optional
// size output in pixels.
struct SkinImage {
    std::wstring name;
    UniqueBitmap* bitmap = nullptr;
    SIZE* size = nullptr;
};

// Why a skin load failed, for callers that report it.
enum class SkinLoadError { None, BadRequest, NoPackage, NoEntry, BadPicture };

// Loads `request.name` from "default.zss" in the program folder.
bool LoadSkinImage(const SkinImage& request);
// The same from the package at `packagePath`; `error` (optional) says why
// it failed.
bool LoadSkinImageFrom(const std::wstring& packagePath, const SkinImage& request,
                       SkinLoadError* error = nullptr);

// Decodes picture bytes into `bitmap` (freeing its previous bitmap only on
// success) and reports the size.
bool DecodePicture(const void* data, size_t size, UniqueBitmap& bitmap, SIZE* pixelSize);

// Loads a picture from a plain file; an empty or missing path gives false.
bool LoadImageFile(const std::wstring& path, UniqueBitmap& bitmap, SIZE* pixelSize);
// Told the number of attempts made so far after each failed picture
// attempt, before the pause that follows it (for logging slow pictures, or
// for a test that holds the file until a given attempt).
using PictureAttemptObserver = std::function<void(int failedAttempts)>;

// A tile's picture load: up to 11 attempts 10 ms apart (the file may still
// be being written); on success `window`, when it exists, is repainted.
bool LoadImageFileRetry(const std::wstring& path, UniqueBitmap& bitmap, SIZE* pixelSize, HWND window,
                        const PictureAttemptObserver& onFailedAttempt = {});

// Makes `target` a new bitmap compatible with `dc` (the screen when null)
// holding the rectangle (left, top)-(right, bottom) of `source`. A null
// source or an empty rectangle leaves `target` untouched and gives false.
bool CutSkinBitmap(HDC dc, UniqueBitmap& target, HBITMAP source, int left, int top, int right, int bottom);
// The same for several rectangles of one source at once (one pair of memory
// DCs for all of them); true only when every rectangle was cut. On false no
// target has changed.
bool CutSkinBitmaps(HDC dc, HBITMAP source, const RECT* rects, UniqueBitmap* targets, size_t count);

// The skin package path: program folder + "default.zss".
std::wstring SkinPackagePath();

// Largest skin package or picture file read.
constexpr size_t kMaxPictureFileSize = 64u * 1024u * 1024u;

}  // namespace vexa
