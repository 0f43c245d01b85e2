// The content tiles' test fixture: a tile list under a stand-in box, a
// loopback content server, and clicks on real tiles that start stand-in
// programs.
#pragma once

#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "launcher/LaunchActions.h"
#include "service/ContentService.h"
#include "service/TileListDlg.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

struct Tile {
    std::string name, id, url, description, image;
};

// The version goes into an XML comment after the declaration, and countIp into the clickcountip
// attribute. Every field is inserted unescaped, so callers pass text without markup characters.
inline std::string ContentXml(const std::string& version, const std::string& countIp, const std::vector<Tile>& tiles) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--" + version + "-->\n";
    xml += "<content clickcountip=\"" + countIp + "\">\n";
    for (const Tile& t : tiles)
        xml += "<item><name>" + t.name + "</name><id>" + t.id + "</id><url>" + t.url + "</url><description>" +
               t.description + "</description><imageurl>" + t.image + "</imageurl></item>\n";
    return xml + "</content>\n";
}

class PlainBox : public CWindow {
protected:
    // Takes no message itself; the box serves only as the tile list's parent.
    bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

class ContentTiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The tile frames come from the skin beside the program.
        ASSERT_TRUE(::CopyFileW(BuildPath(L"dist\\default.zss").c_str(), (GetModulePath() + L"default.zss").c_str(), FALSE));
        ASSERT_TRUE(CWindow::RegisterClass(L"VexaTilesBox"));
        ASSERT_TRUE(m_box.Create(L"VexaTilesBox", L"box", WS_POPUP | WS_VISIBLE, 0, 0, 0, 351, 281, nullptr));
        // Naming the folder after the running test keeps each test's files apart.
        m_folder = FreshTestFolder(AnsiToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ::CreateDirectoryW((m_folder + L"data").c_str(), nullptr);
        ::CreateDirectoryW((m_folder + L"tv").c_str(), nullptr);
        m_tiles = std::make_unique<CTileListDlg>();
        ASSERT_TRUE(m_tiles->Create(m_box.GetHwnd()));
        ::SetWindowPos(m_tiles->GetHwnd(), nullptr, 0, 0, 339, 248, SWP_NOZORDER | SWP_SHOWWINDOW);
        m_tiles->SetProgramFolder(m_folder);
        m_tiles->Service().m_strServer = m_server.Address();
        m_tiles->SetLaunchAction(RunLaunchAction);
        std::vector<unsigned char> picture;
        // Read once, capped at 1 MiB, and served as the body of every scripted picture.
        ASSERT_TRUE(ReadFileBytes(BuildPath(L"tests\\skin\\pictures\\pattern.gif"), picture, 1 << 20));
        m_picture.body.assign(picture.begin(), picture.end());
    }
    void TearDown() override {
        // Destroys the child list before its parent box, then drains any messages still queued.
        m_tiles.reset();
        m_box.Destroy();
        PumpPending();
    }
    void WriteLocal(const std::string& xml) {
        ASSERT_TRUE(WriteFileBytes(WideToAnsi(m_folder + L"data\\content.xml"), Bytes(xml)));
    }
    // Pictures are scripted as /pics/t0.gif up to t(pictures-1).gif, the same paths Tiles(n) puts
    // in its image URLs.
    void Serve(const std::string& xml, int pictures) {
        HttpReply reply;
        reply.body = xml;
        m_server.Script("/vexabox/content.xml", reply);
        for (int i = 0; i < pictures; ++i) m_server.Script("/pics/t" + std::to_string(i) + ".gif", m_picture);
    }
    std::vector<Tile> Tiles(int n) {
        std::vector<Tile> tiles;
        for (int i = 0; i < n; ++i)
            tiles.push_back({"tile" + std::to_string(i), std::to_string(40 + i), "http://example/" + std::to_string(i),
                             "about " + std::to_string(i), m_server.Url("/pics/t" + std::to_string(i) + ".gif")});
        return tiles;
    }
    void RunContentThread() {
        m_tiles->Content().Start(m_folder, m_server.Address());
        // Waits up to 20 s; the PumpPending after it delivers what the thread posted to the window
        // before it ended.
        ASSERT_TRUE(PumpUntil([&] { return !m_tiles->Content().IsRunning(); }, 20000));
        PumpPending();
    }

    PlainBox m_box;
    std::unique_ptr<CTileListDlg> m_tiles;
    std::wstring m_folder;
    CTestHttpServer m_server;
    HttpReply m_picture;
};

class TileClicks : public ContentTiles {
protected:
    void SetUp() override {
        ContentTiles::SetUp();
        const std::wstring standin = BuildPath(L"tools\\vexa_standin.exe");
        ASSERT_TRUE(::CopyFileW(standin.c_str(), (m_folder + L"FlashPlayer.exe").c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW(standin.c_str(), (m_folder + L"tv\\player.exe").c_str(), FALSE));
    }
    void Show(const std::vector<Tile>& tiles) {
        WriteLocal(ContentXml("1", "no", tiles));
        ::SendMessageW(m_tiles->GetHwnd(), WM_TILES_SHOWBAR, 0, 0);
        ASSERT_EQ(m_tiles->TileCount(), tiles.size());
    }
    // A running service whose version file asks for nothing; the content
    // thread builds the tiles from the local file (the server has none).
    void StartServiceWithLocalTiles(const std::vector<Tile>& tiles) {
        WriteLocal(ContentXml("1", "no", tiles));
        HttpReply quiet;
        quiet.body = "no range";
        m_server.Script("/vexabox/versionnumber.txt", quiet);
        HttpReply manifest;
        manifest.body = "<update/>";
        m_server.Script("/vexabox/update.xml", manifest);
        ASSERT_TRUE(m_tiles->StartService());
        ASSERT_TRUE(PumpUntil(
            [&] { return !m_tiles->Content().IsRunning() && !m_tiles->Service().IsCheckingVersion(); }, 10000));
        PumpPending();
        ASSERT_EQ(m_tiles->TileCount(), tiles.size());
    }
    // A plain button-down without kConfirmedClick.
    void Click(size_t index) { ::SendMessageW(m_tiles->Tile(index)->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0); }
    std::vector<std::wstring> Log(const std::wstring& folder) {
        std::vector<unsigned char> bytes;
        // A missing file or one under two bytes yields no lines. The first two bytes are skipped,
        // and the rest is read as UTF-16 characters, with an odd last byte dropped.
        if (!ReadFileBytes(folder + L"standin.log", bytes, 1 << 20) || bytes.size() < 2) return {};
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        std::vector<std::wstring> lines;
        size_t start = 0;
        // Only newline-terminated lines are returned, each with a trailing \r removed. Text after
        // the last newline is left out.
        for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1) {
            std::wstring line = text.substr(start, nl - start);
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

}  // namespace vexa::test
