// Shell links through IShellLinkW and IPersistFile.
#include "launcher/Shortcuts.h"

#include "framework/ComPtr.h"
#include "framework/MessageBox.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"

#include <shlobj.h>

namespace vexa {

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

    const std::wstring program = GetModuleFilePath();
    const std::wstring target = L"\"" + program + L"\"";
    const std::wstring workFolder = GetModulePath();  // drive and folder, one trailing backslash

    ComInit com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return;
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(workFolder.c_str());
    link->SetDescription(L"VEXA Box");
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(link.As(file))) file->Save(linkPath.c_str(), TRUE);
}

}  // namespace vexa
