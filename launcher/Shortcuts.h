// The launcher's shortcuts "VEXA Box.lnk" on the desktop and in the Programs
// menu, rewritten at every start so they follow the program file.
#pragma once

#include <windows.h>

namespace vexa {

// Writes "<folder>\VEXA Box.lnk" for the shell folder named `valueName`
// ("Desktop" or "Programs") of the current user, pointing at the running
// program. Only a missing "Shell Folders" key is reported (to `owner`).
void WriteBoxShortcut(HWND owner, const wchar_t* valueName);

}  // namespace vexa
