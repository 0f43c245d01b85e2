// The content thread: keeps "data\content.xml" and the tile pictures in
// step with the server and asks the tile list to rebuild its tiles; one
// click count is sent for every new content file.
#pragma once

#include "framework/WorkerThread.h"
#include "service/ContentXml.h"
#include "service/HttpFetch.h"

#include <windows.h>

#include <string>

namespace vexa {

constexpr UINT WM_TILES_SHOWBAR = WM_USER + 24;  // rebuild the tiles from the local content file

class CContentService {
public:
    CContentService() = default;
    ~CContentService() { Shutdown(); }
    CContentService(const CContentService&) = delete;
    CContentService& operator=(const CContentService&) = delete;

    void Attach(HWND tileList, CContentXml* reader) {
        m_hTileList = tileList;
        m_pReader = reader;
    }
    // Starts the content thread against `server` for `programFolder`.
    void Start(const std::wstring& programFolder, const std::string& server);
    void Shutdown();
    bool IsRunning() const { return m_thread.IsRunning(); }

    // 0: failed, 1: the local file is current, 2: a new file was downloaded.
    int FetchContent(const std::string& address, const std::string& path, const std::wstring& localFile);
    // Downloads every item's picture into "data\"; false when the content
    // file does not load.
    bool GetImgFromXml(const std::wstring& localFile);

    const std::string& LocalContentVersion() const { return m_strLocalVersion; }

private:
    DWORD ThreadContent(CWorkerThread& self);

    HWND m_hTileList = nullptr;
    CContentXml* m_pReader = nullptr;
    std::wstring m_strProgramFolder;
    std::string m_strServer;
    std::string m_strLocalVersion;
    CFetchControl m_fetch;
    CWorkerThread m_thread;
};

// The local file of a tile picture: "data\" + the URL's file name; empty
// when the URL names no usable file.
std::wstring TileImageFile(const std::wstring& programFolder, const std::string& imageUrl);

}  // namespace vexa
