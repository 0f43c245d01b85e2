#include "LaunchActions.h"

#include "framework/MessageBox.h"
#include "framework/Text.h"
#include "launcher/LaunchRules.h"
#include "launcher/Messages.h"
#include "service/ClickCount.h"
#include "service/ContentTile.h"
#include "service/UpdateService.h"

#include <shellapi.h>

namespace vexa {
namespace {

// The text the tile list checks for an update the user asked for.
constexpr char kUpdateRequest[] = "update";

void RequestUpdate(HWND tileList, WPARAM afterMissingPlayer) {
    ::SendMessageW(tileList, WM_TILES_STARTUPDATE, afterMissingPlayer, reinterpret_cast<LPARAM>(kUpdateRequest));
}

}  // namespace

void RunLaunchAction(CContentTile& tile) {
    const LaunchRow& row = SelectLaunchRow(tile.Name(), tile.Id());
    const std::wstring programFolder = tile.ProgramFolder();
    const std::wstring playerFolder = programFolder + L"tv\\";
    HWND tileList = ::GetParent(tile.GetHwnd());

    auto count = [&] {
        if (!tile.ClickCountOn()) return;
        const std::string key = row.countKey ? std::string(row.countKey) : WideToAnsi(tile.Url());
        ClickCount(key, tile.ClickCountAddress(), 80);
    };

    if (row.countBeforeOpen) count();
    if (row.requestsUpdate) {
        RequestUpdate(tileList, 0);
    } else if (row.opens) {
        // A program the table names lies in the program folder.
        const std::wstring file = row.file ? programFolder + row.file : tile.Url();
        const std::wstring params = row.params ? std::wstring(row.params) : tile.Url();
        const wchar_t* folder = row.folder == LaunchFolder::Player    ? playerFolder.c_str()
                                : row.folder == LaunchFolder::Program ? programFolder.c_str()
                                                                      : nullptr;
        const auto opened = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(), folder,
                            SW_SHOWNORMAL));
        if (row.asksForMissingFile && opened == ERROR_FILE_NOT_FOUND &&
            ShowMessage(tile.GetHwnd(), L"文件不存在，是否下载?", L"提示", MB_ICONINFORMATION | MB_YESNO) == IDYES)
            RequestUpdate(tileList, 1);
    }
    if (!row.countBeforeOpen) count();
}

}  // namespace vexa
