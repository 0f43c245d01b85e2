#include "ContentService.h"

#include "framework/FileOps.h"
#include "framework/SignedDownload.h"
#include "framework/Text.h"
#include "framework/Trace.h"
#include "framework/XmlGate.h"
#include "service/ClickCount.h"
#include "service/ServiceRules.h"

#include <tinyxml.h>

#include <cstdio>
#include <mutex>

namespace vexa {
namespace {

constexpr char kContentPath[] = "/vexabox/content.xml";

// Whether the local file passes the same check as a download: the XML gate
// and a "content" root.
bool ValidatesAsContent(CContentXml& reader, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return false;
    std::string bytes;
    const bool read = ReadXmlFile(file, bytes);
    std::fclose(file);
    return read && reader.ValidateXml(bytes, "content");
}

bool LoadContent(CContentXml& reader, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    const bool ok = file && reader.LoadXml(file);
    if (file) std::fclose(file);
    return ok;
}

}  // namespace

std::wstring TileImageFile(const std::wstring& programFolder, const std::string& imageUrl) {
    const std::string name = ImageFileName(imageUrl);
    // A picture never lands on one of the service's own files.
    if (name.empty() || !IsSafeFileName(name) || IsServiceFileName(name)) return {};
    return programFolder + L"data\\" + TextToWide(name);
}

void CContentService::Start(const std::wstring& programFolder, const std::string& server) {
    m_strProgramFolder = programFolder;
    m_strServer = server;
    m_fetch.Reset();
    m_thread.Start([this](CWorkerThread& self) { return ThreadContent(self); });
}

void CContentService::Shutdown() {
    m_fetch.Cancel();
    if (!m_thread.StopPumpingSent(2000)) Trace(L"强制结束clistdlg");
}

int CContentService::FetchContent(const std::string& address, const std::string& path, const std::wstring& localFile) {
    m_strLocalVersion.clear();
    if (!m_pReader) return 0;
    CContentXml& reader = *m_pReader;
    auto download = [&] {
        // A signed build takes only the publisher's content list.
        const std::string url = "http://" + address + path;
        const XmlValidator validate = [this, &reader, &url](const std::string& bytes) {
            return IsServedFileSigned(m_fetch, url, bytes) && reader.ValidateXml(bytes, "content");
        };
        return DownloadXml(m_fetch, address, path, localFile, validate) ? 2 : 0;
    };
    if (!ValidatesAsContent(reader, localFile)) {
        ::DeleteFileW(localFile.c_str());
        return download();
    }
    const std::string head = ReadFileHead(localFile, kVersionCommentScanBytes);
    if (head.empty()) return 0;
    GetCommentVersion(head, m_strLocalVersion);
    if (!m_strLocalVersion.empty()) {
        std::string remote;
        if (!GetRemoteVersion(m_fetch, address, path, remote)) return 0;
        // Whole texts, ordinal: "2008-2" counts as newer than "2008-10".
        if (m_strLocalVersion >= remote) return 1;
    }
    return download();
}

bool CContentService::GetImgFromXml(const std::wstring& localFile) {
    Trace("--GetImgFromXml");
    if (!m_pReader || !LoadContent(*m_pReader, localFile)) return false;
    for (const ContentItem& item : m_pReader->Items()) {
        if (m_fetch.Cancelled()) return false;
        const std::wstring file = TileImageFile(m_strProgramFolder, item.imageurl);
        if (!file.empty()) DownloadUrlFile(TextToWide(item.imageurl), file, 5, &m_fetch);
    }
    return true;
}

void CContentService::QueueMissingPictures(std::vector<MissingPicture> pictures) {
    std::lock_guard<std::mutex> hold(m_picturesLock);
    m_missingPictures = std::move(pictures);
}

void CContentService::ShowTiles(CWorkerThread& self) {
    ::SendMessageW(m_hTileList, WM_TILES_SHOWBAR, 0, 0);
    std::vector<MissingPicture> pictures;
    {
        std::lock_guard<std::mutex> hold(m_picturesLock);
        pictures.swap(m_missingPictures);
    }
    bool arrived = false;
    for (const MissingPicture& picture : pictures) {
        if (self.StopRequested()) return;
        arrived = DownloadUrlFile(picture.url, picture.file, 1, &m_fetch) || arrived;
    }
    if (arrived && !self.StopRequested()) ::SendMessageW(m_hTileList, WM_TILES_PICTURESREADY, 0, 0);
}

DWORD CContentService::ThreadContent(CWorkerThread& self) {
    const std::wstring localFile = m_strProgramFolder + L"data\\content.xml";
    // The tiles come up at once from what is already here.
    ShowTiles(self);
    const int fetched = FetchContent(m_strServer, kContentPath, localFile);
    if (self.StopRequested()) return 1;
    if (fetched == 2) {
        if (GetImgFromXml(localFile) && !self.StopRequested()) ShowTiles(self);
        const std::string address = m_pReader->ClickCountAddress();
        if (!address.empty() && !self.StopRequested()) {
            std::string version;
            GetCommentVersion(ReadFileHead(localFile, kVersionCommentScanBytes), version);
            if (!version.empty()) ClickCount(WideToAnsi(TextToWide(version)), address, 80);
        }
    }
    if (!self.StopRequested()) ::SendMessageW(m_hTileList, WM_SIZE, 0, 0);
    return 0;
}

}  // namespace vexa
