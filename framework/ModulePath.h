// Paths of the running program.
#pragma once

#include <string>

namespace vexa {

// Full path of the running program file.
std::wstring GetModuleFilePath();
// Folder of the running program file, always with a trailing backslash.
std::wstring GetModulePath();
// File name of the running program without folder and extension
// ("vexabox" for ...\vexabox.exe); the default caption of message boxes.
std::wstring GetModuleTitle();
// Whether a file (not a folder) exists at `path`.
bool FileExists(const std::wstring& path);

}  // namespace vexa
