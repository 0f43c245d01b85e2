// The release publisher: walks the release folder, copies each file under
// "vexabox\files\" and describes it in "vexabox\update.xml" (with the
// SHA-256 of the copy as the item's "sha256" attribute); and turns a
// tile list into "vexabox\content.xml" with the pictures in "vexabox\tiles\".
#include "Publisher.h"

#include "tools/demo_feeds/FeedList.h"

#include "framework/FileBytes.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"
#include "service/ContentXml.h"
#include "framework/FileOps.h"
#include "service/ServiceRules.h"
#include "service/UpdateXml.h"

#include <windows.h>
#include <tinyxml.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vexa {
namespace {

// One file found under the release folder: its path relative to that folder and its size in bytes.
struct ReleaseFile {
    std::wstring relative;  // "tv\readme.txt"
    unsigned long long size = 0;
};

// Collects every file below root + relative and descends into subfolders; relative is empty or
// ends in a backslash. Files are added in the order FindFirstFileW and FindNextFileW return them,
// and PublishRelease later matches read-back items to files by that index.
void Walk(const std::wstring& root, const std::wstring& relative, std::vector<ReleaseFile>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((root + relative + L"*").c_str(), &data);
    // A folder that cannot be listed adds nothing and is not reported.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        // The "." and ".." entries are skipped so the walk does not revisit the same folder or
        // climb out of it.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Walk(root, relative + name + L"\\", out);
        } else {
            // The size is built from its two 32-bit halves: a high part of 1 and a low part of 5
            // give 4294967301.
            out.push_back({relative + name, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

// Turns a relative path into a URL path. Backslashes become '/', letters, digits and "-._~" stay
// as they are, and every other byte becomes %XX in upper-case hex, so "tv\my file.txt" becomes
// "tv/my%20file.txt" and each byte of a UTF-8 character is encoded separately.
std::string UrlPath(const std::string& relativeUtf8) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : relativeUtf8) {
        if (c == '\\') out += '/';
        else if (std::isalnum(c) || std::strchr("-._~", c)) out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Appends <name>text</name> to item. TinyXML's InsertEndChild inserts a copy, so the local element
// can go out of scope afterwards.
void AddText(TiXmlElement& item, const char* name, const std::string& text) {
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.c_str()));
    item.InsertEndChild(element);
}

// Writes text in binary mode, so "\r\n" is kept as written. A short write or a failing fclose both
// return false, and the file is closed in either case.
bool WriteText(const std::wstring& path, const std::string& text) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// One line of the tile list; picture is a path, the rest as written.
struct TileLine {
    std::string name, id, url, description;
    std::string pictureName;  // file name only, UTF-8
    std::wstring picture;     // full path of the picture to copy
};

// The launcher stores a picture under the last part of its URL in "data\",
// beside its own XML files, so names are kept simple and apart from those.
bool IsSafePictureName(const std::string& name) {
    // A name must be 1 to 64 characters long, must not start with '.', and may use only letters,
    // digits, '-', '.' and '_'.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && !std::strchr("-._", c)) return false;
    }
    // The launcher's own file names are refused in any letter case, since a picture saved under
    // one of them would replace that file.
    return _stricmp(name.c_str(), "content.xml") != 0 && _stricmp(name.c_str(), "update.xml") != 0;
}

bool ReadTileList(const std::wstring& listFile, const std::string& baseUrl, std::vector<TileLine>& tiles,
                  std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(listFile, bytes, 1 << 20)) {
        error = "cannot read the tile list " + WideToUtf8(listFile);
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    // A leading UTF-8 byte order mark is dropped so it does not become part of the first tile's
    // name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const size_t slash = listFile.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : listFile.substr(0, slash + 1);

    size_t start = 0;
    // lineNumber counts every line, skipped ones included, so error messages name the line as it
    // stands in the file.
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;

        const std::string where = "tile list line " + std::to_string(lineNumber);
        // The five fields are the name, id, url, description and picture path, in that order.
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 5) {
            error = where + ": expected 5 tab-separated fields, found " + std::to_string(fields.size());
            return false;
        }
        TileLine tile;
        tile.name = fields[0];
        tile.id = fields[1];
        // A URL starting with '/' is taken as relative to the server, so with base URL B, "/play"
        // becomes B + "/play". Any other URL, including an empty one, is kept as written.
        tile.url = !fields[2].empty() && fields[2][0] == '/' ? baseUrl + fields[2] : fields[2];
        tile.description = fields[3];
        if (tile.name.empty()) {
            error = where + ": the name is empty";
            return false;
        }
        // The launcher reads these in the system code page; ASCII reads the
        // same in every one.
        if (!IsPlainAscii(tile.id) || !IsPlainAscii(tile.url)) {
            error = where + ": id and url must be plain ASCII";
            return false;
        }
        // The picture name is the part after the last separator of either kind, so "pics\a.jpg"
        // gives "a.jpg".
        const size_t cut = fields[4].find_last_of("\\/");
        tile.pictureName = cut == std::string::npos ? fields[4] : fields[4].substr(cut + 1);
        if (!IsSafePictureName(tile.pictureName)) {
            error = where + ": unsuitable picture file name \"" + tile.pictureName + "\"";
            return false;
        }
        // The picture path is taken relative to the tile list's folder.
        tile.picture = folder + Utf8ToWide(fields[4]);
        // Two tiles may share a picture name only if they point to the same source path. Different
        // pictures whose names differ only in case would be copied onto one file in tiles\.
        for (const TileLine& earlier : tiles) {
            if (_stricmp(earlier.pictureName.c_str(), tile.pictureName.c_str()) == 0 &&
                earlier.picture != tile.picture) {
                error = where + ": another tile already uses the picture name " + tile.pictureName;
                return false;
            }
        }
        tiles.push_back(tile);
    }
    // A list made only of comments and blank lines is refused.
    if (tiles.empty()) {
        error = "the tile list holds no tile";
        return false;
    }
    return true;
}

}  // namespace

// Checks only the leading bytes against the JPEG, GIF87a, GIF89a and BMP signatures; the rest of
// the file is not examined.
bool IsDecodablePicture(const std::vector<unsigned char>& bytes) {
    const auto starts = [&bytes](const char* magic, size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    return starts("\xFF\xD8\xFF", 3) || starts("GIF87a", 6) || starts("GIF89a", 6) || starts("BM", 2);
}

// Lower-cases the path with std::tolower, takes its zlib CRC-32 and writes that as eight
// lower-case hex digits, so two paths that differ only in case get the same id.
std::string ItemIdFor(const std::string& relativePathUtf8) {
    std::string lower = relativePathUtf8;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size()));
    char id[9];
    // %08lx pads the value to eight digits, which fills id's nine bytes together with the
    // terminating null.
    std::snprintf(id, sizeof(id), "%08lx", static_cast<unsigned long>(crc));
    return id;
}

bool PublishRelease(const PublishOptions& options, std::string& error) {
    // The version must be exactly kVersionCompareLength characters long, which the message gives
    // as 7.
    if (options.version.size() != kVersionCompareLength) {
        error = "the version must have exactly 7 characters";
        return false;
    }
    std::wstring release = options.releaseFolder;
    // Both folders get a trailing backslash so relative paths can be appended directly.
    if (release.empty() || release.back() != L'\\') release += L'\\';
    std::wstring out = options.outFolder;
    if (out.empty() || out.back() != L'\\') out += L'\\';
    const std::wstring server = out + L"vexabox\\";
    if (!CreateFolderChain(server + L"files\\")) {
        error = "cannot create " + WideToUtf8(server);
        return false;
    }

    std::vector<ReleaseFile> files;
    // The walk starts with an empty relative path at the release folder's root.
    Walk(release, L"", files);
    if (files.empty()) {
        error = "the release folder holds no file";
        return false;
    }

    TiXmlDocument manifest;
    manifest.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    manifest.InsertEndChild(TiXmlComment(options.version.c_str()));
    TiXmlElement root("update");
    for (const ReleaseFile& file : files) {
        const std::string relative = WideToUtf8(file.relative);
        const size_t slash = relative.find_last_of('\\');
        const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        // savepath is the folder part with its trailing backslash, or empty for a top-level file,
        // so "tv\readme.txt" gives name "readme.txt" and savepath "tv\".
        const std::string savepath = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        const std::string id = ItemIdFor(relative);
        // Files larger than 0x7fffffff bytes are refused, as is any path, name or id that
        // IsSafeItemPath rejects.
        if (file.size > 0x7fffffffULL || !IsSafeItemPath(savepath, name, id)) {
            error = "cannot publish " + relative;
            return false;
        }
        const std::wstring copy = server + L"files\\" + file.relative;
        // Creates the copy's folder under files\.
        CreateFolderChain(copy.substr(0, copy.find_last_of(L'\\') + 1));
        // FALSE lets CopyFileW overwrite a copy left by an earlier run.
        if (!::CopyFileW((release + file.relative).c_str(), copy.c_str(), FALSE)) {
            error = "cannot copy " + relative;
            return false;
        }
        // The item's hash, of the exact bytes served: the signed manifest
        // vouches for each file through it. Readers that do not know the
        // attribute pass over it.
        std::string sha256;
        if (!FileSha256Hex(copy, sha256)) {
            error = "cannot hash " + relative;
            return false;
        }
        TiXmlElement item("item");
        item.SetAttribute("sha256", sha256.c_str());
        // The items' child elements are written in the order shown: vn, name, id, url, savepath,
        // size, then any autorun and param.
        AddText(item, "vn", options.version);
        AddText(item, "name", name);
        AddText(item, "id", id);
        AddText(item, "url", options.baseUrl + "/vexabox/files/" + UrlPath(relative));
        if (!savepath.empty()) AddText(item, "savepath", savepath);
        AddText(item, "size", std::to_string(file.size));
        // Autorun entries match the relative path without regard to case. Each matching entry adds
        // its own autorun element and, if its parameter is not empty, a param element.
        for (const auto& [path, param] : options.autorun) {
            if (_wcsicmp(path.c_str(), file.relative.c_str()) != 0) continue;
            AddText(item, "autorun", "1");
            if (!param.empty()) AddText(item, "param", param);
        }
        root.InsertEndChild(item);
    }
    manifest.InsertEndChild(root);

    const std::wstring manifestPath = server + L"update.xml";
    // update.xml is written in text mode, while the read-back below opens it in binary mode.
    FILE* f = _wfopen(manifestPath.c_str(), L"w");
    if (!f || !manifest.SaveFile(f)) {
        if (f) std::fclose(f);
        error = "cannot write update.xml";
        return false;
    }
    if (std::fclose(f) != 0) {
        error = "cannot write update.xml";
        return false;
    }
    // low and high default to the version being published.
    const std::string low = options.low.empty() ? options.version : options.low;
    const std::string high = options.high.empty() ? options.version : options.high;
    // The file holds two lines, "VL:" with low and "VH:" with high, each ending in "\r\n".
    if (!WriteText(server + L"versionnumber.txt", "VL:" + low + "\r\nVH:" + high + "\r\n")) {
        error = "cannot write versionnumber.txt";
        return false;
    }

    // Read everything back the way the launcher will.
    CUpdateXml check;
    // The checker gets the launcher's name table before loading, so it parses the file the way the
    // launcher does.
    FillUpdateNameTable(check);
    FILE* in = _wfopen(manifestPath.c_str(), L"rb");
    const bool loaded = in && check.LoadXml(in);
    if (in) std::fclose(in);
    std::string comment;
    std::vector<unsigned char> head;
    // Up to 1 MiB is read to find the version comment; if either step fails, comment stays unequal
    // to the version and the check below fails.
    ReadFileBytes(manifestPath, head, 1 << 20);
    GetFileCommentVersion(std::string(head.begin(), head.end()), comment);
    // The manifest must load, hold one item per file and carry the version as its comment.
    if (!loaded || check.Items().size() != files.size() || comment != options.version) {
        error = "update.xml does not read back: " + check.GetError();
        return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // Sizes are compared by index, which relies on the loader keeping the items in the order
        // they were written.
        if (static_cast<unsigned long long>(check.Items()[i].size) != files[i].size) {
            error = "size mismatch for " + check.Items()[i].name;
            return false;
        }
    }
    std::string lowRead, highRead;
    std::vector<unsigned char> versionFile;
    ReadFileBytes(server + L"versionnumber.txt", versionFile, 4096);
    ScanVersionMarkers(std::string(versionFile.begin(), versionFile.end()), lowRead, highRead);
    // Only the first seven characters of each value read back are compared with low and high.
    if (lowRead.compare(0, 7, low) != 0 || highRead.compare(0, 7, high) != 0) {
        error = "versionnumber.txt does not read back";
        return false;
    }
    return true;
}

bool PublishContent(const PublishOptions& options, std::string& error) {
    // As in the feed list, contentVersion falls back to the release version.
    const std::string version = options.contentVersion.empty() ? options.version : options.contentVersion;
    // A comment may not hold "--", and the launcher looks for the version
    // within the first bytes of the file only.
    if (version.empty() || version.size() > 64 || version.find("--") != std::string::npos ||
        version.back() == '-') {
        error = "unsuitable content version \"" + version + "\"";
        return false;
    }
    // The click-count address must be shorter than kClickCountAddressSize for the reader to hold
    // it.
    if (options.clickCountIp.size() >= CContentXml::kClickCountAddressSize) {
        error = "the click-count address holds more than 19 characters";
        return false;
    }
    std::vector<TileLine> tiles;
    // ReadTileList fills in error itself when it fails.
    if (!ReadTileList(options.contentList, options.baseUrl, tiles, error)) return false;

    std::wstring out = options.outFolder;
    if (out.empty() || out.back() != L'\\') out += L'\\';
    const std::wstring server = out + L"vexabox\\";
    if (!CreateFolderChain(server + L"tiles\\")) {
        error = "cannot create " + WideToUtf8(server) + "tiles";
        return false;
    }

    TiXmlDocument list;
    list.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    list.InsertEndChild(TiXmlComment(version.c_str()));
    TiXmlElement root("content");
    // The launcher takes the root's first attribute, whatever its name.
    root.SetAttribute("clickcountip", options.clickCountIp.c_str());
    std::vector<ContentItem> expected;
    // Each tile's picture is checked, copied and then described; expected collects what the reader
    // should return for each tile.
    for (const TileLine& tile : tiles) {
        std::vector<unsigned char> picture;
        if (!ReadFileBytes(tile.picture, picture, 4 << 20) || !IsDecodablePicture(picture)) {
            error = "cannot publish the picture " + WideToUtf8(tile.picture) + " (JPEG, GIF or BMP expected)";
            return false;
        }
        // The picture is copied under its bare name, overwriting any earlier copy.
        if (!::CopyFileW(tile.picture.c_str(), (server + L"tiles\\" + Utf8ToWide(tile.pictureName)).c_str(), FALSE)) {
            error = "cannot copy " + tile.pictureName;
            return false;
        }
        ContentItem item{tile.name, tile.id, tile.url, tile.description,
                         options.baseUrl + "/vexabox/tiles/" + tile.pictureName};
        // The launcher stores the picture under the name it takes from imageurl, and that name
        // must match the name the file was copied under.
        if (ImageFileName(item.imageurl) != tile.pictureName) {
            error = "the picture URL " + item.imageurl + " does not name " + tile.pictureName;
            return false;
        }
        // Empty fields are left out; the reader leaves them empty.
        TiXmlElement element("item");
        if (!item.name.empty()) AddText(element, "name", item.name);
        if (!item.id.empty()) AddText(element, "id", item.id);
        if (!item.url.empty()) AddText(element, "url", item.url);
        if (!item.description.empty()) AddText(element, "description", item.description);
        AddText(element, "imageurl", item.imageurl);
        root.InsertEndChild(element);
        expected.push_back(item);
    }
    list.InsertEndChild(root);

    const std::wstring listPath = server + L"content.xml";
    // content.xml is written in text mode, while the read-back below opens it in binary mode.
    FILE* f = _wfopen(listPath.c_str(), L"w");
    if (!f || !list.SaveFile(f)) {
        if (f) std::fclose(f);
        error = "cannot write content.xml";
        return false;
    }
    if (std::fclose(f) != 0) {
        error = "cannot write content.xml";
        return false;
    }

    // Read it back the way the launcher will.
    CContentXml check;
    FillContentNameTable(check);
    FILE* in = _wfopen(listPath.c_str(), L"rb");
    const bool loaded = in && check.LoadXml(in);
    if (in) std::fclose(in);
    std::string comment;
    std::vector<unsigned char> head;
    ReadFileBytes(listPath, head, 1 << 20);
    GetFileCommentVersion(std::string(head.begin(), head.end()), comment);
    // The read-back must match the version comment, the click-count address taken from the root's
    // attribute, and the number of tiles.
    if (!loaded || comment != version || check.ClickCountAddress() != options.clickCountIp ||
        check.Items().size() != expected.size()) {
        error = "content.xml does not read back: " + check.GetError();
        return false;
    }
    // Tiles are compared field by field and by index; fields left out when writing must read back
    // as empty strings.
    for (size_t i = 0; i < expected.size(); ++i) {
        const ContentItem& a = check.Items()[i];
        const ContentItem& b = expected[i];
        if (a.name != b.name || a.id != b.id || a.url != b.url || a.description != b.description ||
            a.imageurl != b.imageurl) {
            error = "content.xml does not read back the tile " + b.name;
            return false;
        }
    }
    return true;
}

}  // namespace vexa
