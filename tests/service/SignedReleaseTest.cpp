// Signed releases in the update service and the content list: a file the
// publisher did not sign, or an item whose hash is not the signed
// manifest's, is never installed; the usual failure path is taken and the
// local copy stays. Skipped in a build without a release key.
#include "framework/FileBytes.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"
#include "tests/service/ContentTilesFixture.h"
#include "tests/service/UpdateServiceFixture.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/ReleaseSigning.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

const std::vector<Item> kInstalled = {{"a.txt", "1", "", "1.0.0.1", "the old a"}};
const std::vector<Item> kOffered = {
    {"a.txt", "1", "", "1.0.0.3", std::string(3000, 'a')},
    {"b.dat", "2", "sub\\", "1.0.0.3", std::string(70000, 'b')},
};

std::string FlipOneByte(std::string bytes, size_t at) {
    bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ 0x20);
    return bytes;
}

HttpReply Body(const std::string& body, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// What the update ends in.
enum class Failure {
    Manifest,  // five invalid manifests, the user told, the fallback asked
    Item,      // five tries of the first item, the fallback asked
};

struct TamperCase {
    const char* name;
    // Changes what the primary server serves after the signed release was
    // published on it.
    std::function<void(CTestHttpServer& server, const std::string& manifest)> tamper;
    Failure failure;
};

class SignedUpdate : public UpdateService, public ::testing::WithParamInterface<TamperCase> {
protected:
    void SetUp() override {
        if (!ReleaseSigningEnabled()) {
            GTEST_SKIP() << "this build checks no signatures";
        }
        UpdateService::SetUp();
    }
};

TEST_P(SignedUpdate, NothingIsInstalledAndTheUsualFailureFollows) {
    const TamperCase& c = GetParam();
    WriteLocalManifest("1.0.0.2", kInstalled);
    const std::string installedManifest = Local(L"data\\update.xml");
    Publish(m_primary, "VL:1.0.0.2\r\nVH:1.0.0.3\r\n", "1.0.0.3", kOffered);
    c.tamper(m_primary, Manifest("1.0.0.3", kOffered, m_primary.Url("")));
    Publish(m_fallback, "no range", "1.0.0.3", {});
    // Yes to the update it offers, OK to whatever it tells.
    MessageBoxAnswerer answerer(IDYES);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_fallback.RequestCount("/vexabox/versionnumber.txt") > 0; }, 30000));
    EXPECT_TRUE(WaitIdle());
    // Nothing of the offered release is installed or staged.
    EXPECT_EQ(Local(L"a.txt"), "");
    EXPECT_FALSE(FileExists(m_folder + L"sub\\b.dat"));
    EXPECT_FALSE(FileExists(m_folder + L"update\\a.txt1"));
    EXPECT_FALSE(FileExists(m_folder + L"data\\update.xml.new"));
    if (c.failure == Failure::Manifest) {
        EXPECT_EQ(m_primary.RequestCount("/vexabox/update.xml"), 5u);
        EXPECT_EQ(m_primary.RequestCount("/files/1"), 0u);
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0], L"更新的XML有错,更新失败!");
        // The installed manifest still describes the folder.
        EXPECT_EQ(Local(L"data\\update.xml"), installedManifest);
    } else {
        // Fetched again as a file of the wrong size would be, then given up.
        EXPECT_EQ(m_primary.RequestCount("/files/1"), 5u);
        EXPECT_EQ(m_primary.RequestCount("/files/2"), 0u);
        // Only the offer was put to the user.
        EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{L"有最新文件，是否要同步？"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignedUpdate,
    ::testing::Values(
        TamperCase{"FlippedByteInTheManifest",
                   [](CTestHttpServer& server, const std::string& manifest) {
                       server.Script("/vexabox/update.xml", Body(FlipOneByte(manifest, manifest.find("<size>") + 6)),
                                     CTestHttpServer::Signing::LeaveOut);
                   },
                   Failure::Manifest},
        TamperCase{"MissingSignature",
                   [](CTestHttpServer& server, const std::string&) {
                       server.Script("/vexabox/update.xml.sig", Body("not found", 404));
                   },
                   Failure::Manifest},
        TamperCase{"EmptySignature",
                   [](CTestHttpServer& server, const std::string&) {
                       server.Script("/vexabox/update.xml.sig", Body(""));
                   },
                   Failure::Manifest},
        TamperCase{"SignedByAnotherKey",
                   [](CTestHttpServer& server, const std::string& manifest) {
                       std::string signature;
                       ASSERT_TRUE(SignBytes(manifest, signature, OtherPrivateKey()));
                       server.Script("/vexabox/update.xml.sig", Body(signature));
                   },
                   Failure::Manifest},
        TamperCase{"OlderSignedManifestReplayed",
                   [](CTestHttpServer& server, const std::string&) {
                       // A genuine release, but older than the one installed.
                       std::vector<Item> old = kOffered;
                       for (Item& item : old) item.vn = "1.0.0.1";
                       server.Script("/vexabox/update.xml", Body(Manifest("1.0.0.1", old, server.Url(""))));
                   },
                   Failure::Manifest},
        TamperCase{"FlippedByteInAnItem",
                   [](CTestHttpServer& server, const std::string&) {
                       server.Script("/files/1", Body(FlipOneByte(kOffered[0].body, 1000)));
                   },
                   Failure::Item},
        TamperCase{"ItemHashRemovedFromASignedManifest",
                   [](CTestHttpServer& server, const std::string& manifest) {
                       // Even the publisher's own signature does not make an
                       // item without its hash installable.
                       std::string bare = manifest;
                       for (size_t at; (at = bare.find(" sha256=\"")) != std::string::npos;)
                           bare.erase(at, bare.find('"', at + 9) + 1 - at);
                       server.Script("/vexabox/update.xml", Body(bare));
                   },
                   Failure::Item},
        TamperCase{"ItemHashRemovedWithoutResigning",
                   [](CTestHttpServer& server, const std::string& manifest) {
                       std::string bare = manifest;
                       const size_t at = bare.find(" sha256=\"");
                       bare.erase(at, bare.find('"', at + 9) + 1 - at);
                       server.Script("/vexabox/update.xml", Body(bare), CTestHttpServer::Signing::LeaveOut);
                   },
                   Failure::Manifest}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateService, ASignedReleaseInstallsWithItsHashesChecked) {
    if (!ReleaseSigningEnabled()) {
        GTEST_SKIP() << "this build checks no signatures";
    }
    WriteLocalManifest("1.0.0.2", kInstalled);
    Publish(m_primary, "VL:1.0.0.2\r\nVH:1.0.0.3\r\n", "1.0.0.3", kOffered);
    MessageBoxAnswerer answerer(IDYES);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_box.received[WM_BOX_HIDEPANELS] == 1; }, 30000));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Local(L"a.txt"), kOffered[0].body);
    EXPECT_EQ(Local(L"sub\\b.dat"), kOffered[1].body);
    EXPECT_EQ(m_primary.RequestCount("/vexabox/update.xml.sig"), 1u);
    // The signed manifest, hashes and all, now describes the folder.
    EXPECT_NE(Local(L"data\\update.xml").find("sha256=\""), std::string::npos);
}

// --- the content list --------------------------------------------------------------

using SignedContent = ContentTiles;

TEST_F(SignedContent, AContentListThePublisherDidNotSignNeverReplacesTheTiles) {
    if (!ReleaseSigningEnabled()) {
        GTEST_SKIP() << "this build checks no signatures";
    }
    WriteLocal(ContentXml("1", "no", Tiles(3)));
    const std::string offered = ContentXml("2", "no", Tiles(5));
    struct Variant {
        const char* name;
        std::function<void()> serve;
    };
    const Variant variants[] = {
        {"flipped byte",
         [&] {
             Serve(offered, 5);
             m_server.Script("/vexabox/content.xml", Body(FlipOneByte(offered, offered.find("tile4") + 4)),
                             CTestHttpServer::Signing::LeaveOut);
         }},
        {"no signature", [&] { Serve(offered, 5); m_server.Script("/vexabox/content.xml.sig", Body("", 404)); }},
        {"another key",
         [&] {
             Serve(offered, 5);
             std::string signature;
             ASSERT_TRUE(SignBytes(offered, signature, OtherPrivateKey()));
             m_server.Script("/vexabox/content.xml.sig", Body(signature));
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const size_t before = m_server.RequestCount("/vexabox/content.xml");
        MessageBoxAnswerer answerer(IDOK);
        v.serve();
        RunContentThread();
        // The version looked up once, five invalid downloads, the user told,
        // the three old tiles kept.
        EXPECT_EQ(m_server.RequestCount("/vexabox/content.xml") - before, 1u + 5u);
        ASSERT_EQ(answerer.Texts().size(), 1u);
        EXPECT_EQ(answerer.Texts()[0], L"更新的XML有错,更新失败!");
        EXPECT_EQ(m_tiles->TileCount(), 3u);
        std::vector<unsigned char> local;
        ASSERT_TRUE(ReadFileBytes(m_folder + L"data\\content.xml", local, 1 << 20));
        EXPECT_EQ(std::string(local.begin(), local.end()), ContentXml("1", "no", Tiles(3)));
    }
    // Signed, the same list is taken, and nobody is told anything.
    MessageBoxAnswerer answerer(IDOK);
    Serve(offered, 5);
    RunContentThread();
    EXPECT_EQ(m_tiles->TileCount(), 5u);
    EXPECT_TRUE(answerer.Texts().empty());
}

}  // namespace
}  // namespace vexa::test
