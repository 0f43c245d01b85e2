// The install-folder rules on arbitrary paths. The input, as UTF-16LE code
// units, is five fields split at U+000A (see SplitFields): flags (first
// unit: bit 0 the shell folders are known, bit 1 setup mode), the program
// file, the desktop folder, the browser cache folder and a folder picked in
// the folder browser.
#include "fuzz/FuzzCheck.h"
#include "launcher/LaunchRules.h"

namespace vexa::fuzz {
namespace {

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string CheckInstallFolder(const unsigned char* data, size_t size) {
    const auto f = SplitFields(Utf16Units(data, size), 5);
    const unsigned flags = f[0].empty() ? 0u : static_cast<unsigned>(f[0][0]);

    InstallFolderInputs in;
    in.shellFoldersKnown = (flags & 1u) != 0;
    in.setupMode = (flags & 2u) != 0;
    in.programFile = f[1];
    in.desktopFolder = f[2];
    in.browserCacheFolder = f[3];
    const std::wstring folder = ComputeInstallFolder(in);
    if (!in.shellFoldersKnown) {
        if (!folder.empty()) return "a folder without the shell folders";
    } else {
        if (folder.empty() || folder.back() != L'\\') return "the install folder does not end with a backslash";
        const size_t slash = in.programFile.find_last_of(L'\\');
        const std::wstring programFolder = slash == std::wstring::npos ? L"" : in.programFile.substr(0, slash);
        std::wstring own = programFolder + (in.setupMode ? L"\\vexabox" : L"");
        if (own.empty() || own.back() != L'\\') own += L'\\';
        if (folder != L"c:\\vexabox\\" && folder != own)
            return "the install folder is neither the program's folder nor c:\\vexabox\\";
    }

    const std::wstring& chosen = f[4];
    const std::wstring picked = InstallFolderFromChoice(chosen);
    const std::wstring base = EndsWith(chosen, L"\\") ? chosen.substr(0, chosen.size() - 1) : chosen;
    if (picked != base + L"\\vexabox") return "the picked folder does not get its own vexabox folder";
    return {};
}

}  // namespace vexa::fuzz
