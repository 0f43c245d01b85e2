// Identity of the stand-in player control "VEXAPlayer.ocx": the class the
// live player hosts. The stand-in only offers IDispatch with no members.
#pragma once

#include <windows.h>

namespace vexa::component {

constexpr wchar_t kClassIdText[] = L"{C728DAB8-FDF5-4CD7-89DD-879D25794C77}";
constexpr CLSID kClassId = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
constexpr wchar_t kClassName[] = L"VEXA Player Control";
constexpr bool kOffersDispatch = true;

}  // namespace vexa::component
