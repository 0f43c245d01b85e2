// The channel package update against a loopback server: the decision
// between keeping and replacing the local package with the exact requests
// it makes, the version file, loading a package with its pictures, the
// error sink, and cancelling from another thread while the server holds an
// answer.
#include "player/ChannelUpdate.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/ModulePath.h"
#include "framework/ReleaseSignature.h"
#include "tests/portable/ZipBuilder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"
#include "tests/support/ReleaseSigning.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::CTestHttpServer;
using test::HttpReply;
using test::UnusedLoopbackPort;
using test::ZipBuilder;

// kVersion and kPackage are the library's own request paths, so scripting the server and checking
// the request list use exactly the strings the update asks for.
const std::string kVersion = kChannelVersionPath;
const std::string kPackage = kChannelPackagePath;

// A cancelled update returns within this, however long the server holds.
constexpr DWORD kCancelDeadlineMs = 5000;

// Only the status and body are set; cutAfter and holdUntil keep their defaults unless a case sets
// them on the returned copy.
HttpReply Reply(int status, std::string body) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Copies the bytes one for one into a std::string, so zip archives and files read back can be
// compared with `==` against expected bodies.
std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A channel file with one channel; `version` goes into the comment, none
// when empty.
std::string ChannelFile(const std::string& version, const std::string& channels = {}) {
    // ChannelFile("5") yields the declaration, then "<!--5-->", then the channels element, so the
    // version is the comment's text; with an empty version no comment is written, which is how the
    // tests build a package that has no local version.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!version.empty()) text += "<!--" + version + "-->\n";
    text += "<channels><nullchatroom>http://chat/</nullchatroom>";
    text += channels.empty() ? "<item><name>One</name><id>1</id><playid>p1</playid></item>" : channels;
    text += "</channels>";
    return text;
}

// The archive always holds exactly one entry, named channel.xml.
std::string Package(const std::string& channelFile) {
    return Text(ZipBuilder().Add("channel.xml", test::Bytes(channelFile)).Build());
}

// Versioned("1") and Versioned("2") give packages that differ only in the version comment, for the
// newer and older sides of a comparison.
std::string Versioned(const std::string& version) { return Package(ChannelFile(version)); }

// Reads at most 1 << 24 bytes (16 MiB). On failure it returns "<missing>" rather than an empty
// string, so an absent file never matches an expected empty body.
std::string ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1u << 24)) return "<missing>";
    return Text(bytes);
}

// The names of the files in `folder`, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    // Returns an empty list when the folder cannot be searched.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // "*" is appended directly, so `folder` must end with a separator, as m_folder does.
    const HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Directory entries, including "." and "..", are skipped, so only files are listed.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    // Sorted so the comparisons do not depend on the order in which the file system enumerates
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test, and each parameter of a parameterised test, its own folder, so no test sees
// another's files.
std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "_" + info->name();
}

class ChannelUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // m_server is constructed with the fixture, so it must already be listening before
        // anything is scripted.
        ASSERT_TRUE(m_server.IsRunning());
        const std::string name = TestName();
        // Widens each char on its own, which is enough here because every test and case name in
        // this file is ASCII.
        m_folder = test::FreshTestFolder(std::wstring(name.begin(), name.end()));
        ASSERT_FALSE(m_folder.empty());
        m_list.SetNames();
        // The same path that CChannelUpdate derives as LocalPackagePath: the folder plus
        // "channel.data".
        m_local = m_folder + L"channel.data";
    }

    // Each update built here sends its errors into m_errors instead of a message box;
    // WithoutASinkTheErrorIsShownInAMessageBox covers the other path.
    std::unique_ptr<CChannelUpdate> MakeUpdate(const std::string& host) {
        auto update = std::make_unique<CChannelUpdate>(host, m_folder, m_list, m_listLock);
        update->SetErrorSink([this](const std::string& error) { m_errors.push_back(error); });
        return update;
    }

    // The requests in order; a signed build's signature requests aside.
    std::vector<std::string> RequestedPaths() const {
        // Only requests ending in kSignatureSuffix are dropped. That keeps the expected lists the
        // same for signed and unsigned builds.
        std::vector<std::string> paths;
        for (const auto& request : m_server.Requests()) {
            const std::string& path = request.path;
            if (path.size() > 4 && path.compare(path.size() - 4, 4, kSignatureSuffix) == 0) continue;
            // Uses the "METHOD path" form, so entries compare directly with V, P and literals such
            // as "GET /p/a.jpg".
            paths.push_back(request.method + " " + path);
        }
        return paths;
    }

    // m_list and m_listLock are handed to CChannelUpdate by reference, so they are declared in the
    // fixture and outlive every update a test makes.
    CTestHttpServer m_server;
    CChannelXml m_list;
    std::mutex m_listLock;
    std::wstring m_folder;
    std::wstring m_local;
    std::vector<std::string> m_errors;
};

TEST_F(ChannelUpdateTest, PathsAndHost) {
    // The host and folder here are never contacted; the test checks only how the local path is
    // formed and which host the build names.
    CChannelUpdate update("example:81", L"C:\\tv\\data\\", m_list, m_listLock);
    EXPECT_EQ(update.LocalPackagePath(), L"C:\\tv\\data\\channel.data");
    EXPECT_STREQ(ChannelServerHost(), VEXA_CONTENT_HOST);
}

// --- check-and-update ---------------------------------------------------------------

const std::string kServerPackage = Versioned("server");
// Plain text, so opening it as an archive fails.
const std::string kNotZip = "this is no archive";
// A valid archive whose channel.xml is cut off inside an item, so the archive opens but the XML
// does not parse.
const std::string kBrokenXml = Package("<channels><item><name>x</name>");
// A valid archive whose only entry is other.xml, so the channel file cannot be found even though
// the XML inside is well formed.
const std::string kNoChannelFile = Text(ZipBuilder().Add("other.xml", test::Bytes(ChannelFile("7"))).Build());

// A package that reads well but is larger than the cap: a stored entry
// pads it past the limit.
std::string OversizedPackage(const std::string& version) {
    // The padding alone is exactly kMaxChannelPackageBytes long. The channel entry and the zip
    // headers therefore push the archive past the cap.
    test::ZipEntrySpec padding;
    padding.name = "padding.bin";
    padding.data.assign(kMaxChannelPackageBytes, 'p');
    // Stored, not deflated, because a run of identical bytes would otherwise compress far below
    // the cap.
    padding.deflate = false;
    return Text(ZipBuilder().Add("channel.xml", test::Bytes(ChannelFile(version))).Add(padding).Build());
}

// What the local package must hold after a check: the case's own local bytes, the scripted package
// body, or no file at all.
enum class After { Unchanged, ServerPackage, Missing };

// One row of the check table. `result` is CheckAndUpdate's raw return: in these rows 2 goes with a
// replaced package, 1 with a local one kept as current, and 0 with a failure or nothing usable
// fetched.
struct CheckCase {
    const char* name;
    std::optional<std::string> local;          // none: no local package
    std::optional<HttpReply> version;          // none: not scripted (404)
    std::optional<HttpReply> package;          // none: not scripted (404)
    bool unreachable;                           // the server address leads nowhere
    int result;
    std::vector<std::string> requests;          // "GET path" in order
    After after;
    bool stagingKept;                           // the server's bytes stay as ".tmp"
};
// Makes gtest print only the case name, not the package bytes, when a case fails.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The expected request entries for the version file and the package, in the RequestedPaths form.
const std::string V = "GET " + kVersion;
const std::string P = "GET " + kPackage;

// Each row scripts the server and the local file, then states the requests that must be made in
// order. For example, OlderLocal has local version "1" and server version "2": it asks V, then P,
// returns 2, and leaves the server's package in place.
std::vector<CheckCase> CheckCases() {
    // Every row that expects ServerPackage scripts a reply body here, which the
    // After::ServerPackage check reads through c.package.
    const HttpReply server = Reply(200, kServerPackage);
    const HttpReply missing = Reply(404, "not found");
    return {
        {"EqualVersions", Versioned("5"), Reply(200, "5\r\n"), server, false, 1, {V}, After::Unchanged, false},
        // Byte-wise: "9" > "10".
        {"NineIsNewerThanTen", Versioned("9"), Reply(200, "10"), server, false, 1, {V}, After::Unchanged, false},
        {"OlderLocal", Versioned("1"), Reply(200, "2"), server, false, 2, {V, P}, After::ServerPackage, false},
        // Neither the first line ("1" < "2") nor the empty last ones count.
        {"LastNonEmptyLineIsTheVersion", Versioned("2"), Reply(200, "1\r\n3\r\n\r\n\r\n"), server, false, 2, {V, P},
         After::ServerPackage, false},
        {"LastLineWithoutLineEnd", Versioned("3"), Reply(200, "1\n4"), server, false, 2, {V, P},
         After::ServerPackage, false},
        // Without a version the package is taken at once, and again when the
        // server names any version.
        {"NoLocalVersionServerNamesOne", Versioned(""), Reply(200, "7"), server, false, 2, {P, V, P},
         After::ServerPackage, false},
        // The package taken at once stays a new one to load, even when the
        // empty local version then counts as current.
        {"NoLocalVersionServerNamesNone", Versioned(""), Reply(200, "\r\n\r\n"), server, false, 2, {P, V},
         After::ServerPackage, false},
        {"NoLocalVersionVersionFileMissing", Versioned(""), missing, server, false, 2, {P, V},
         After::ServerPackage, false},
        // A damaged or missing local package is replaced without asking for
        // the version.
        {"LocalNotAnArchive", kNotZip, Reply(200, "5"), server, false, 2, {P}, After::ServerPackage, false},
        {"LocalBrokenXml", kBrokenXml, Reply(200, "5"), server, false, 2, {P}, After::ServerPackage, false},
        {"LocalWithoutChannelFile", kNoChannelFile, Reply(200, "5"), server, false, 2, {P}, After::ServerPackage,
         false},
        {"LocalMissing", std::nullopt, Reply(200, "5"), server, false, 2, {P}, After::ServerPackage, false},
        {"LocalOverTheCap", OversizedPackage("5"), Reply(200, "5"), server, false, 2, {P}, After::ServerPackage,
         false},
        {"LocalDamagedAndPackageMissing", kNotZip, Reply(200, "5"), missing, false, 0, {P}, After::Missing, false},
        // The server's package: one without a channel file passes the check.
        {"ServerPackageWithoutChannelFile", Versioned("1"), Reply(200, "2"), Reply(200, kNoChannelFile), false, 2,
         {V, P}, After::ServerPackage, false},
        {"ServerPackageNotAnArchive", Versioned("1"), Reply(200, "2"), Reply(200, kNotZip), false, 0, {V, P},
         After::Unchanged, true},
        {"ServerPackageBrokenXml", Versioned("1"), Reply(200, "2"), Reply(200, kBrokenXml), false, 0, {V, P},
         After::Unchanged, true},
        {"ServerPackageOverTheCap", Versioned("1"), Reply(200, "2"), Reply(200, OversizedPackage("2")), false, 0,
         {V, P}, After::Unchanged, false},
        {"ServerPackageCutShort",
         Versioned("1"), Reply(200, "2"),
         [&] {
             // The same bytes as the good server package, but cutAfter = 10 makes the server end
             // the answer early. The row expects 0, the local package unchanged and no ".tmp"
             // left.
             HttpReply cut = Reply(200, kServerPackage);
             cut.cutAfter = 10;
             return cut;
         }(),
         false, 0, {V, P}, After::Unchanged, false},
        {"ServerPackageMissing", Versioned("1"), Reply(200, "2"), missing, false, 0, {V, P}, After::Unchanged, false},
        // The version file.
        {"VersionFileMissing", Versioned("1"), missing, server, false, 0, {V}, After::Unchanged, false},
        {"VersionFileServerError", Versioned("1"), Reply(500, "2"), server, false, 0, {V}, After::Unchanged, false},
        {"VersionFileOverItsBound", Versioned("1"), Reply(200, std::string(64 * 1024, '\n') + "2"), server, false, 0,
         {V}, After::Unchanged, false},
        {"ServerUnreachable", Versioned("1"), Reply(200, "2"), server, true, 0, {}, After::Unchanged, false},
        {"ServerUnreachableLocalDamaged", kNotZip, Reply(200, "2"), server, true, 0, {}, After::Missing, false},
    };
}

// Uses the fixture's fresh folder, empty list and running server for every row of the table.
class CheckAndUpdateTest : public ChannelUpdateTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckAndUpdateTest, ResultRequestsAndLocalPackage) {
    const CheckCase& c = GetParam();
    // A row with no local bytes writes no file, which is how LocalMissing starts.
    if (c.local) {
        ASSERT_TRUE(WriteWholeFile(m_local, *c.local));
    }
    // Paths left unscripted answer 404, as the field comments say.
    if (c.version) m_server.Script(kVersion, *c.version);
    if (c.package) m_server.Script(kPackage, *c.package);
    // An unused loopback port makes every connection fail, so those rows expect no request at all.
    auto update = MakeUpdate(c.unreachable ? "127.0.0.1:" + std::to_string(UnusedLoopbackPort()) : m_server.Address());

    EXPECT_EQ(update->CheckAndUpdate(m_local), c.result);

    // Compares order and count, so an extra or repeated request fails the row, not just a missing
    // one.
    EXPECT_EQ(RequestedPaths(), c.requests);
    switch (c.after) {
    case After::Unchanged:
        // Unchanged rows must carry local bytes; the ASSERT stops the test before dereferencing an
        // empty optional.
        ASSERT_TRUE(c.local.has_value());
        EXPECT_TRUE(ReadAll(m_local) == *c.local) << "the local package changed";
        break;
    case After::ServerPackage:
        EXPECT_TRUE(ReadAll(m_local) == c.package->body) << "the local package is not the server's";
        break;
    case After::Missing:
        EXPECT_FALSE(FileExists(m_local));
        break;
    }
    // Only the rows whose server package fails to read as an archive or as XML keep the download
    // as ".tmp". Every other row, the over-cap and cut-short ones included, must leave no ".tmp"
    // behind.
    if (c.stagingKept) {
        EXPECT_EQ(ReadAll(m_local + L".tmp"), c.package->body);
    } else {
        EXPECT_FALSE(FileExists(m_local + L".tmp"));
    }
    // Check failures are reported only through the return value, never to the error sink, and a
    // check leaves the channel list as SetUp left it.
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_list.Count(), 0u) << "a check never touches the list";
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckAndUpdateTest, ::testing::ValuesIn(CheckCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A signed build takes only the publisher's channel packages: anything else
// is an invalid download, and the local package stays.
TEST_F(ChannelUpdateTest, APackageThePublisherDidNotSignNeverReplacesTheLocalOne) {
    // Unsigned builds never request signatures, so these cases would all download.
    if (!ReleaseSigningEnabled()) {
        GTEST_SKIP() << "this build checks no signatures";
    }
    const std::string local = Versioned("1");
    const std::string offered = Versioned("2");
    // One tampering variant; `result` is CheckAndUpdate's return for it.
    struct TamperCase {
        const char* name;
        std::string body;          // served against the demo key's signature of `offered`
        int signatureStatus;
        std::wstring signingKey;   // empty: the demo key
        int result;
    };
    // FlippedByte toggles the low bit of the middle byte, which keeps the length the same but
    // breaks the signature. AnotherKey serves a genuine signature of the same bytes made with a
    // different key.
    const TamperCase cases[] = {
        {"Signed", offered, 200, L"", CChannelUpdate::kDownloaded},
        {"FlippedByte", std::string(offered).replace(offered.size() / 2, 1, 1, offered[offered.size() / 2] ^ 0x01),
         200, L"", CChannelUpdate::kNothingNew},
        {"NoSignature", offered, 404, L"", CChannelUpdate::kNothingNew},
        {"AnotherKey", offered, 200, test::OtherPrivateKey(), CChannelUpdate::kNothingNew},
    };
    // Every case starts from the same local package and rescripts both paths, so cases do not
    // depend on each other's results.
    for (const TamperCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(m_local, local));
        m_server.Script(kVersion, Reply(200, "2"));
        // Following the TamperCase comment, this publishes the demo key's signature of `offered`.
        // The next line then swaps the body for c.body without re-signing, so the signature no
        // longer follows the body.
        m_server.Script(kPackage, Reply(200, offered));  // signed with the demo key
        m_server.Script(kPackage, Reply(200, c.body), CTestHttpServer::Signing::LeaveOut);
        // The signature reply is replaced only when a case needs a failing status or another key's
        // signature.
        if (c.signatureStatus != 200 || !c.signingKey.empty()) {
            HttpReply signature = Reply(c.signatureStatus, "");
            if (!c.signingKey.empty()) {
            // Overwrites the empty body with a signature of `offered` made with the other key.
            ASSERT_TRUE(test::SignBytes(offered, signature.body, c.signingKey));
        }
            m_server.Script(kPackage + kSignatureSuffix, signature);
        }
        auto update = MakeUpdate(m_server.Address());
        EXPECT_EQ(update->CheckAndUpdate(m_local), c.result);
        // The local package is replaced only when the result is kDownloaded; otherwise its bytes
        // stay exactly as written.
        EXPECT_TRUE(ReadAll(m_local) == (c.result == CChannelUpdate::kDownloaded ? offered : local));
        ::DeleteFileW((m_local + L".tmp").c_str());
    }
}

// --- the version file ----------------------------------------------------------------

struct VersionCase {
    // `version` is only checked when `ok` is true.
    const char* name;
    HttpReply reply;
    bool ok;
    std::string version;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class RemoteVersionTest : public ChannelUpdateTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RemoteVersionTest, IsTheLastNonEmptyLineOfAWholeAnswer) {
    m_server.Script(kVersion, GetParam().reply);
    auto update = MakeUpdate(m_server.Address());
    // Preset to "old" so that a successful fetch which left it untouched cannot pass for an empty
    // version, as EmptyBody expects "".
    std::string version = "old";
    EXPECT_EQ(update->FetchRemoteVersion(version), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(version, GetParam().version);
    }
    // Each fetch makes exactly one request, even when it fails.
    EXPECT_EQ(RequestedPaths(), std::vector<std::string>{V});
}

// The bound is 64 KiB. AtTheBound sends 65535 newlines plus "9", which is 65536 bytes and is
// accepted; OverTheBound sends 65537 bytes and fails. Only line ends are stripped, so " b " keeps
// its spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteVersionTest,
    ::testing::Values(VersionCase{"OneLine", Reply(200, "10"), true, "10"},
                      VersionCase{"LastLineEmpty", Reply(200, "1\r\n3\r\n\r\n"), true, "3"},
                      VersionCase{"NothingTrimmedButLineEnds", Reply(200, "a\n b \r\n"), true, " b "},
                      VersionCase{"OnlyEmptyLines", Reply(200, "\r\n\n"), true, ""},
                      VersionCase{"EmptyBody", Reply(200, ""), true, ""},
                      VersionCase{"AtTheBound", Reply(200, std::string(64 * 1024 - 1, '\n') + "9"), true, "9"},
                      VersionCase{"OverTheBound", Reply(200, std::string(64 * 1024, '\n') + "9"), false, ""},
                      VersionCase{"NotFound", Reply(404, "3"), false, ""},
                      VersionCase{"ServerError", Reply(500, "3"), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- loading a package ---------------------------------------------------------------

std::string Channel(const std::string& name, const std::string& imageUrl) {
    // The channel name doubles as its id and play id, so each item is easy to find in the list.
    return "<item><name>" + name + "</name><id>" + name + "</id><imageurl>" + imageUrl + "</imageurl><playid>" +
           name + "</playid></item>";
}

TEST_F(ChannelUpdateTest, LoadFillsTheListAndFetchesSafePicturesUnderTheirFileNames) {
    // Picture URLs point back at this server so that every fetch shows up in its request list.
    const std::string host = "http://" + m_server.Address();
    m_server.Script("/p/a.jpg", Reply(200, "picture a"));
    m_server.Script("/img/b.png", Reply(200, "picture b"));
    // Served, should anything ask for them.
    for (const char* path : {"/p/con.jpg", "/channel.data", "/p/channel.data.tmp", "/x/f.jpg", "/p/"})
        m_server.Script(path, Reply(200, "must not be fetched"));
    // Eleven items in all. Only a, missing and b carry picture URLs that may be fetched; a's query
    // string is dropped from the file name it is saved under.
    const std::string channels =
        Channel("a", host + "/p/a.jpg?x=1") +            // cached as a.jpg
        Channel("missing", host + "/p/missing.jpg") +    // 404: skipped
        Channel("dots", host + "/p/..") +                // ".."
        Channel("device", host + "/p/con.jpg") +         // a device name
        Channel("own", host + "/channel.data") +         // the package itself
        Channel("ownstaging", host + "/p/channel.data.tmp") +
        Channel("empty", host + "/p/") +                 // no name at all
        Channel("ftp", "ftp://" + m_server.Address() + "/x/f.jpg") +
        Channel("file", "file:///C:/x/f.jpg") +
        "<item><name>nopicture</name></item>" +
        Channel("b", host + "/img/b.png");
    const std::string package = Package(ChannelFile("4", channels));
    ASSERT_TRUE(WriteWholeFile(m_local, package));
    // Shows that an existing picture file is overwritten by the fetched one.
    ASSERT_TRUE(WriteWholeFile(m_folder + L"a.jpg", "old picture a"));
    auto update = MakeUpdate(m_server.Address());

    EXPECT_TRUE(update->LoadPackage(m_local));

    // Every item is listed, including those whose picture was refused or missing, so picture
    // handling never drops a channel.
    ASSERT_EQ(m_list.Count(), 11u);
    EXPECT_STREQ(m_list.ItemAt(0)->name.get(), "a");
    EXPECT_STREQ(m_list.ItemAt(10)->imageurl.get(), (host + "/img/b.png").c_str());
    EXPECT_EQ(m_list.DefaultChatRoom(), "http://chat/");
    // Refused URLs never reach the server; the 404 for missing.jpg is asked for, and then no file
    // is written.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"GET /p/a.jpg", "GET /p/missing.jpg", "GET /img/b.png"}));
    EXPECT_EQ(ReadAll(m_folder + L"a.jpg"), "picture a");
    EXPECT_EQ(ReadAll(m_folder + L"b.png"), "picture b");
    EXPECT_EQ(ReadAll(m_local), package);
    // Only the two fetched pictures and the package remain: no device name, no ".tmp" and no copy
    // over the package.
    EXPECT_EQ(FilesIn(m_folder), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"channel.data"}));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(ChannelUpdateTest, APictureOverItsCapIsNotWritten) {
    // One byte over kMaxUrlFileBytes.
    m_server.Script("/p/big.jpg", Reply(200, std::string(kMaxUrlFileBytes + 1, 'b')));
    ASSERT_TRUE(WriteWholeFile(m_local, Package(ChannelFile("1", Channel("big", m_server.Url("/p/big.jpg"))))));
    auto update = MakeUpdate(m_server.Address());
    // The oversized picture is simply not saved; the load itself still succeeds.
    EXPECT_TRUE(update->LoadPackage(m_local));
    EXPECT_EQ(FilesIn(m_folder), std::vector<std::wstring>{L"channel.data"});
}

// `error` is the exact text the sink must receive, once.
struct LoadErrorCase {
    const char* name;
    std::optional<std::string> package;  // none: no package file
    std::string error;
};
void PrintTo(const LoadErrorCase& c, std::ostream* os) { *os << c.name; }

class LoadErrorTest : public ChannelUpdateTest, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrorTest, GoesToTheSinkAndLeavesTheListEmpty) {
    // A list already read stays no longer: a failed load empties it.
    ASSERT_TRUE(m_list.Parse(ChannelFile("1").c_str()));
    ASSERT_EQ(m_list.Count(), 1u);
    if (GetParam().package) {
        ASSERT_TRUE(WriteWholeFile(m_local, *GetParam().package));
    }
    auto update = MakeUpdate(m_server.Address());

    EXPECT_FALSE(update->LoadPackage(m_local));

    EXPECT_EQ(m_errors, std::vector<std::string>{GetParam().error});
    EXPECT_EQ(m_list.Count(), 0u);
    // These failures occur before any picture, so the server is never asked.
    EXPECT_TRUE(m_server.Requests().empty());
}

// Missing package, unreadable archive and missing channel file all report the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadErrorTest,
    ::testing::Values(LoadErrorCase{"NoChannelFile", kNoChannelFile, "content is NULL!"},
                      LoadErrorCase{"NotAnArchive", kNotZip, "content is NULL!"},
                      LoadErrorCase{"NoPackage", std::nullopt, "content is NULL!"},
                      LoadErrorCase{"BrokenXml", kBrokenXml, "load xml error,maybe file is not XML format!"},
                      LoadErrorCase{"WrongRoot", Package("<!--1--><channel><x/><item><id>1</id></item></channel>"),
                                    "not right root name!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check accepts an archive without a channel file, and only loading it reports the failure.
TEST_F(ChannelUpdateTest, APackageWithoutChannelFileReplacesTheLocalOneAndThenFailsToLoad) {
    ASSERT_TRUE(WriteWholeFile(m_local, Versioned("1")));
    m_server.Script(kVersion, Reply(200, "2"));
    m_server.Script(kPackage, Reply(200, kNoChannelFile));
    auto update = MakeUpdate(m_server.Address());

    EXPECT_EQ(update->CheckAndUpdate(m_local), CChannelUpdate::kDownloaded);
    EXPECT_EQ(ReadAll(m_local), kNoChannelFile);
    EXPECT_FALSE(update->LoadPackage(m_local));
    EXPECT_EQ(m_errors, std::vector<std::string>{"content is NULL!"});
    EXPECT_EQ(m_list.Count(), 0u);
}

// No error sink is set, so the error goes to a message box, which the answerer records and closes.
TEST_F(ChannelUpdateTest, WithoutASinkTheErrorIsShownInAMessageBox) {
    ASSERT_TRUE(WriteWholeFile(m_local, kNoChannelFile));
    // Built directly, not through MakeUpdate, to leave the error sink unset.
    CChannelUpdate update(m_server.Address(), m_folder, m_list, m_listLock);
    test::MessageBoxAnswerer answerer;
    EXPECT_FALSE(update.LoadPackage(m_local));
    EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{L"content is NULL!"});
}

// --- cancelling ------------------------------------------------------------------------

// Closes the event when the test ends.
struct EventOwner {
    // A manual-reset event that starts unsignalled. The server holds its answer until it is set,
    // and once set it stays set for any later wait.
    HANDLE handle = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~EventOwner() {
        if (handle) ::CloseHandle(handle);
    }
};

struct CancelCase {
    const char* name;
    std::string held;  // the path whose answer the server holds
    // `requests` lists everything the server must have seen, in order.
    bool load;         // LoadPackage (pictures), else CheckAndUpdate
    std::vector<std::string> requests;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelTest : public ChannelUpdateTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, EndsTheWaitingDownloadAndReplacesNothing) {
    const CancelCase& c = GetParam();
    EventOwner release;
    ASSERT_NE(release.handle, nullptr);
    // Two pictures, so the Picture case can show that b is never asked for once a's download is
    // cancelled.
    const std::string local = Package(ChannelFile(
        "1", Channel("a", m_server.Url("/p/a.jpg")) + Channel("b", m_server.Url("/p/b.jpg"))));
    ASSERT_TRUE(WriteWholeFile(m_local, local));
    ASSERT_TRUE(WriteWholeFile(m_folder + L"a.jpg", "old picture a"));
    m_server.Script(kVersion, Reply(200, "2"));
    m_server.Script(kPackage, Reply(200, kServerPackage));
    m_server.Script("/p/a.jpg", Reply(200, "new picture a"));
    m_server.Script("/p/b.jpg", Reply(200, "new picture b"));
    // The held path answers with the same body it would otherwise send.
    HttpReply held = Reply(200, c.held == kVersion ? "2" : c.held == kPackage ? kServerPackage : "new picture a");
    held.holdUntil = release.handle;
    m_server.Script(c.held, held);
    auto update = MakeUpdate(m_server.Address());

    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::thread worker([&] {
        // CheckAndUpdate's int result is stored directly; LoadPackage's bool becomes 1 or 0.
        result = c.load ? static_cast<int>(update->LoadPackage(m_local)) : update->CheckAndUpdate(m_local);
        done = true;
    });
    // Waits up to 10 s for the held request to arrive, so the cancel lands while the update is
    // waiting on that answer.
    const bool asked = test::WaitUntil([&] { return m_server.RequestCount(c.held) > 0; }, 10000);
    const DWORD cancelledAt = ::GetTickCount();
    update->Cancel();
    // The update must return within kCancelDeadlineMs even though the server is still holding.
    const bool returned = test::WaitUntil([&] { return done.load(); }, kCancelDeadlineMs);
    const DWORD took = ::GetTickCount() - cancelledAt;
    ::SetEvent(release.handle);  // frees the server, should the update still wait
    // The event is already set here, so join cannot hang on a server still holding its answer.
    worker.join();

    EXPECT_TRUE(asked);
    EXPECT_TRUE(returned) << "still waiting " << took << " ms after the cancel";
    EXPECT_TRUE(update->Cancelled());
    // A load cancelled during pictures still returns true, because the list was read before the
    // fetch; a cancelled check returns 0.
    EXPECT_EQ(result.load(), c.load ? 1 : 0);
    // Nothing is requested after the held path; for Picture, /p/b.jpg is never asked for.
    EXPECT_EQ(RequestedPaths(), c.requests);
    EXPECT_EQ(ReadAll(m_local), local);
    EXPECT_FALSE(FileExists(m_local + L".tmp"));
    // The picture whose download was cancelled keeps its old contents.
    EXPECT_EQ(ReadAll(m_folder + L"a.jpg"), "old picture a");
    EXPECT_FALSE(FileExists(m_folder + L"b.jpg"));

    // A cancelled update asks for nothing more.
    EXPECT_EQ(update->CheckAndUpdate(m_local), CChannelUpdate::kNothingNew);
    std::string version;
    EXPECT_FALSE(update->FetchRemoteVersion(version));
    EXPECT_FALSE(update->DownloadPackage(m_local));
    EXPECT_EQ(RequestedPaths(), c.requests);
    EXPECT_EQ(ReadAll(m_local), local);
}

// One case holds each kind of answer: the version file and the package during a check, and a
// picture during a load.
INSTANTIATE_TEST_SUITE_P(Cases, CancelTest,
                         ::testing::Values(CancelCase{"VersionFile", kVersion, false, {V}},
                                           CancelCase{"Package", kPackage, false, {V, P}},
                                           CancelCase{"Picture", "/p/a.jpg", true, {"GET /p/a.jpg"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa
