// The launcher's start-up rules that need no system: the command-line scan
// and the choice of the install folder. Portable, so the host build tests
// them too.
#pragma once

#include <string>
#include <vector>

namespace vexa {

struct BoxCommandLine {
    std::wstring replaceTarget;              // -c:"path": the last one wins
    std::vector<std::wstring> deleteTargets;  // -d:"path", in order of appearance
};

// Scans the whole command line (program path included) for -c:"..." and
// -d:"..."; an option without its closing quote is ignored, other text too.
BoxCommandLine ParseBoxCommandLine(const std::wstring& commandLine);

struct InstallFolderInputs {
    std::wstring programFile;   // full path of the running program file
    bool shellFoldersKnown = false;
    std::wstring desktopFolder;
    std::wstring browserCacheFolder;
    bool setupMode = false;
};

// The folder the launcher installs into (setup mode) or runs from: the
// program's folder, or "c:\vexabox\" when it runs from the desktop, a RAR
// self-extractor's temporary folder, the browser cache, a network path or a
// lower-case a: drive; "\vexabox" is appended in setup mode. Always ends with
// a backslash, except when the shell folders are unknown (then empty).
std::wstring ComputeInstallFolder(const InstallFolderInputs& in);

// What a tile's click does, chosen by the tile's name or id.
enum class LaunchFolder { None, Program, Player };
struct LaunchRow {
    const wchar_t* name;     // null: the row for any other tile
    const wchar_t* id;
    bool opens;              // false: nothing is opened (the update row)
    const wchar_t* file;     // null: the tile's url
    const wchar_t* params;   // null: the tile's url; "" none
    LaunchFolder folder;
    const char* countKey;    // null: the tile's url
    bool countBeforeOpen;    // the uninstaller is counted before it runs
    bool asksForMissingFile; // the live player offers to download itself
    bool requestsUpdate;     // the update row asks the tile list to update
};

// The first row whose name equals `name` or whose id equals `id` (exact,
// name tried first in each row, rows in order); the last row otherwise.
const LaunchRow& SelectLaunchRow(const std::wstring& name, const std::wstring& id);

// What a tile's url may open through the shell. A web page: "http://" or
// "https://" (any case), a host after it, no blanks or control characters.
bool IsWebAddress(const std::wstring& url);
// A program (or document) inside the program folder: the full path for a
// relative name or path ("tv\\player.exe", "/" counting as "\\"), or for an
// absolute path that already lies inside `programFolder` (compared without
// regard to case). Empty for anything else: another drive or folder, a UNC
// path, a scheme ("file:", "ms-settings:"), "." or ".." parts, characters or
// device names Windows treats specially. `programFolder` ends with "\\".
std::wstring ResolveProgramFile(const std::wstring& programFolder, const std::wstring& url);

// Whether the first-run pages may install into `folder` (as typed, ending
// with a backslash; "/" counts as "\\"): an absolute folder below a drive
// root whose parts are plain names, which is none of `systemFolders` (the
// system's own folders: Windows, program files, the profile, the desktop
// ...) and lies nowhere inside `systemTrees` (the Windows folder). Compared
// without regard to case. An empty, relative, drive-root or network folder
// is refused: the service would empty its "update" folder.
bool IsAcceptableInstallFolder(const std::wstring& folder, const std::vector<std::wstring>& systemFolders,
                               const std::vector<std::wstring>& systemTrees);

// The install folder for a folder picked in the folder browser: the pick
// with "\vexabox" below it (a drive root keeps a single backslash).
std::wstring InstallFolderFromChoice(const std::wstring& chosen);

}  // namespace vexa
