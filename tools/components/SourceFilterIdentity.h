// Identity of the stand-in media source filter "vexafilter.dll": the class the
// "vexa" URL scheme points the media player at.
#pragma once

#include <windows.h>

namespace vexa::component {

constexpr wchar_t kClassIdText[] = L"{839BF696-ED63-4ce3-B8B9-8AF33ADCCF43}";
constexpr CLSID kClassId = {0x839BF696, 0xED63, 0x4CE3, {0xB8, 0xB9, 0x8A, 0xF3, 0x3A, 0xDC, 0xCF, 0x43}};
constexpr wchar_t kClassName[] = L"VEXA Source Filter";
constexpr bool kIsControl = false;

}  // namespace vexa::component
