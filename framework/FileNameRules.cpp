// The shared bare-file-name rule and the case-insensitive name comparison.
#include "framework/FileNameRules.h"

#include <algorithm>

namespace vexa {
namespace {

char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsForbiddenChar(char c) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
    switch (c) {
        case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        case '\\': case '/':
            return true;
        default:
            return false;
    }
}

// Names Windows maps to devices whatever folder they are in. It looks only
// at the part before the first dot, with the spaces before that dot dropped:
// "nul.txt" and "COM1 .log" both open the device.
bool IsDeviceName(const std::string& name) {
    std::string base = FoldFileNameCase(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device) return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool IsSafeBareFileName(const std::string& name) {
    if (name.empty()) return false;
    if (std::any_of(name.begin(), name.end(), IsForbiddenChar)) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

std::string FoldFileNameCase(const std::string& name) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), ToUpperAscii);
    return folded;
}

bool SameFileName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

}  // namespace vexa
