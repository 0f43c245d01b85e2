// The update service's portable rules: URLs, version comments and ranges,
// the manifest comparison and the checks on names that come from the server.
#include "service/ServiceRules.h"

#include "framework/FileNameRules.h"

#include <algorithm>

namespace vexa {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string MakeUrl(const std::string& address, const std::string& path) {
    return "http://" + address + path;
}

bool GetCommentVersion(const std::string& text, std::string& version) {
    version.clear();
    if (text.empty()) return false;
    const size_t open = text.find("<!--");
    if (open == std::string::npos) return false;
    const size_t close = text.find("-->", open);
    if (close == std::string::npos) return false;
    // "<!-->" puts the end marker inside the start marker: nothing between.
    if (close > open + 4) version = text.substr(open + 4, close - (open + 4));
    return true;
}

bool GetFileCommentVersion(const std::string& fileContent, std::string& version) {
    return GetCommentVersion(fileContent.substr(0, kVersionCommentScanBytes), version);
}

int CompareVersions(const std::string& a, const std::string& b) {
    // char_traits<char> compares as unsigned char, like strncmp.
    return a.substr(0, kVersionCompareLength).compare(b.substr(0, kVersionCompareLength));
}

void ScanVersionMarkers(const std::string& block, std::string& low, std::string& high) {
    const size_t lowAt = block.find("VL:");
    if (lowAt != std::string::npos) low = block.substr(lowAt + 3);
    const size_t highAt = block.find("VH:");
    if (highAt != std::string::npos) high = block.substr(highAt + 3);
}

VersionCheckOutcome DecideVersionCheck(const std::string& localVersion, const std::string& low,
                                       const std::string& high) {
    if (low.empty() || high.empty()) return VersionCheckOutcome::NothingRequested;
    if (CompareVersions(localVersion, low) < 0 || CompareVersions(localVersion, high) > 0) {
        return VersionCheckOutcome::UpdateWithoutAsking;
    }
    return VersionCheckOutcome::Ask;
}

bool MarkItemsNeedingUpdate(const std::vector<UpdateItem>& oldItems, std::vector<UpdateItem>& newItems) {
    bool any = false;
    for (UpdateItem& item : newItems) {
        // id and name are matched one by one rather than as one joined text,
        // so "1"+"2x" and "12"+"x" stay different items.
        const auto old = std::find_if(oldItems.begin(), oldItems.end(), [&item](const UpdateItem& o) {
            return o.id == item.id && o.name == item.name;
        });
        item.needsUpdate = old == oldItems.end() || item.vn.empty() || old->vn.empty() ||
                           CompareVersions(old->vn, item.vn) < 0;
        any = any || item.needsUpdate;
    }
    return any;
}

bool IsSafeFileName(const std::string& name) { return IsSafeBareFileName(name); }

bool IsSafeItemPath(const std::string& savepath, const std::string& name, const std::string& id) {
    if (!IsSafeFileName(name)) return false;
    // The staging file is name + id: id may be empty but must not turn the
    // joined name into a path or a device.
    if (!IsSafeFileName(name + id)) return false;
    if (savepath.empty()) return true;
    // The parts are joined without a separator of their own.
    if (savepath.back() != '\\') return false;
    // Splitting on separators refuses a leading separator (UNC, root) and
    // doubled ones as empty parts, and drive prefixes by their colon.
    size_t start = 0;
    while (start < savepath.size()) {
        const size_t end = std::find_if(savepath.begin() + start, savepath.end(), IsSeparator) - savepath.begin();
        if (!IsSafeFileName(savepath.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

bool IsServiceFileName(const std::string& name) {
    const std::string upper = FoldFileNameCase(name);
    auto endsWith = [&upper](const char* tail) {
        const std::string t(tail);
        return upper.size() >= t.size() && upper.compare(upper.size() - t.size(), t.size(), t) == 0;
    };
    return upper == "UPDATE.XML" || upper == "CONTENT.XML" || endsWith(".TMP") || endsWith(".NEW");
}

std::string ImageFileName(const std::string& imageUrl) {
    const size_t slash = imageUrl.rfind('/');
    const std::string tail = slash == std::string::npos ? imageUrl : imageUrl.substr(slash + 1);
    return tail.substr(0, tail.find('?'));
}

}  // namespace vexa
