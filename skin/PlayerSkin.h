// The player's skin loading: the same package and decoder as the launcher,
// but every failure is told to the user, because the player cannot run
// without its pictures.
#pragma once

#include "framework/Handles.h"

#include <string>

namespace vexa {

// Loads `entry` ("main.bmp" when null) into `dest`. On failure shows
// "Default.zss File Can't Finded!" (no package) or "No Main Skin Finded!"
// (no such picture), then "Init Error, Exit!", and returns -1; 0 on success.
int LoadPlayerSkinBitmap(UniqueBitmap* dest, const wchar_t* entry = nullptr);
// The same for "Scrollbar.bmp" with "No Main Scrollbar Skin Finded!";
// without a destination it only checks that the package opens.
int LoadPlayerScrollbarSkin(UniqueBitmap* dest);

// Both of the above with an explicit package path.
int LoadPlayerSkinBitmapFrom(const std::wstring& packagePath, UniqueBitmap* dest, const wchar_t* entry);
int LoadPlayerScrollbarSkinFrom(const std::wstring& packagePath, UniqueBitmap* dest);

}  // namespace vexa
