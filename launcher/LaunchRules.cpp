/*
 * Pure string rules behind the launcher's start-up and tile clicks. It scans the command line for
 * replace and delete targets, and it chooses and vets the install folder. It holds the table that
 * maps a tile to its launch row, and it decides what a tile's url may open. Folder comparisons
 * fold only ASCII A–Z, and paths are rebuilt from parts that each pass the file-name rule.
 */
#include "LaunchRules.h"

#include "service/ServiceRules.h"

#include <algorithm>

namespace vexa {

namespace {

// Only A–Z are lowered; every other character, non-ASCII included, must match exactly.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The first test also covers an `at` past the end, so the subtraction after it cannot wrap around.
bool MatchesFoldedAt(const std::wstring& text, size_t at, const std::wstring& part) {
    if (text.size() < at || text.size() - at < part.size()) return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (FoldAscii(text[at + i]) != FoldAscii(part[i])) return false;
    return true;
}

bool StartsWithFolded(const std::wstring& text, const std::wstring& head) { return MatchesFoldedAt(text, 0, head); }

// One part of a relative path, judged by the file-name rule on its ASCII
// structure (other characters stand in as a plain letter).
bool IsSafePathPart(const std::wstring& part) {
    // Characters from 0x80 up become 'x', so a Chinese folder name is judged like a plain word,
    // while separators, dots and colons keep their ASCII meaning.
    std::string bytes;
    for (wchar_t c : part) bytes += c < 0x80 ? static_cast<char>(c) : 'x';
    return IsSafeFileName(bytes);
}

// Case-insensitive (ASCII) search, as paths compare on Windows.
size_t FindFolded(const std::wstring& text, const std::wstring& part) {
    // An empty `part` is found at 0, as std::wstring::find does; a part longer than the text is
    // never found.
    if (part.empty() || part.size() > text.size()) return part.empty() ? 0 : std::wstring::npos;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (MatchesFoldedAt(text, i, part)) return i;
    return std::wstring::npos;
}

// Equal length plus a folded prefix match amounts to folded equality.
bool EqualsFolded(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && StartsWithFolded(a, b);
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

// Example: app.exe -c:"D:\new" -d:"E:\a" -d:"E:\b" gives replaceTarget D:\new and deleteTargets
// E:\a, E:\b. Near the end of the line, substr returns fewer than four characters, which simply
// fails both comparisons.
BoxCommandLine ParseBoxCommandLine(const std::wstring& line) {
    BoxCommandLine result;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != L'-') continue;
        const std::wstring head = line.substr(i, 4);
        const bool replace = head == L"-c:\"";
        const bool remove = head == L"-d:\"";
        if (!replace && !remove) continue;
        // The quoted path has no escapes: it ends at the very next quote, and an empty pair of
        // quotes yields an empty path.
        const size_t close = line.find(L'"', i + 4);
        if (close == std::wstring::npos) continue;
        std::wstring path = line.substr(i + 4, close - (i + 4));
        if (replace) result.replaceTarget = std::move(path);
        else result.deleteTargets.push_back(std::move(path));
        // The loop's ++i then steps past the quote, so a dash inside a quoted path is never taken
        // for an option.
        i = close;  // resume after the closing quote
    }
    return result;
}

std::wstring ComputeInstallFolder(const InstallFolderInputs& in) {
    const std::wstring& program = in.programFile;
    // A program file with no backslash leaves the folder empty, which later counts as not a plain
    // drive and falls back to c:\vexabox.
    const size_t slash = program.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
    // Unknown shell folders return empty before any other rule applies, so the caller sees an
    // empty string rather than a folder.
    if (!in.shellFoldersKnown) return {};

    // An upper-case first letter alone counts as a drive; a lower-case one must be b to z followed
    // by a colon. A path starting with a backslash, such as a network path, or one on a: fails.
    const bool plainDrive = !folder.empty() &&
                            ((folder[0] >= L'A' && folder[0] <= L'Z') ||
                             (folder[0] >= L'b' && folder[0] <= L'z' && folder.size() > 1 && folder[1] == L':'));
    // Paths compare without regard to case: the desktop or the cache reached
    // through another spelling is the same folder.
    const bool fromCache =
        !in.browserCacheFolder.empty() && FindFolded(program, in.browserCacheFolder) != std::wstring::npos;
    std::wstring install;
    if (EqualsFolded(folder, in.desktopFolder) || FindFolded(program, L"\\Temp\\Rar$EX") != std::wstring::npos ||
        fromCache || !plainDrive) {
        install = L"c:\\vexabox";
    } else {
        install = folder;
        if (in.setupMode) install += L"\\vexabox";
    }
    // Guarantees the one trailing backslash that file names are joined onto.
    if (install.empty() || install.back() != L'\\') install += L'\\';
    return install;
}

namespace {

// Rows are matched in order, and the catch-all row with a null name must stay last: the search
// stops there for every tile.
const LaunchRow kLaunchRows[] = {
    // name            id      opens  file                 params            folder                 key           before  asks   update
    {L"直播电视",      L"1",   true,  nullptr,             L"NULL",          LaunchFolder::Player,  "vexaplayer", false, true,  false},
    {L"升级",          L"2",   false, nullptr,             L"",              LaunchFolder::None,    "update",     false, false, true},
    {L"网络奥运台",    L"5",   true,  L"FlashPlayer.exe",  nullptr,          LaunchFolder::Program, "nettv",      false, false, false},
    {L"游戏",          L"17",  true,  L"FlashPlayer.exe",  nullptr,          LaunchFolder::Program, "game",       false, false, false},
    {L"卸载",          L"100", true,  nullptr,             L"-u",            LaunchFolder::Player,  "uninstall",  true,  false, false},
    {L"博客通",        L"102", true,  nullptr,             L"-39351090147",  LaunchFolder::None,    "vexawriter", false, false, false},
    {nullptr,          nullptr, true, nullptr,             L"",              LaunchFolder::None,    nullptr,      false, false, false},
};

}  // namespace

const LaunchRow& SelectLaunchRow(const std::wstring& name, const std::wstring& id) {
    for (const LaunchRow& row : kLaunchRows) {
        // The catch-all row is reached at the latest, so the return after the loop is not reached
        // with this table; that row returns before its null id would be compared.
        if (!row.name) return row;
        if (name == row.name || id == row.id) return row;
    }
    return kLaunchRows[sizeof(kLaunchRows) / sizeof(kLaunchRows[0]) - 1];
}

bool IsWebAddress(const std::wstring& url) {
    size_t host = 0;
    if (StartsWithFolded(url, L"http://")) host = 7;
    else if (StartsWithFolded(url, L"https://")) host = 8;
    else return false;
    if (url.size() <= host || url[host] == L'/' || url[host] == L'\\') return false;
    // Spaces, tabs, other control characters and DEL anywhere in the url refuse it.
    return std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; });
}

std::wstring ResolveProgramFile(const std::wstring& programFolder, const std::wstring& url) {
    // The folder must end in a backslash so that the prefix strip below leaves a relative rest and
    // the joined path gets its separator.
    if (programFolder.empty() || programFolder.back() != L'\\' || url.empty()) return {};
    std::wstring relative = url;
    std::replace(relative.begin(), relative.end(), L'/', L'\\');
    if (StartsWithFolded(relative, programFolder)) relative.erase(0, programFolder.size());
    // What is left must be a plain relative path: no drive or scheme (their
    // colon is refused below), no root or UNC start (an empty first part).
    std::wstring path;
    size_t start = 0;
    // Each part between backslashes is checked on its own; a leading or doubled backslash hands an
    // empty part to the check.
    for (;;) {
        const size_t end = relative.find(L'\\', start);
        const std::wstring part = relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!IsSafePathPart(part)) return {};
        path += part;
        if (end == std::wstring::npos) break;
        path += L'\\';
        start = end + 1;
    }
    return programFolder + path;
}

bool IsAcceptableInstallFolder(const std::wstring& typed, const std::vector<std::wstring>& systemFolders,
                               const std::vector<std::wstring>& systemTrees) {
    std::wstring folder = typed;
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    folder = WithoutTrailingSeparators(folder);
    // "X:\\" and at least one folder below it.
    const bool driveLetter = folder.size() > 3 && ((folder[0] >= L'A' && folder[0] <= L'Z') ||
                                                   (folder[0] >= L'a' && folder[0] <= L'z'));
    if (!driveLetter || folder[1] != L':' || folder[2] != L'\\') return false;
    for (size_t start = 3;;) {
        const size_t end = folder.find(L'\\', start);
        if (!IsSafePathPart(folder.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // These are exact folded matches only: a folder below a system folder passes here, while
    // systemTrees refuse a whole subtree.
    for (const std::wstring& system : systemFolders) {
        if (!system.empty() && EqualsFolded(folder, WithoutTrailingSeparators(system))) return false;
    }
    for (const std::wstring& tree : systemTrees) {
        const std::wstring root = WithoutTrailingSeparators(tree);
        if (root.empty()) continue;
        // The backslash added to the root keeps C:\WindowsApps from counting as inside C:\Windows,
        // while C:\Windows\System32 is refused.
        if (EqualsFolded(folder, root) || StartsWithFolded(folder, root + L"\\")) return false;
    }
    return true;
}

std::wstring InstallFolderFromChoice(const std::wstring& chosen) {
    std::wstring folder = chosen;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\vexabox";
}

}  // namespace vexa
