#include "MessageBox.h"

#include "ModulePath.h"

namespace vexa {

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    const std::wstring title = caption ? std::wstring(caption) : GetModuleTitle();
    return ::MessageBoxW(owner, text ? text : L"", title.c_str(), type);
}

}  // namespace vexa
