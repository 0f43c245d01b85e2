#include "LaunchActions.h"

#include "framework/MessageBox.h"
#include "framework/Text.h"
#include "launcher/LaunchRules.h"
#include "service/ClickCount.h"
#include "service/UpdateService.h"

#include <shellapi.h>

namespace vexa {
namespace {

// The text the tile list checks for an update the user asked for.
constexpr char kUpdateRequest[] = "update";

void RequestUpdate(const LaunchRequest& request, WPARAM afterMissingPlayer) {
    if (!request.HostAlive()) return;
    ::SendMessageW(request.tileList, WM_TILES_STARTUPDATE, afterMissingPlayer,
                   reinterpret_cast<LPARAM>(kUpdateRequest));
}

// The file a row opens, or empty when the tile's url may not be opened
// that way: rows that start a program take only files of the program
// folder; the rows that show a web page take only web addresses; the
// others take either.
std::wstring FileToOpen(const LaunchRow& row, const LaunchRequest& request) {
    if (row.file) return request.programFolder + row.file;
    const bool anyOtherTile = !row.name;
    if (anyOtherTile && IsWebAddress(request.url)) return request.url;
    return ResolveProgramFile(request.programFolder, request.url);
}

}  // namespace

void RunLaunchAction(const LaunchRequest& request) {
    const LaunchRow& row = SelectLaunchRow(request.name, request.id);
    const std::wstring& programFolder = request.programFolder;
    const std::wstring playerFolder = programFolder + L"tv\\";

    auto count = [&] {
        if (!request.ClickCountOn()) return;
        const std::string key = row.countKey ? std::string(row.countKey) : WideToAnsi(request.url);
        ClickCount(key, request.clickCountAddress, 80);
    };

    if (row.requestsUpdate) {
        RequestUpdate(request, 0);
        count();
        return;
    }
    if (!row.opens) return;
    const std::wstring file = FileToOpen(row, request);
    // The projector rows hand the url on to show it: a web address only.
    const bool urlIsParameter = !row.params;
    if (file.empty() || (urlIsParameter && !IsWebAddress(request.url))) return;  // nothing is opened or counted

    if (row.countBeforeOpen) count();
    const std::wstring params = row.params ? std::wstring(row.params) : request.url;
    const wchar_t* folder = row.folder == LaunchFolder::Player    ? playerFolder.c_str()
                            : row.folder == LaunchFolder::Program ? programFolder.c_str()
                                                                  : nullptr;
    const auto opened = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(), folder, SW_SHOWNORMAL));
    if (row.asksForMissingFile && opened == ERROR_FILE_NOT_FOUND) {
        HWND owner = request.QuestionOwner();
        if (owner && ShowMessage(owner, L"文件不存在，是否下载?", L"提示", MB_ICONINFORMATION | MB_YESNO) == IDYES)
            RequestUpdate(request, 1);
    }
    if (!row.countBeforeOpen) count();
}

}  // namespace vexa
