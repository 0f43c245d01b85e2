// Identity of the test-only stand-in for the Flash control: registered under
// the Flash control's class in test prefixes only, never installed.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vexa::component {

constexpr wchar_t kClassIdText[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
constexpr CLSID kClassId = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr wchar_t kClassName[] = L"VEXA Flash Stand-In (tests only)";
constexpr bool kIsControl = true;

}  // namespace vexa::component

namespace vexa::flash_standin {

// The Flash control's event interface; the stand-in raises its ready-state
// change (DISPID -609, one long) with 4 (complete) after each LoadMovie.
constexpr IID kEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DISPID kReadyStateChange = -609;
constexpr long kReadyStateComplete = 4;

constexpr DISPID kLoadMovie = 142;  // [LoadMovie] (long layer, BSTR url)

constexpr wchar_t kViewClass[] = L"VEXAFlashStandInView";

// Where each LoadMovie is appended as "LoadMovie <layer> <url>", when set.
constexpr wchar_t kLogVariable[] = L"VEXA_FLASH_LOG";

}  // namespace vexa::flash_standin
