// The release publisher: walks the release folder, copies each file under
// "vexabox\files\" and describes it in "vexabox\update.xml".
#include "Publisher.h"

#include "framework/FileBytes.h"
#include "framework/Text.h"
#include "service/FileOps.h"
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

struct ReleaseFile {
    std::wstring relative;  // "tv\readme.txt"
    unsigned long long size = 0;
};

void Walk(const std::wstring& root, const std::wstring& relative, std::vector<ReleaseFile>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((root + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Walk(root, relative + name + L"\\", out);
        } else {
            out.push_back({relative + name, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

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

void AddText(TiXmlElement& item, const char* name, const std::string& text) {
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.c_str()));
    item.InsertEndChild(element);
}

bool WriteText(const std::wstring& path, const std::string& text) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

std::string ItemIdFor(const std::string& relativePathUtf8) {
    std::string lower = relativePathUtf8;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size()));
    char id[9];
    std::snprintf(id, sizeof(id), "%08lx", static_cast<unsigned long>(crc));
    return id;
}

bool PublishRelease(const PublishOptions& options, std::string& error) {
    if (options.version.size() != kVersionCompareLength) {
        error = "the version must have exactly 7 characters";
        return false;
    }
    std::wstring release = options.releaseFolder;
    if (release.empty() || release.back() != L'\\') release += L'\\';
    std::wstring out = options.outFolder;
    if (out.empty() || out.back() != L'\\') out += L'\\';
    const std::wstring server = out + L"vexabox\\";
    if (!CreateFolderChain(server + L"files\\")) {
        error = "cannot create " + WideToUtf8(server);
        return false;
    }

    std::vector<ReleaseFile> files;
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
        const std::string savepath = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        const std::string id = ItemIdFor(relative);
        if (file.size > 0x7fffffffULL || !IsSafeItemPath(savepath, name, id)) {
            error = "cannot publish " + relative;
            return false;
        }
        const std::wstring copy = server + L"files\\" + file.relative;
        CreateFolderChain(copy.substr(0, copy.find_last_of(L'\\') + 1));
        if (!::CopyFileW((release + file.relative).c_str(), copy.c_str(), FALSE)) {
            error = "cannot copy " + relative;
            return false;
        }
        TiXmlElement item("item");
        AddText(item, "vn", options.version);
        AddText(item, "name", name);
        AddText(item, "id", id);
        AddText(item, "url", options.baseUrl + "/vexabox/files/" + UrlPath(relative));
        if (!savepath.empty()) AddText(item, "savepath", savepath);
        AddText(item, "size", std::to_string(file.size));
        for (const auto& [path, param] : options.autorun) {
            if (_wcsicmp(path.c_str(), file.relative.c_str()) != 0) continue;
            AddText(item, "autorun", "1");
            if (!param.empty()) AddText(item, "param", param);
        }
        root.InsertEndChild(item);
    }
    manifest.InsertEndChild(root);

    const std::wstring manifestPath = server + L"update.xml";
    FILE* f = _wfopen(manifestPath.c_str(), L"w");
    if (!f || !manifest.SaveFile(f)) {
        if (f) std::fclose(f);
        error = "cannot write update.xml";
        return false;
    }
    std::fclose(f);
    const std::string low = options.low.empty() ? options.version : options.low;
    const std::string high = options.high.empty() ? options.version : options.high;
    if (!WriteText(server + L"versionnumber.txt", "VL:" + low + "\r\nVH:" + high + "\r\n")) {
        error = "cannot write versionnumber.txt";
        return false;
    }

    // Read everything back the way the launcher will.
    CUpdateXml check;
    FillUpdateNameTable(check);
    FILE* in = _wfopen(manifestPath.c_str(), L"rb");
    const bool loaded = in && check.LoadXml(in);
    if (in) std::fclose(in);
    std::string comment;
    std::vector<unsigned char> head;
    ReadFileBytes(manifestPath, head, 1 << 20);
    GetFileCommentVersion(std::string(head.begin(), head.end()), comment);
    if (!loaded || check.Items().size() != files.size() || comment != options.version) {
        error = "update.xml does not read back: " + check.GetError();
        return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (static_cast<unsigned long long>(check.Items()[i].size) != files[i].size) {
            error = "size mismatch for " + check.Items()[i].name;
            return false;
        }
    }
    std::string lowRead, highRead;
    std::vector<unsigned char> versionFile;
    ReadFileBytes(server + L"versionnumber.txt", versionFile, 4096);
    ScanVersionMarkers(std::string(versionFile.begin(), versionFile.end()), lowRead, highRead);
    if (lowRead.compare(0, 7, low) != 0 || highRead.compare(0, 7, high) != 0) {
        error = "versionnumber.txt does not read back";
        return false;
    }
    return true;
}

}  // namespace vexa
