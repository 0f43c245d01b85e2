// The live player's process: the argument it insists on, the registration
// of the player control (running "VEXAPlayerOcxReg.exe" once when the
// control is missing), and the modal run of the player window.
#pragma once

#include <windows.h>

#include <string>

namespace vexa {

class CPlayerApp {
public:
    // The longest the registration program may take before the player
    // treats the control as not registered.
    static constexpr DWORD kRegistrationWaitMs = 60000;

    // Runs start-up and the window; returns the process exit code.
    int Run();

    // Whether the player control's class can be created in this process.
    static bool IsControlRegistered();
    // Starts `program` through the shell and waits (bounded) until it ends;
    // its exit code, or STILL_ACTIVE after the bound, or a failure code when
    // it could not be started.
    static DWORD RunAndWait(const std::wstring& program, DWORD timeoutMs = kRegistrationWaitMs);
};

}  // namespace vexa
