// Message boxes with wide texts. A null caption gives the default caption,
// the program's own name, as every message of the system expects.
#pragma once

#include <windows.h>

namespace vexa {

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

}  // namespace vexa
