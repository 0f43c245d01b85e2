// The fetch routines against a loopback server: XML validation and retries,
// version comments, item downloads with progress, the version-number file,
// the system download, and cancelling from another thread.
#include "service/HttpFetch.h"

#include "framework/FileBytes.h"
#include "framework/ModulePath.h"
#include "framework/XmlGate.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace vexa {
namespace {

using test::CTcpRecorder;
using test::CTestHttpServer;
using test::FileSize;
using test::HttpReply;
using test::MessageBoxAnswerer;
using test::UnusedLoopbackPort;

constexpr wchar_t kXmlError[] = L"更新的XML有错,更新失败!";
const std::string kXmlPath = "/vexabox/update.xml";
const std::string kVersionPath = "/vexabox/versionnumber.txt";

const std::string kValidXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!--1.0.0.7--><update><item><name>player.exe</name><size>12</size></item>"
    "<item><name>skin.zip</name></item></update>";

// Returns the file's bytes, or the marker "<missing>" when it cannot be read, so a missing file
// never compares equal to an expected empty body; reads are capped at 1 << 24 bytes (16 MiB).
std::string ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1 << 24)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

// Writes in binary mode so the bytes land unchanged; a failed open records a fatal failure and
// returns from this helper only, so the calling test keeps running.
void WriteAll(const std::wstring& path, const std::string& text) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// The check the manifest's reader makes: the XML gate and an "update" root.
XmlValidator UpdateRoot() {
    // Each call parses into a fresh document, so validators share no state; a byte string passes
    // only if LoadXmlBytes accepts it and its root element is named "update".
    return [](const std::string& bytes) {
        TiXmlDocument document;
        return LoadXmlBytes(document, bytes) && document.RootElement() &&
               document.RootElement()->ValueStr() == "update";
    };
}

// Builds depth opening tags and then as many closing ones, e.g. depth 2 gives
// "<update><update></update></update>": well formed with an "update" root, so only its depth can
// make it fail.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<update>";
    for (int i = 0; i < depth; ++i) text += "</update>";
    return text;
}

HttpReply Reply(int status, std::string body) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Fills size bytes with capital letters that change with position, e.g. index 0 gives 'A', index 1
// gives 'H' and index 13 gives 'A' + (91 + 1) % 26 = 'O'; a shifted, lost or repeated block
// therefore shows up as a mismatch.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + (i * 7 + i / 13) % 26);
    return text;
}

class FetchTest : public ::testing::Test {
protected:
    // The test stops before anything else if the loopback server failed to start.
    void SetUp() override {
        ASSERT_TRUE(m_server.IsRunning());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised names contain '/', e.g. "Cases/DownloadXmlInvalidTest" and
        // "FiveInvalid.../Empty". These are joined and the slashes replaced, so each test gets its
        // own folder and no test sees another's files.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_folder = test::FreshTestFolder(std::wstring(name.begin(), name.end()));
        ASSERT_FALSE(m_folder.empty());
    }

    // A new server for each test, so scripts, request lists and counts start empty.
    CTestHttpServer m_server;
    // A new control for each test, so no cancel or running total carries over from the test
    // before.
    CFetchControl m_control;
    std::wstring m_folder;
};

// --- DownloadXml -------------------------------------------------------------------

using DownloadXmlTest = FetchTest;

// Checks that the old local file is replaced only after the downloaded bytes pass the validator
// once, with nothing left over and no message shown.
TEST_F(DownloadXmlTest, ReplacesTheLocalFileWithExactlyTheCheckedBytes) {
    m_server.Script(kXmlPath, Reply(200, kValidXml));
    const std::wstring local = m_folder + L"update.xml";
    WriteAll(local, "<update><!--old--></update>");
    std::vector<std::string> checked;
    // Records every byte string the routine hands to the validator, to prove it checks exactly the
    // served body and does so once.
    const XmlValidator validate = [&](const std::string& bytes) {
        checked.push_back(bytes);
        return UpdateRoot()(bytes);
    };
    MessageBoxAnswerer answerer;

    ASSERT_TRUE(DownloadXml(m_control, m_server.Address(), kXmlPath, local, validate));

    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], kValidXml);
    EXPECT_EQ(ReadAll(local), kValidXml);
    // The download goes through a sibling file with ".tmp" appended, which must be gone once the
    // local file has been replaced.
    EXPECT_FALSE(FileExists(local + L".tmp"));
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 1u);
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST_F(DownloadXmlTest, RetriesRefusedAndInvalidAnswersUntilOneIsValid) {
    HttpReply invalid = Reply(200, "<update><item></update>");
    // The answers come in this order: a 404, a malformed body, a 500, then a valid body. The
    // fourth request succeeds, so refused and invalid answers each use up one attempt of the five.
    m_server.ScriptSequence(kXmlPath, {Reply(404, "not here"), invalid, Reply(500, "busy"), Reply(200, kValidXml)});
    const std::wstring local = m_folder + L"update.xml";
    MessageBoxAnswerer answerer;

    EXPECT_TRUE(DownloadXml(m_control, m_server.Address(), kXmlPath, local, UpdateRoot()));
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 4u);
    EXPECT_EQ(ReadAll(local), kValidXml);
    EXPECT_TRUE(answerer.Texts().empty());
}

// Nothing is scripted for the path, so all five attempts find no file. The old local file stays,
// and unlike the invalid-file cases no warning is shown.
TEST_F(DownloadXmlTest, AMissingFileIsAskedForFiveTimesWithoutAMessage) {
    const std::wstring local = m_folder + L"update.xml";
    WriteAll(local, "kept");
    MessageBoxAnswerer answerer;

    EXPECT_FALSE(DownloadXml(m_control, m_server.Address(), kXmlPath, local, UpdateRoot()));
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 5u);
    EXPECT_EQ(ReadAll(local), "kept");
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST_F(DownloadXmlTest, ANetworkFailureEndsAllAttemptsAtOnce) {
    const std::wstring local = m_folder + L"update.xml";
    WriteAll(local, "kept");
    MessageBoxAnswerer answerer;

    // A server that takes the request and hangs up without an answer: the
    // open fails, and only one connection is ever made.
    CTcpRecorder silent;
    ASSERT_TRUE(silent.IsRunning());
    // The address is given as host:port without a scheme, as for m_server.Address().
    EXPECT_FALSE(DownloadXml(m_control, "127.0.0.1:" + std::to_string(silent.Port()), kXmlPath, local, UpdateRoot()));
    EXPECT_EQ(silent.Received().size(), 1u);

    // Nobody listening at all.
    const int port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    // A port with no listener makes the connection fail outright; again no retry is counted and no
    // message is shown.
    EXPECT_FALSE(DownloadXml(m_control, "127.0.0.1:" + std::to_string(port), kXmlPath, local, UpdateRoot()));

    // Neither network failure touches the local file or leaves a ".tmp" file behind.
    EXPECT_EQ(ReadAll(local), "kept");
    EXPECT_FALSE(FileExists(local + L".tmp"));
    EXPECT_TRUE(answerer.Texts().empty());
}

struct InvalidXmlCase {
    const char* name;
    HttpReply reply;
};
// Found by gtest through argument-dependent lookup, so failure output names the case instead of
// dumping the reply, whose body can reach megabytes.
void PrintTo(const InvalidXmlCase& c, std::ostream* os) { *os << c.name; }


class DownloadXmlInvalidTest : public FetchTest, public ::testing::WithParamInterface<InvalidXmlCase> {};

// Every attempt gets the same invalid reply, so all five fail. The warning text is expected
// exactly once, not once per attempt.
TEST_P(DownloadXmlInvalidTest, FiveInvalidFilesKeepTheLocalFileAndWarnOnce) {
    m_server.Script(kXmlPath, GetParam().reply);
    const std::wstring local = m_folder + L"update.xml";
    WriteAll(local, "<update><!--1.0.0.1--></update>");
    MessageBoxAnswerer answerer;

    EXPECT_FALSE(DownloadXml(m_control, m_server.Address(), kXmlPath, local, UpdateRoot()));
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 5u);
    EXPECT_EQ(ReadAll(local), "<update><!--1.0.0.1--></update>");
    EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{kXmlError});
}

// The server stops after sent bytes of the body, e.g. CutShort("<update/>" + 400 spaces, 9)
// delivers just "<update/>" while announcing the full 409 bytes.
HttpReply CutShort(std::string body, long long sent) {
    HttpReply reply = Reply(200, std::move(body));
    reply.cutAfter = sent;
    return reply;
}

// The last lambda names each instance after its case, which is also the test folder's name.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadXmlInvalidTest,
                         ::testing::Values(InvalidXmlCase{"NotWellFormed", Reply(200, "<update><item></update>")},
                                           InvalidXmlCase{"Empty", Reply(200, "")},
                                           InvalidXmlCase{"PlainText", Reply(200, "VL:1.0.0.1")},
                                           // The part that arrives is a whole document.
                                           InvalidXmlCase{"CutShort", CutShort("<update/>" + std::string(400, ' '), 9)},
                                           // A version comment and nothing else: no root at all.
                                           InvalidXmlCase{"OnlyAComment", Reply(200, "<!--1.0.0.9-->")},
                                           InvalidXmlCase{"AnotherRoot", Reply(200, "<!--1.0.0.9--><content/>")},
                                           // TinyXML would recurse 100 000 levels deep.
                                           InvalidXmlCase{"TooDeep", Reply(200, Nested(100000))},
                                           // Over the 4 MiB cap, however well formed: the
                                           // announced length alone refuses it.
                                           InvalidXmlCase{"TooLarge", CutShort("<update>" + std::string(5 << 20, ' ') +
                                                                                   "</update>", 16)},
                                           // TinyXML would print the declaration's markup as an item.
                                           InvalidXmlCase{"MarkupInTheDeclaration",
                                                          Reply(200, "<?xml version='1.0\"?><update><item><name>x.exe"
                                                                     "</name></item></update><?xml a=\"' ?><update/>")}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- GetRemoteVersion ----------------------------------------------------------------

struct RemoteVersionCase {
    const char* name;
    HttpReply reply;
    // Whether GetRemoteVersion should return true, and the exact version string it should leave
    // behind.
    bool found;
    std::string version;
};
void PrintTo(const RemoteVersionCase& c, std::ostream* os) { *os << c.name; }


class RemoteVersionTest : public FetchTest, public ::testing::WithParamInterface<RemoteVersionCase> {};

TEST_P(RemoteVersionTest, ReadsTheFirstCommentOfTheFirstBytes) {
    m_server.Script(kXmlPath, GetParam().reply);
    std::string version = "stale";
    // version starts as "stale", and the failing cases expect "", so the routine must clear it
    // even when nothing is found; one request per call shows it makes no retries.
    EXPECT_EQ(GetRemoteVersion(m_control, m_server.Address(), kXmlPath, version), GetParam().found);
    EXPECT_EQ(version, GetParam().version);
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 1u);
}

// kHead is 39 bytes: the declaration of 38 characters plus the newline.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteVersionTest,
    ::testing::Values(
        RemoteVersionCase{"AfterTheDeclaration", Reply(200, kValidXml), true, "1.0.0.7"},
        RemoteVersionCase{"NotTrimmed", Reply(200, kHead + "<!-- 2.0 --><a/>"), true, " 2.0 "},
        RemoteVersionCase{"FirstOfTwo", Reply(200, kHead + "<!--3--><a><!--4--></a>"), true, "3"},
        RemoteVersionCase{"InALongFile", Reply(200, kHead + "<!--5.1--><a>" + Pattern(20000) + "</a>"), true, "5.1"},
        RemoteVersionCase{"EndsAtByte300", Reply(200, kHead + std::string(300 - kHead.size() - 10, ' ') + "<!--1.2--><a/>"),
                          true, "1.2"},
        RemoteVersionCase{"EndsPastByte300", Reply(200, kHead + std::string(300 - kHead.size() - 9, ' ') + "<!--1.2--><a/>"),
                          false, ""},
        RemoteVersionCase{"BeyondByte300", Reply(200, kHead + std::string(400, ' ') + "<!--1.2--><a/>"), false, ""},
        RemoteVersionCase{"EmptyComment", Reply(200, kHead + "<!----><a/>"), false, ""},
        RemoteVersionCase{"NoComment", Reply(200, kHead + "<a/>"), false, ""},
        RemoteVersionCase{"TenBytes", Reply(200, "<!--1.2-->"), false, ""},
        RemoteVersionCase{"ElevenBytes", Reply(200, "<!--1.2--> "), true, "1.2"},
        RemoteVersionCase{"NotFound", Reply(404, kValidXml), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- DownloadFile ------------------------------------------------------------------------

using DownloadFileTest = FetchTest;

TEST_F(DownloadFileTest, WritesEveryByteAndCountsThem) {
    const std::string body = Pattern(5000);
    m_server.Script("/items/player.exe", Reply(200, body));
    const std::wstring local = m_folder + L"player.exe";
    std::vector<long> totals;
    m_control.SetRunningTotal(7);
    m_control.SetProgressSink([&](long total) { totals.push_back(total); });
    // bytes starts at 100 and must end at 5100: DownloadFile adds to the caller's count rather
    // than setting it, just as the running total grows from 7 to 5007.
    long bytes = 100;

    ASSERT_TRUE(DownloadFile(m_control, m_server.Url("/items/player.exe"), local, bytes));

    EXPECT_EQ(ReadAll(local), body);
    EXPECT_EQ(bytes, 5100);
    EXPECT_EQ(m_control.RunningTotal(), 5007);
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), 5007);
    // Each progress call must report a larger total than the one before, by at most 1024 bytes,
    // starting from the running total of 7.
    long previous = 7;
    for (long total : totals) {
        EXPECT_GT(total, previous);
        EXPECT_LE(total - previous, 1024);
        previous = total;
    }
    EXPECT_GE(totals.size(), 5u);  // 5000 bytes in blocks of at most 1024
}

TEST_F(DownloadFileTest, ItemsGoWithoutTheCookiesOfTheirServer) {
    // A session cookie of this process only: nothing is left in the store.
    const std::string site = m_server.Url("/");
    // A null cookie name with "visit=1" and no expiry sets a session cookie for the server's
    // address.
    ASSERT_TRUE(::InternetSetCookieA(site.c_str(), nullptr, "visit=1"));
    m_server.Script("/items/player.exe", Reply(200, "item"));
    m_server.Script(kXmlPath, Reply(200, kValidXml));
    long bytes = 0;
    ASSERT_TRUE(DownloadFile(m_control, m_server.Url("/items/player.exe"), m_folder + L"player.exe", bytes));
    std::string version;
    ASSERT_TRUE(GetRemoteVersion(m_control, m_server.Address(), kXmlPath, version));
    const auto requests = m_server.Requests();
    // The requests arrive in call order: the item first, then the manifest.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Cookie"), "");
    // The server's other files are fetched as any HTTP access is.
    EXPECT_EQ(requests[1].Header("Cookie"), "visit=1");
}

TEST_F(DownloadFileTest, AnEmptyBodyGivesAnEmptyFile) {
    m_server.Script("/items/empty.txt", Reply(200, ""));
    const std::wstring local = m_folder + L"empty.txt";
    long bytes = 0;
    // An empty body still succeeds, creates an empty file and leaves the count at 0.
    EXPECT_TRUE(DownloadFile(m_control, m_server.Url("/items/empty.txt"), local, bytes));
    EXPECT_EQ(ReadAll(local), "");
    EXPECT_EQ(bytes, 0);
}

struct FailedFileCase {
    const char* name;
    HttpReply reply;
};
void PrintTo(const FailedFileCase& c, std::ostream* os) { *os << c.name; }


class DownloadFileFailureTest : public FetchTest, public ::testing::WithParamInterface<FailedFileCase> {};

TEST_P(DownloadFileFailureTest, ReportsFailure) {
    m_server.Script("/items/skin.zip", GetParam().reply);
    const std::wstring local = m_folder + L"skin.zip";
    long bytes = 0;
    EXPECT_FALSE(DownloadFile(m_control, m_server.Url("/items/skin.zip"), local, bytes));
    // The created file is kept on failure, but it must hold fewer bytes than the full body.
    EXPECT_TRUE(FileExists(local));  // the empty or partial file stays
    EXPECT_LT(ReadAll(local).size(), GetParam().reply.body.size());
}

HttpReply Dropped(std::string body) {
    HttpReply reply = Reply(200, std::move(body));
    reply.drop = true;
    return reply;
}

// The 100-byte cut falls inside the first 1024-byte block, while the 2000-byte cut lands in the
// second block.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFileFailureTest,
                         ::testing::Values(FailedFileCase{"NotFound", Reply(404, "missing")},
                                           FailedFileCase{"ServerError", Reply(500, "oops")},
                                           FailedFileCase{"CutShort", CutShort(Pattern(5000), 2000)},
                                           FailedFileCase{"CutShortInTheFirstBlock", CutShort(Pattern(5000), 100)},
                                           FailedFileCase{"Dropped", Dropped(Pattern(3000))}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFileTest, ABodyLongerThanItsLimitIsCutOff) {
    const std::wstring local = m_folder + L"item.bin";
    // Announced longer than the limit: refused before a byte is read.
    m_server.Script("/items/big.bin", Reply(200, std::string(4 << 20, 'x')));
    long bytes = 0;
    // The fifth argument is the byte limit; the 4 MiB body is announced in advance and must leave
    // bytes at 0.
    EXPECT_FALSE(DownloadFile(m_control, m_server.Url("/items/big.bin"), local, bytes, 1001));
    EXPECT_EQ(bytes, 0);
    // FileSize may report a non-positive value for an absent file, so "at most 0" accepts either
    // no file or an empty one.
    EXPECT_LE(FileSize(local), 0);

    // Sent without a length until the connection closes: cut off at the limit.
    CTcpRecorder endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4 << 20, 'y'));
    ASSERT_TRUE(endless.IsRunning());
    bytes = 0;
    EXPECT_FALSE(DownloadFile(m_control, "http://127.0.0.1:" + std::to_string(endless.Port()) + "/item", local, bytes,
                              1001));
    EXPECT_LE(bytes, 1001);
    EXPECT_LE(FileSize(local), 1001);

    // Exactly at the limit is whole.
    m_server.Script("/items/fits.bin", Reply(200, std::string(1001, 'z')));
    bytes = 0;
    // A body of exactly 1001 bytes succeeds, so the limit is inclusive.
    EXPECT_TRUE(DownloadFile(m_control, m_server.Url("/items/fits.bin"), local, bytes, 1001));
    EXPECT_EQ(FileSize(local), 1001);
}

TEST_F(DownloadFileTest, AnUnreachableServerCreatesNoFile) {
    const std::wstring local = m_folder + L"skin.zip";
    long bytes = 0;
    // The connection fails before any local file is opened; an empty URL also fails.
    EXPECT_FALSE(DownloadFile(m_control, "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/skin.zip", local, bytes));
    EXPECT_FALSE(FileExists(local));
    EXPECT_FALSE(DownloadFile(m_control, "", local, bytes));
}

// --- GetVersionNumber ----------------------------------------------------------------------

struct VersionNumberCase {
    const char* name;
    HttpReply reply;
    bool ok;
    std::string low;
    std::string high;
};
void PrintTo(const VersionNumberCase& c, std::ostream* os) { *os << c.name; }


class VersionNumberTest : public FetchTest, public ::testing::WithParamInterface<VersionNumberCase> {};

TEST_P(VersionNumberTest, ReadsTheRangeAskingForNoCachedCopy) {
    m_server.Script(kVersionPath, GetParam().reply);
    // low and high start as "old", and on success a missing marker must leave "" in its place; the
    // values are compared only when the call succeeds.
    std::string low = "old", high = "old";
    EXPECT_EQ(GetVersionNumber(m_control, m_server.Address(), low, high), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(low, GetParam().low);
        EXPECT_EQ(high, GetParam().high);
    }
    const auto requests = m_server.Requests();
    // The last request, whatever the answer, must ask for no cached copy of the version file.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, kVersionPath);
    EXPECT_EQ(requests.back().Header("Cache-Control"), "no-cache");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionNumberTest,
    ::testing::Values(
        VersionNumberCase{"LowOnly", Reply(200, "VL:1.0.0.3"), true, "1.0.0.3", ""},
        VersionNumberCase{"HighOnly", Reply(200, "VH:1.0.0.9"), true, "", "1.0.0.9"},
        // Each marker takes the rest of its block; only the first characters count later.
        VersionNumberCase{"Both", Reply(200, "VL:1.0.0.3\r\nVH:1.0.0.9"), true, "1.0.0.3\r\nVH:1.0.0.9", "1.0.0.9"},
        VersionNumberCase{"InALaterBlock", Reply(200, std::string(1024, '#') + "VH:2.0.0.1"), true, "", "2.0.0.1"},
        VersionNumberCase{"NoMarkers", Reply(200, "version file"), true, "", ""},
        // Two short lines are expected: a body that goes on is no version file.
        VersionNumberCase{"EndlessBody", Reply(200, "VL:1.0.0.3\r\nVH:1.0.0.9\r\n" + std::string(1 << 20, ' ')), false,
                          "", ""},
        VersionNumberCase{"Empty", Reply(200, ""), true, "", ""},
        VersionNumberCase{"ServerError", Reply(500, "VL:1.0.0.3"), false, "", ""},
        VersionNumberCase{"NotFound", Reply(404, "VL:1.0.0.3"), false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, GetVersionNumberFailsForAnUnreachableServer) {
    std::string low, high;
    // Nothing listens on the port, so the call fails without any request reaching m_server.
    EXPECT_FALSE(GetVersionNumber(m_control, "127.0.0.1:" + std::to_string(UnusedLoopbackPort()), low, high));
}

// --- DownloadUrlFile --------------------------------------------------------------------------

using DownloadUrlFileTest = FetchTest;

TEST_F(DownloadUrlFileTest, DownloadsOnTheFirstAttempt) {
    const std::string body = Pattern(3000);
    m_server.Script("/images/tile1.png", Reply(200, body));
    const std::wstring local = m_folder + L"tile1.png";
    const std::string url = m_server.Url("/images/tile1.png");
    // The third argument is the number of attempts; one request is enough when the first answer is
    // whole.
    EXPECT_TRUE(DownloadUrlFile(std::wstring(url.begin(), url.end()), local, 5));
    EXPECT_EQ(ReadAll(local), body);
    EXPECT_EQ(m_server.RequestCount("/images/tile1.png"), 1u);
}

TEST_F(DownloadUrlFileTest, OnlyAWholeFileWithinTheCapReplacesTheLocalOne) {
    const std::wstring local = m_folder + L"tile3.png";
    WriteAll(local, "the picture we have");
    auto url = [&](const std::string& path) {
        const std::string text = m_server.Url(path);
        return std::wstring(text.begin(), text.end());
    };
    // Over the cap: refused, and not tried again.
    m_server.Script("/images/huge.png", Reply(200, std::string(300000, 'h')));
    // With a cap of 100000 bytes, a 300000-byte body is refused after a single request even though
    // five attempts were allowed.
    EXPECT_FALSE(DownloadUrlFile(url("/images/huge.png"), local, 5, nullptr, 100000));
    EXPECT_EQ(m_server.RequestCount("/images/huge.png"), 1u);
    // An error page is not the picture.
    EXPECT_FALSE(DownloadUrlFile(url("/images/missing.png"), local, 1));
    // A cancelled fetch brings nothing.
    m_server.Script("/images/tile3.png", Reply(200, "new picture"));
    // The control is passed as the fourth argument and is cancelled before the call, so the fetch
    // fails and the local file keeps its bytes.
    m_control.Cancel();
    EXPECT_FALSE(DownloadUrlFile(url("/images/tile3.png"), local, 5, &m_control));
    EXPECT_EQ(ReadAll(local), "the picture we have");
    EXPECT_FALSE(FileExists(local + L".tmp"));

    // Reset clears the cancel, and the same control then lets the whole file replace the local one
    // through the ".tmp" file.
    m_control.Reset();
    EXPECT_TRUE(DownloadUrlFile(url("/images/tile3.png"), local, 5, &m_control));
    EXPECT_EQ(ReadAll(local), "new picture");
    EXPECT_FALSE(FileExists(local + L".tmp"));
}

TEST_F(DownloadUrlFileTest, GivesUpAfterTheGivenAttempts) {
    const std::wstring local = m_folder + L"tile2.png";
    const std::string url = m_server.Url("/images/tile2.png");
    EXPECT_FALSE(DownloadUrlFile(std::wstring(url.begin(), url.end()), local, 3));
    EXPECT_EQ(m_server.RequestCount("/images/tile2.png"), 3u);
    // Zero attempts sends no request at all: the count stays at 3.
    EXPECT_FALSE(DownloadUrlFile(std::wstring(url.begin(), url.end()), local, 0));
    EXPECT_EQ(m_server.RequestCount("/images/tile2.png"), 3u);
}

// --- Cancel ---------------------------------------------------------------------------------

struct CancelCase {
    const char* name;
    std::string path;
    // Runs one routine on the given control and returns its result; path is where the slow reply
    // is scripted and where requests are counted.
    std::function<bool(CFetchControl&, const CTestHttpServer&, const std::wstring& folder)> run;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }


const CancelCase kCancelCases[] = {
    {"DownloadXml", kXmlPath,
     [](CFetchControl& control, const CTestHttpServer& server, const std::wstring& folder) {
         return DownloadXml(control, server.Address(), kXmlPath, folder + L"update.xml", UpdateRoot());
     }},
    {"GetRemoteVersion", kXmlPath,
     [](CFetchControl& control, const CTestHttpServer& server, const std::wstring&) {
         std::string version;
         return GetRemoteVersion(control, server.Address(), kXmlPath, version);
     }},
    {"DownloadFile", "/items/big.bin",
     [](CFetchControl& control, const CTestHttpServer& server, const std::wstring& folder) {
         long bytes = 0;
         return DownloadFile(control, server.Url("/items/big.bin"), folder + L"big.bin", bytes);
     }},
    {"GetVersionNumber", kVersionPath,
     [](CFetchControl& control, const CTestHttpServer& server, const std::wstring&) {
         std::string low, high;
         return GetVersionNumber(control, server.Address(), low, high);
     }},
};

class CancelTest : public FetchTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, ACancelFromAnotherThreadEndsAWaitingFetch) {
    constexpr DWORD kDelay = 30000;
    // A 200 answer whose body would serve every routine, held back 30 seconds, so a false result
    // has to come from the cancel and not from the content.
    HttpReply slow = Reply(200, kValidXml + "\nVL:1.0.0.1");
    slow.delayMs = kDelay;
    // Held on the heap so the test can destroy the server while the worker may still be waiting on
    // it.
    auto server = std::make_unique<CTestHttpServer>();
    ASSERT_TRUE(server->IsRunning());
    server->Script(GetParam().path, slow);

    std::atomic<bool> done{false};
    // result starts true, so a false value can only come from the routine itself.
    std::atomic<bool> result{true};
    std::thread worker([&] {
        result = GetParam().run(m_control, *server, m_folder);
        done = true;
    });
    // Waits up to 10 seconds for the request to reach the server, so the cancel lands while the
    // fetch is waiting rather than before it has begun.
    const bool asked = test::WaitUntil([&] { return server->RequestCount(GetParam().path) > 0; }, 10000);
    const DWORD cancelledAt = ::GetTickCount();
    m_control.Cancel();
    // The fetch must return within kDelay / 3 = 10 seconds of the cancel, well before the
    // 30-second reply would arrive.
    const bool returned = test::WaitUntil([&] { return done.load(); }, kDelay / 3);
    const DWORD took = ::GetTickCount() - cancelledAt;
    server.reset();  // ends the delay, should the fetch still wait for it
    // Joined only after the server is gone, so the join cannot wait out the full delay.
    worker.join();

    EXPECT_TRUE(asked);
    EXPECT_TRUE(returned) << "still waiting after " << took << " ms";
    EXPECT_FALSE(result);
}

INSTANTIATE_TEST_SUITE_P(Routines, CancelTest, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, ACancelledControlFetchesNothingUntilReset) {
    m_server.Script(kXmlPath, Reply(200, kValidXml));
    m_control.Cancel();
    EXPECT_TRUE(m_control.Cancelled());
    // A cancelled control also signals its stop event: a zero-timeout wait on it returns at once.
    EXPECT_EQ(::WaitForSingleObject(m_control.StopEvent(), 0), WAIT_OBJECT_0);
    std::string version;
    EXPECT_FALSE(GetRemoteVersion(m_control, m_server.Address(), kXmlPath, version));
    long bytes = 0;
    EXPECT_FALSE(DownloadFile(m_control, m_server.Url(kXmlPath), m_folder + L"x.xml", bytes));
    EXPECT_FALSE(DownloadXml(m_control, m_server.Address(), kXmlPath, m_folder + L"update.xml", UpdateRoot()));
    // None of the three routines sends a request while the control is cancelled.
    EXPECT_EQ(m_server.RequestCount(kXmlPath), 0u);

    // Reset clears both the flag and the block, and the same control then reads the version.
    m_control.Reset();
    EXPECT_FALSE(m_control.Cancelled());
    EXPECT_TRUE(GetRemoteVersion(m_control, m_server.Address(), kXmlPath, version));
    EXPECT_EQ(version, "1.0.0.7");
}

}  // namespace
}  // namespace vexa
