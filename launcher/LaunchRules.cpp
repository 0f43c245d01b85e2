#include "LaunchRules.h"

namespace vexa {

BoxCommandLine ParseBoxCommandLine(const std::wstring& line) {
    BoxCommandLine result;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != L'-') continue;
        const std::wstring head = line.substr(i, 4);
        const bool replace = head == L"-c:\"";
        const bool remove = head == L"-d:\"";
        if (!replace && !remove) continue;
        const size_t close = line.find(L'"', i + 4);
        if (close == std::wstring::npos) continue;
        std::wstring path = line.substr(i + 4, close - (i + 4));
        if (replace) result.replaceTarget = std::move(path);
        else result.deleteTargets.push_back(std::move(path));
        i = close;  // resume after the closing quote
    }
    return result;
}

std::wstring ComputeInstallFolder(const InstallFolderInputs& in) {
    const std::wstring& program = in.programFile;
    const size_t slash = program.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
    if (!in.shellFoldersKnown) return {};

    const bool plainDrive = !folder.empty() &&
                            ((folder[0] >= L'A' && folder[0] <= L'Z') ||
                             (folder[0] >= L'b' && folder[0] <= L'z' && folder.size() > 1 && folder[1] == L':'));
    const bool fromCache = !in.browserCacheFolder.empty() && program.find(in.browserCacheFolder) != std::wstring::npos;
    std::wstring install;
    if (folder == in.desktopFolder || program.find(L"\\Temp\\Rar$EX") != std::wstring::npos || fromCache ||
        !plainDrive) {
        install = L"c:\\vexabox";
    } else {
        install = folder;
        if (in.setupMode) install += L"\\vexabox";
    }
    if (install.empty() || install.back() != L'\\') install += L'\\';
    return install;
}

namespace {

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
        if (!row.name) return row;
        if (name == row.name || id == row.id) return row;
    }
    return kLaunchRows[sizeof(kLaunchRows) / sizeof(kLaunchRows[0]) - 1];
}

std::wstring InstallFolderFromChoice(const std::wstring& chosen) {
    std::wstring folder = chosen;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\vexabox";
}

}  // namespace vexa
