// The installer's caption and its texts in the system's language.
#pragma once

#include "framework/Text.h"
#include "setup/Payload.h"

#include <windows.h>

#include <string>

namespace vexa {

inline const wchar_t kInstallerCaption[] = L"VEXA Player Installer V1.0";

// `text` translated for the system's ANSI code page, ready to show.
inline std::wstring TranslatedText(const std::string& text) {
    return Utf8ToWide(translateMessage(text, ::GetACP()));
}

}  // namespace vexa
