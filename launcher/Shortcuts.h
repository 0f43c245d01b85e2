// The launcher's shortcuts "VEXA Box.lnk" on the desktop and in the Programs
// menu, rewritten at every start so they follow the program file.
#pragma once

#include <windows.h>

#include <string>

namespace vexa {

// What the shortcut to the program file `programFile` holds: the target in
// double quotes (also without blanks in the path), the program's folder
// with one trailing backslash as working folder, and the description.
struct ShortcutFields {
    std::wstring target;
    std::wstring workingFolder;
    std::wstring description;
};
ShortcutFields BoxShortcutFields(const std::wstring& programFile);

// Writes "<folder>\VEXA Box.lnk" for the shell folder named `valueName`
// ("Desktop" or "Programs") of the current user, pointing at the running
// program. Only a missing "Shell Folders" key is reported (to `owner`).
void WriteBoxShortcut(HWND owner, const wchar_t* valueName);

}  // namespace vexa
