// Shell links through IShellLinkW and IPersistFile.
#include "launcher/Shortcuts.h"

#include "framework/ComPtr.h"
#include "framework/MessageBox.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"

#include <shlobj.h>

namespace vexa {

ShortcutFields BoxShortcutFields(const std::wstring& programFile) {
    ShortcutFields fields;
    fields.target = L"\"" + programFile + L"\"";
    const size_t slash = programFile.find_last_of(L'\\');
    fields.workingFolder = slash == std::wstring::npos ? std::wstring() : programFile.substr(0, slash + 1);
    fields.description = L"VEXA Box";
    return fields;
}

void WriteBoxShortcut(HWND owner, const wchar_t* valueName) {
    UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        ShowMessage(owner, L"向桌面上添加快捷方式失败", nullptr, MB_ICONINFORMATION);
        return;
    }
    // Without the folder value there is nowhere sensible to write: a link
    // in the root of the current drive would only be litter.
    wchar_t folder[260] = {};
    DWORD type = 0;
    DWORD size = sizeof(folder) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || folder[0] == L'\0')
        return;
    key.reset();
    const std::wstring linkPath = std::wstring(folder) + L"\\VEXA Box.lnk";

    const ShortcutFields fields = BoxShortcutFields(GetModuleFilePath());

    ComInit com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return;
    link->SetPath(fields.target.c_str());
    link->SetWorkingDirectory(fields.workingFolder.c_str());
    link->SetDescription(fields.description.c_str());
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(link.As(file))) file->Save(linkPath.c_str(), TRUE);
}

}  // namespace vexa
