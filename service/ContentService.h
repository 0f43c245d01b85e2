// The content thread: keeps "data\content.xml" and the tile pictures in
// step with the server and asks the tile list to rebuild its tiles; one
// click count is sent for every new content file.
#pragma once

#include "framework/WorkerThread.h"
#include "service/ContentXml.h"
#include "service/HttpFetch.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace vexa {

constexpr UINT WM_TILES_SHOWBAR = WM_USER + 24;        // rebuild the tiles from the local content file
constexpr UINT WM_TILES_PICTURESREADY = WM_USER + 25;  // missing tile pictures have arrived

// A tile picture that is not on the disk yet: where to fetch it, where it goes.
struct MissingPicture {
    std::wstring url;
    std::wstring file;
};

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

    // The tile list's rebuild lists the pictures it lacks; the content
    // thread fetches them (one attempt each) right after the rebuild.
    void QueueMissingPictures(std::vector<MissingPicture> pictures);

private:
    DWORD ThreadContent(CWorkerThread& self);
    // Rebuilds the tiles, then fetches the pictures the rebuild found missing.
    void ShowTiles(CWorkerThread& self);

    HWND m_hTileList = nullptr;
    CContentXml* m_pReader = nullptr;
    std::wstring m_strProgramFolder;
    std::string m_strServer;
    std::string m_strLocalVersion;
    CFetchControl m_fetch;
    CWorkerThread m_thread;
    std::mutex m_picturesLock;
    std::vector<MissingPicture> m_missingPictures;  // under m_picturesLock
};

// The local file of a tile picture: "data\" + the URL's file name; empty
// when the URL names no usable file.
std::wstring TileImageFile(const std::wstring& programFolder, const std::string& imageUrl);

}  // namespace vexa
