// The update service's rules on server-given texts: version comments and
// markers, version ranges, the manifest comparison, item paths and picture
// names. The input is eight fields split at '\n' (see SplitFields): the
// installed version, two item versions, a savepath, a name, an id, a picture
// URL and, taking the rest, a file's text.
#include "fuzz/FuzzCheck.h"
#include "service/ServiceRules.h"

#include <cstring>
#include <utility>

namespace vexa::fuzz {
namespace {

// The version order stated once more, byte by byte: unsigned bytes, a
// text that ends first sorts first, only the leading bytes count.
int Order(const std::string& a, const std::string& b) {
    // Each of the first kVersionCompareLength positions is compared as an unsigned byte, and a
    // position past the end of a text reads as -1, below every byte. So "1.2" against "1.20"
    // differs at index 3 (-1 against '0') and the shorter text sorts first.
    for (size_t i = 0; i < kVersionCompareLength; ++i) {
        const int x = i < a.size() ? static_cast<unsigned char>(a[i]) : -1;
        const int y = i < b.size() ? static_cast<unsigned char>(b[i]) : -1;
        if (x != y) return x < y ? -1 : 1;
        // The two bytes are equal here, so -1 means both texts ended together and they are equal.
        if (x < 0) return 0;
    }
    return 0;
}

// Reduces any comparison result to -1, 0 or 1, so CompareVersions may return any magnitude and
// still be checked against Order.
int Sign(int v) { return (v > 0) - (v < 0); }

std::string CheckComment(const std::string& text) {
    // The "stale" seed makes a call that never touches the output visible: a miss must clear it,
    // as the check below requires.
    std::string version = "stale";
    const bool found = GetCommentVersion(text, version);
    const size_t open = text.find("<!--");
    // A comment exists only when a "-->" follows the first "<!--". For example, "-->x<!--" holds
    // none.
    const bool expected = open != std::string::npos && text.find("-->", open) != std::string::npos;
    if (found != expected) return "GetCommentVersion found a comment where there is none, or missed one";
    if (!found && !version.empty()) return "GetCommentVersion left a version without a comment";
    // find returns the first "<!--version-->", and it must start at the first "<!--". So a
    // non-empty version is exactly the text of the first comment.
    if (!version.empty() && text.find("<!--" + version + "-->") != open)
        return "the version is not the text of the first comment";

    std::string fileVersion = "stale";
    std::string headVersion;
    const bool fileFound = GetFileCommentVersion(text, fileVersion);
    // The file variant must match the plain one run on only the leading kVersionCommentScanBytes,
    // in both its result and its version; substr copes with shorter texts.
    if (fileFound != GetCommentVersion(text.substr(0, kVersionCommentScanBytes), headVersion) ||
        fileVersion != headVersion)
        return "GetFileCommentVersion looked past its leading bytes";
    return {};
}

std::string CheckMarkers(const std::string& block) {
    // Distinct seeds let each check see that a missing marker leaves its output untouched.
    std::string low = "kept-low", high = "kept-high";
    ScanVersionMarkers(block, low, high);
    const size_t lowAt = block.find("VL:");
    const size_t highAt = block.find("VH:");
    // The expected version is everything from just after the first "VL:" to the end of the block,
    // so "VL:1.0" gives "1.0".
    if (low != (lowAt == std::string::npos ? "kept-low" : block.substr(lowAt + 3)))
        return "ScanVersionMarkers read the wrong low version";
    if (high != (highAt == std::string::npos ? "kept-high" : block.substr(highAt + 3)))
        return "ScanVersionMarkers read the wrong high version";
    return {};
}

std::string CheckVersions(const std::string& local, const std::string& a, const std::string& b) {
    // Both orders of a pair are checked, and a text against itself must give 0.
    for (const auto& [x, y] : {std::pair(a, b), std::pair(b, a), std::pair(local, a), std::pair(a, a)}) {
        if (Sign(CompareVersions(x, y)) != Order(x, y)) return "CompareVersions disagrees with the byte order of the leading bytes";
    }
    const VersionCheckOutcome outcome = DecideVersionCheck(local, a, b);
    VersionCheckOutcome expected = VersionCheckOutcome::Ask;
    // If either item version is empty, nothing is requested. If local lies outside a..b, the
    // update happens without asking. Otherwise the user is asked: local "2", a "1", b "3" gives
    // Ask.
    if (a.empty() || b.empty())
        expected = VersionCheckOutcome::NothingRequested;
    else if (Order(local, a) < 0 || Order(local, b) > 0)
        expected = VersionCheckOutcome::UpdateWithoutAsking;
    if (outcome != expected) return "DecideVersionCheck chose the wrong outcome";
    return {};
}

UpdateItem Item(const std::string& vn, const std::string& name, const std::string& id) {
    UpdateItem item;
    item.vn = vn;
    item.name = name;
    item.id = id;
    return item;
}

std::string CheckManifest(const std::string& local, const std::string& a, const std::string& b,
                          const std::string& name, const std::string& id) {
    // Pairs that meet, pairs that only meet when joined, and a repeated key
    // (only the first old item with a key counts).
    const std::vector<UpdateItem> oldItems = {Item(a, name, id), Item(local, name, id), Item(b, id, name),
                                              Item(a, name + id, "")};
    std::vector<UpdateItem> newItems = {Item(b, name, id), Item(a, id, name), Item("", name, id),
                                        Item(b, "", name + id), Item(local, name, id + "x")};
    // Every flag starts true, so an implementation that never clears a flag is caught as well as
    // one that sets it wrongly.
    for (UpdateItem& item : newItems) item.needsUpdate = true;
    const bool any = MarkItemsNeedingUpdate(oldItems, newItems);
    bool expectedAny = false;
    for (const UpdateItem& item : newItems) {
        const UpdateItem* old = nullptr;
        for (const UpdateItem& o : oldItems) {
            // Both id and name must match, and the break keeps the first match. The new Item(b,
            // name, id) is therefore judged against oldItems[0] with version a, not against the
            // later item with local.
            if (o.id == item.id && o.name == item.name) {
                old = &o;
                break;
            }
        }
        // An update is needed when no old item matches, when either version is empty, or when the
        // old version orders strictly below the new one. Equal versions need none.
        const bool expected = !old || item.vn.empty() || old->vn.empty() || Order(old->vn, item.vn) < 0;
        if (item.needsUpdate != expected) return "MarkItemsNeedingUpdate marked the wrong items";
        expectedAny = expectedAny || expected;
    }
    if (any != expectedAny) return "MarkItemsNeedingUpdate reported the wrong summary";
    return {};
}

bool IsRefusedInName(unsigned char c) { return c < 0x20 || std::strchr("<>:\"|?*\\/", c) != nullptr; }

// What an accepted item path must be, said without the implementation's
// splitting: joined parts that Windows takes literally, inside the folder.
std::string CheckItemPath(const std::string& savepath, const std::string& name, const std::string& id) {
    // Only accepted paths are examined; refusing a path is never a complaint here.
    if (!IsSafeItemPath(savepath, name, id)) return {};
    if (!IsSafeFileName(name) || !IsSafeFileName(name + id)) return "an item path with an unsafe name was accepted";
    if (!savepath.empty() && savepath.back() != '\\') return "a savepath without its closing backslash was accepted";
    std::string part;
    // Both separators end a part, and each finished part must pass IsSafeFileName, even an empty
    // one from a doubled or leading separator. The text after the last backslash is empty and is
    // not checked.
    for (const char c : savepath) {
        if (c == '\\' || c == '/') {
            if (!IsSafeFileName(part)) return "a savepath with an unsafe part was accepted: " + savepath;
            part.clear();
        } else {
            part += c;
        }
    }
    for (const std::string& text : {name, name + id}) {
        for (const char c : text) {
            if (IsRefusedInName(static_cast<unsigned char>(c))) return "a name Windows refuses was accepted";
        }
        // Windows drops trailing dots and spaces, so such a name would reach a different file.
        if (text.back() == '.' || text.back() == ' ') return "a name Windows would cut was accepted";
    }
    // A colon is refused here too, so a savepath with a drive letter fails this check.
    for (const char c : savepath) {
        if (c != '\\' && c != '/' && IsRefusedInName(static_cast<unsigned char>(c)))
            return "a savepath Windows refuses was accepted";
    }
    return {};
}

std::string CheckImageName(const std::string& url) {
    const std::string name = ImageFileName(url);
    if (name.find('/') != std::string::npos || name.find('?') != std::string::npos)
        return "ImageFileName kept a '/' or a '?'";
    const size_t slash = url.rfind('/');
    const std::string tail = slash == std::string::npos ? url : url.substr(slash + 1);
    if (tail.compare(0, name.size(), name) != 0) return "ImageFileName is not the start of the URL's last part";
    if (name.size() < tail.size() && tail[name.size()] != '?') return "ImageFileName stopped before the query";
    return {};
}

}  // namespace

std::string CheckServiceRules(const unsigned char* data, size_t size) {
    const auto f = SplitFields(std::string(reinterpret_cast<const char*>(data), size), 8);
    // These references borrow from f, which lives for the whole call.
    const std::string &local = f[0], &a = f[1], &b = f[2], &savepath = f[3], &name = f[4], &id = f[5],
                      &url = f[6], &text = f[7];
    // The list is built first, so all six checks run before any complaint is looked at. The first
    // non-empty complaint in this order is returned.
    for (const std::string& complaint :
         {CheckComment(text), CheckMarkers(text), CheckVersions(local, a, b), CheckManifest(local, a, b, name, id),
          CheckItemPath(savepath, name, id), CheckImageName(url)}) {
        if (!complaint.empty()) return complaint;
    }
    return {};
}

}  // namespace vexa::fuzz
