// Identity of the player control "VEXAPlayer.ocx": the class the live player
// hosts, its event interface and the dispatch ids of its members.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vexa::component {

constexpr wchar_t kClassIdText[] = L"{C728DAB8-FDF5-4CD7-89DD-879D25794C77}";
constexpr CLSID kClassId = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
constexpr wchar_t kClassName[] = L"VEXA Player Control";
// Registered as an ActiveX control (the "Control" and "MiscStatus" keys).
constexpr bool kIsControl = true;

}  // namespace vexa::component

namespace vexa::player_control {

// The dispatch interface of the control's events; its only member is
// DISPID 1 with one string, the status message.
constexpr IID kEventsIid = {0x6772CEB8, 0x0F07, 0x41A8, {0xA9, 0xF9, 0x0C, 0xEA, 0x71, 0xF9, 0x4C, 0x1F}};
constexpr DISPID kStatusEvent = 1;

// Members, by dispatch id (names for GetIDsOfNames in brackets).
constexpr DISPID kBufferProgress = 7;   // [BufferProgress] get: short 0..100
constexpr DISPID kPlay = 12;            // [Play] (VARIANT id) -> VARIANT_BOOL
constexpr DISPID kStop = 13;            // [Stop] ()
constexpr DISPID kSetVolume = 14;       // [SetVolume] (long 0..100)
constexpr DISPID kSetMute = 15;         // [SetMute] (long 0/1)
constexpr DISPID kVideoHeight = 17;     // [VideoHeight] () -> short
constexpr DISPID kVideoWidth = 18;      // [VideoWidth] () -> short
constexpr DISPID kSetFullScreen = 19;   // [SetFullScreen] (long 1/0)
constexpr DISPID kIsFullScreen = 20;    // [IsFullScreen] () -> VARIANT_BOOL
constexpr DISPID kChannelState = 25;    // [ChannelState] (VARIANT id) -> BSTR
constexpr DISPID kChannelNumber = 26;   // [ChannelNumber] (VARIANT id) -> long
constexpr DISPID kResetStream = 27;     // [ResetStream] () -> VARIANT_BOOL

// Window classes of the control's in-place window and of its full-screen
// window (which covers the monitor as a pop-up of its own).
constexpr wchar_t kViewClass[] = L"VEXAPlayerControlView";
constexpr wchar_t kFullScreenClass[] = L"VEXAPlayerControlFullScreen";

// Where each call and event is appended, one line each, when set.
constexpr wchar_t kLogVariable[] = L"VEXA_PLAYER_LOG";
// The live server ("host:port"), when set; otherwise the content server
// built into the control. Test benches point it at their own server.
constexpr wchar_t kServerVariable[] = L"VEXA_LIVE_SERVER";

}  // namespace vexa::player_control
