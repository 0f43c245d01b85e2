// What the player's tests share: registering the stand-in controls and
// reading the logs they write.
#pragma once

#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"

#include <string>
#include <vector>

namespace vexa::test {

// Calls a self-registration export (DllRegisterServer, DllUnregisterServer)
// of the in-process server at `path`.
inline HRESULT CallServerExport(const std::wstring& path, const char* name) {
    using RegisterFn = HRESULT(STDAPICALLTYPE*)();
    UniqueModule module(::LoadLibraryW(path.c_str()));
    if (!module) return E_FAIL;
    auto fn = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(::GetProcAddress(module.get(), name)));
    return fn ? fn() : E_FAIL;
}

// The stand-in player control and the Flash stand-in, registered from the
// build folder for an in-process test suite, and unregistered after it.
inline HRESULT RegisterPlayerStandIns() {
    const HRESULT hr = CallServerExport(BuildPath(L"components\\VEXAPlayer.ocx"), "DllRegisterServer");
    return FAILED(hr) ? hr : CallServerExport(BuildPath(L"components\\vexaflash-standin.ocx"), "DllRegisterServer");
}

inline void UnregisterPlayerStandIns() {
    CallServerExport(BuildPath(L"components\\vexaflash-standin.ocx"), "DllUnregisterServer");
    CallServerExport(BuildPath(L"components\\VEXAPlayer.ocx"), "DllUnregisterServer");
}

// Points the player control at the live server `address` ("host:port");
// without one at a loopback port nobody listens on, so the control plays
// its test card whatever runs on the content server's port meanwhile.
inline void PointLiveServerAt(const std::string& address = std::string()) {
    const std::string server = address.empty() ? "127.0.0.1:" + std::to_string(UnusedLoopbackPort()) : address;
    ::SetEnvironmentVariableW(L"VEXA_LIVE_SERVER", std::wstring(server.begin(), server.end()).c_str());
}
inline void ForgetLiveServer() { ::SetEnvironmentVariableW(L"VEXA_LIVE_SERVER", nullptr); }

// The whole of a log file; empty when there is none.
inline std::string ReadLogText(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1 << 24)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vexa::test
