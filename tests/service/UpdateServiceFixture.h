// The update service's test fixture: a tile list under a stand-in box that
// counts what the service tells it, and a primary and a fallback loopback
// server publishing manifests and items.
#pragma once

#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"
#include "launcher/Messages.h"
#include "service/TileListDlg.h"
#include "service/UpdateService.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// Stands in for the box: counts what the service tells the main window.
class CountingBox : public CWindow {
public:
    std::map<UINT, int> received;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != WM_BOX_HIDEPANELS && msg != WM_BOX_SHOWPANELS && msg != WM_BOX_PROGRESS && msg != WM_CLOSE)
            return false;
        ++received[msg];
        result = 0;
        return true;
    }
};

struct Item {
    std::string name, id, savepath, vn, body;
    bool autorun = false;
    int claimedSize = -1;  // -1: the body's size
    DWORD delayMs = 0;     // the server waits this long before sending it
};

inline std::string Manifest(const std::string& version, const std::vector<Item>& items, const std::string& base) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!version.empty()) xml += "<!--" + version + "-->\n";
    xml += "<update>\n";
    for (const Item& item : items) {
        // A signed release names each item's hash, as the publisher does.
        std::string hash;
        if (ReleaseSigningEnabled() && Sha256Hex(item.body, hash))
            xml += "<item sha256=\"" + hash + "\">";
        else
            xml += "<item>";
        xml += "<vn>" + item.vn + "</vn><name>" + item.name + "</name><id>" + item.id + "</id>";
        xml += "<url>" + base + "/files/" + item.id + "</url>";
        if (!item.savepath.empty()) xml += "<savepath>" + item.savepath + "</savepath>";
        xml += "<size>" + std::to_string(item.claimedSize >= 0 ? item.claimedSize : static_cast<int>(item.body.size())) +
               "</size></item>\n";
    }
    return xml + "</update>\n";
}

class UpdateService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CWindow::RegisterClass(L"VexaFakeBox"));
        ASSERT_TRUE(m_box.Create(L"VexaFakeBox", L"box", WS_POPUP, 0, 0, 0, 351, 281, nullptr));
        m_folder = FreshTestFolder(AnsiToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(m_primary.IsRunning() && m_fallback.IsRunning());
    }
    void TearDown() override {
        if (m_tiles) m_tiles->EndDialog(0);
        m_tiles.reset();
        m_box.Destroy();
        PumpPending();
    }

    CUpdateService& Service() { return m_tiles->Service(); }

    void Publish(CTestHttpServer& server, const std::string& versionFile, const std::string& version,
                 const std::vector<Item>& items) {
        HttpReply reply;
        reply.body = versionFile;
        server.Script("/vexabox/versionnumber.txt", reply);
        reply.body = Manifest(version, items, server.Url(""));
        server.Script("/vexabox/update.xml", reply);
        for (const Item& item : items) {
            reply.body = item.body;
            reply.delayMs = item.delayMs;
            server.Script("/files/" + item.id, reply);
        }
    }
    void WriteLocalManifest(const std::string& version, const std::vector<Item>& items) {
        ::CreateDirectoryW((m_folder + L"data").c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(WideToAnsi(m_folder + L"data\\update.xml"),
                                   Bytes(Manifest(version, items, "http://old"))));
    }
    // Opens the tile list and starts the service against the two servers.
    void Start() {
        m_tiles = std::make_unique<CTileListDlg>();
        ASSERT_TRUE(m_tiles->Create(m_box.GetHwnd()));
        Service().m_strServer = m_primary.Address();
        Service().m_strFallback = m_fallback.Address();
        Service().SetProgramFolder(m_folder);
        ASSERT_TRUE(Service().StartService());
    }
    bool WaitIdle(DWORD ms = 15000) {
        // The update has ended when the flag is down and no worker is busy
        // with the manifest any more.
        return PumpUntil([&] { return !Service().m_bUpdating; }, ms);
    }
    std::string Local(const std::wstring& relative) {
        std::vector<unsigned char> bytes;
        ReadFileBytes(m_folder + relative, bytes, 1 << 20);
        return {bytes.begin(), bytes.end()};
    }

    CountingBox m_box;
    std::unique_ptr<CTileListDlg> m_tiles;
    std::wstring m_folder;
    CTestHttpServer m_primary;
    CTestHttpServer m_fallback;
};

}  // namespace vexa::test
