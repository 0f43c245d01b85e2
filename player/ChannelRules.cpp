// The channel list's rules without a window: package versions, picture
// file names, scroll steps and the slide of the channel panel.
#include "player/ChannelRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vexa {
namespace {

// The slide's angle step uses 3.14, not pi: the last frame then still adds
// a little, and every frame moves the panel forward.
constexpr long double kSlideHalfTurn = 3.14L;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
    const size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Windows' device names. They name the device in any folder, whatever
// extension follows them, and with blanks before the extension. The
// superscript digits are those of ISO 8859-1, written as UTF-8.
bool IsDeviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* device : kDevices) {
        if (EqualsNoCase(base, device)) return true;
    }
    if (base.size() < 4) return false;
    const std::string stem = base.substr(0, 3);
    if (!EqualsNoCase(stem, "com") && !EqualsNoCase(stem, "lpt")) return false;
    const std::string number = base.substr(3);
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// A short (8.3) name the file system may have made for a longer one:
// "CHANNE~1.DAT" can be "channel.data". Every such name has a '~' followed
// by a digit before its extension.
bool MayBeShortAlias(const std::string& name) {
    const std::string base = name.substr(0, name.rfind('.'));
    for (size_t i = base.find('~'); i != std::string::npos; i = base.find('~', i + 1)) {
        if (i + 1 < base.size() && base[i + 1] >= '0' && base[i + 1] <= '9') return true;
    }
    return false;
}

int Step(int rowsHeight, int page, int left, int parts) {
    if (left <= 0) return 0;
    const long long range = static_cast<long long>(rowsHeight) - page;
    const long long step = std::max<long long>(range / parts, 5);
    return static_cast<int>(std::min<long long>(step, left));
}

}  // namespace

std::string ChannelFileVersion(const std::string& text) {
    const size_t open = text.find("<!--");
    if (open == std::string::npos) return {};
    const size_t start = open + 4;
    const size_t close = text.find("-->", start);
    if (close == std::string::npos) return {};
    return text.substr(start, close - start);
}

bool LastNonEmptyLine(const std::string& body, std::string& version) {
    version.clear();
    bool found = false;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = std::min(body.find_first_of("\r\n", start), body.size());
        if (end > start) {
            version.assign(body, start, end - start);
            found = true;
        }
        start = end + 1;
    }
    return found;
}

bool IsLocalChannelVersionCurrent(const std::string& local, const std::string& remote) {
    // std::string compares its bytes as unsigned char.
    return local.compare(remote) >= 0;
}

std::string PictureFileName(const std::string& url) {
    const size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const size_t query = name.rfind('?');
    if (query != std::string::npos) name.erase(query);
    return name;
}

bool IsSafePictureFileName(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 on belong to UTF-8 or GBK characters. A GBK
        // character whose second byte is '\' or '|' is refused with the
        // rest: a name of ours never has one.
        if (byte < 0x20 || byte == 0x7F || std::strchr("<>:\"/\\|?*", c)) return false;
    }
    // Windows drops trailing dots and blanks, so "a.jpg." would be "a.jpg"
    // and "..." or " " the folder itself.
    if (name.back() == '.' || name.back() == ' ') return false;
    if (name.find_first_not_of(". ") == std::string::npos) return false;
    if (IsDeviceName(name)) return false;
    if (EqualsNoCase(name, "channel.data") || EqualsNoCase(name, "channel.data.tmp")) return false;
    return !MayBeShortAlias(name);
}

int ChannelListLineStep(int rowsHeight, int page, int left) { return Step(rowsHeight, page, left, 20); }

int ChannelListPageStep(int rowsHeight, int page, int left) { return Step(rowsHeight, page, left, 10); }

int SlideFrameCount(int distance) {
    const long double target = 0.2L * std::min(distance, kMaxSlideDistance);
    for (int n = 10;; ++n) {
        long double sum = 0;
        for (int j = 1; j <= n; ++j) sum += j * std::sin(j * kSlideHalfTurn / n);
        if (target < sum) return n;
    }
}

int SlideOffset(int frame, int frames, int distance) {
    if (frame <= 0 || frames <= 0 || distance <= 0) return 0;
    frame = std::min(frame, frames);
    long double sum = 0;
    for (int d = 1; d <= frame; ++d) sum += 5 * d * std::sin(d * kSlideHalfTurn / frames);
    const long double travelled = std::floor(sum);
    return travelled >= distance ? distance : static_cast<int>(travelled);
}

}  // namespace vexa
