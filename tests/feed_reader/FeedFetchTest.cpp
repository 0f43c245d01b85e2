// MD5 and the names made with it, and the subscription list's fetch rule
// against a loopback server.
#include "feeds/FeedFetch.h"
#include "feeds/FeedKeys.h"

#include "framework/FileBytes.h"
#include "framework/ReleaseSignature.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ReleaseSigning.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::CTestHttpServer;
using test::HttpReply;

TEST(Md5, MatchesTheReferenceVectors) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.text.data(), c.text.size()), c.digest) << c.text;
}

TEST(FeedNames, AreDigestsOfTheUtf16CodeUnits) {
    // The URL is UTF-8 in the list; the digest is over its UTF-16LE units.
    EXPECT_EQ(FeedFileName("http://127.0.0.1:18080/rss/\xE6\x96\xB0\xE9\x97\xBB\xE9\xA2\x91\xE9\x81\x93.xml"),
              L"4e7bd05ffe477a7b604aa92d71b5fe51.rss");
    // Title and date are read in the system code page (936 here): "新闻" in
    // its bytes gives the key the record files already hold.
    EXPECT_EQ(ItemKey("\xD0\xC2\xCE\xC5", "Tue, 09 Dec 2008 08:00:00 GMT"), L"dfa5eef20f3fd0c45194a41f4aa9dd02");
    EXPECT_EQ(ItemKey("", "Tue, 09 Dec 2008 08:00:00 GMT"), L"");
    EXPECT_EQ(ItemKey("title", ""), L"");
}

std::string ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, 1 << 24)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

void WriteAll(const std::wstring& path, const std::string& text) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Opml(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--" + version +
           "--><opml><head><clickcountip>127.0.0.1</clickcountip></head><body>"
           "<outline title=\"a\" xmlUrl=\"http://127.0.0.1/a.xml\" refreshminute=\"5\"/></body></opml>\n";
}

const char kMissing[] = "<missing>";

TEST(FetchOpml, KeepsACurrentCopyAndFetchesAnythingElse) {
    const struct {
        const char* name;
        std::string local;      // kMissing: no local file
        std::string remote;     // the server's copy
        int status;             // of every answer
        OpmlFetch expected;
        bool replaced;          // the local file holds the server's bytes afterwards
        bool stagingLeft;       // the ".tmp" file holds the server's refused copy
    } cases[] = {
        {"same version", Opml("1.0.0.2"), Opml("1.0.0.2"), 200, OpmlFetch::Current, false, false},
        {"newer local", Opml("1.0.0.3"), Opml("1.0.0.2"), 200, OpmlFetch::Current, false, false},
        // Plain text order: "9" sorts after "10".
        {"9 against 10", Opml("9"), Opml("10"), 200, OpmlFetch::Current, false, false},
        {"older local", Opml("1.0.0.1"), Opml("1.0.0.2"), 200, OpmlFetch::Downloaded, true, false},
        {"missing local", kMissing, Opml("1.0.0.2"), 200, OpmlFetch::Downloaded, true, false},
        {"broken local", "<opml><body>", Opml("1.0.0.2"), 200, OpmlFetch::Downloaded, true, false},
        {"no version comment", "<opml><body/></opml>", Opml("1.0.0.2"), 200, OpmlFetch::Downloaded, true, false},
        {"malformed server copy", Opml("1.0.0.1"), "<!--1.0.0.9--><opml><body>", 200, OpmlFetch::Failed, false, true},
        {"server error", Opml("1.0.0.1"), Opml("1.0.0.2"), 500, OpmlFetch::Failed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server;
        ASSERT_TRUE(server.IsRunning());
        HttpReply reply;
        reply.status = c.status;
        reply.body = c.remote;
        reply.contentType = "text/xml";
        server.Script("/rss/vexabox.opml", reply);
        const std::wstring folder = test::FreshTestFolder(L"fetch_opml");
        const std::wstring local = folder + L"vexabox.opml";
        if (c.local != kMissing) WriteAll(local, c.local);

        CFetchControl control;
        std::string localVersion;
        const OpmlFetch result =
            FetchOpml(control, server.Url("/rss/vexabox.opml"), local, localVersion, ServerDateSink());
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ReadAll(local), c.replaced ? c.remote : c.local);
        if (c.stagingLeft)
            EXPECT_EQ(ReadAll(local + L".tmp"), c.remote);
        else
            EXPECT_FALSE(Exists(local + L".tmp"));
    }
}

// A signed build takes only the publisher's subscription list; the local
// copy stays and the fetch fails, as for any invalid download.
TEST(FetchOpml, AListThePublisherDidNotSignIsNeverTaken) {
    if (!ReleaseSigningEnabled()) {
        GTEST_SKIP() << "this build checks no signatures";
    }
    const std::string offered = Opml("1.0.0.2");
    struct TamperCase {
        const char* name;
        std::string body;  // served against the signature of `offered`
        int signatureStatus;
        std::wstring signingKey;  // empty: the demo key's signature of `offered`
        OpmlFetch expected;
    };
    const TamperCase cases[] = {
        {"signed", offered, 200, L"", OpmlFetch::Downloaded},
        {"flipped byte", std::string(offered).replace(offered.find("1.0.0.2"), 1, "7"), 200, L"", OpmlFetch::Failed},
        {"no signature", offered, 404, L"", OpmlFetch::Failed},
        {"another key", offered, 200, test::OtherPrivateKey(), OpmlFetch::Failed},
    };
    for (const TamperCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server;
        HttpReply reply;
        reply.body = offered;
        server.Script("/rss/vexabox.opml", reply);  // signed with the demo key
        reply.body = c.body;
        server.Script("/rss/vexabox.opml", reply, CTestHttpServer::Signing::LeaveOut);
        HttpReply signature;
        signature.status = c.signatureStatus;
        if (!c.signingKey.empty()) {
            ASSERT_TRUE(test::SignBytes(offered, signature.body, c.signingKey));
        }
        if (c.signatureStatus != 200 || !c.signingKey.empty()) server.Script("/rss/vexabox.opml.sig", signature);

        const std::wstring folder = test::FreshTestFolder(L"fetch_opml");
        const std::wstring local = folder + L"vexabox.opml";
        WriteAll(local, Opml("1.0.0.1"));
        CFetchControl control;
        std::string localVersion;
        EXPECT_EQ(FetchOpml(control, server.Url("/rss/vexabox.opml"), local, localVersion, ServerDateSink()),
                  c.expected);
        EXPECT_EQ(ReadAll(local), c.expected == OpmlFetch::Downloaded ? offered : Opml("1.0.0.1"));
    }
}

TEST(FetchOpml, AnUnreachableServerGivesNoListEvenWithAGoodLocalCopy) {
    std::string address;
    {
        CTestHttpServer gone;
        address = gone.Url("/rss/vexabox.opml");
    }
    const std::wstring folder = test::FreshTestFolder(L"fetch_opml");
    const std::wstring local = folder + L"vexabox.opml";
    WriteAll(local, Opml("1.0.0.2"));
    CFetchControl control;
    std::string localVersion;
    EXPECT_EQ(FetchOpml(control, address, local, localVersion, ServerDateSink()), OpmlFetch::Failed);
    EXPECT_EQ(ReadAll(local), Opml("1.0.0.2"));
}

TEST(FetchOpml, HandsTheServersDateToTheSink) {
    CTestHttpServer server;
    HttpReply reply;
    reply.body = Opml("1.0.0.2");
    reply.headers = {{"Date", "Tue, 09 Dec 2031 08:07:06 GMT"}};
    server.Script("/rss/vexabox.opml", reply);
    const std::wstring folder = test::FreshTestFolder(L"fetch_opml");
    CFetchControl control;
    std::string localVersion;
    std::vector<SYSTEMTIME> dates;
    EXPECT_EQ(FetchOpml(control, server.Url("/rss/vexabox.opml"), folder + L"vexabox.opml", localVersion,
                        [&](const SYSTEMTIME& date) { dates.push_back(date); }),
              OpmlFetch::Downloaded);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0].wYear, 2031);
    EXPECT_EQ(dates[0].wMonth, 12);
    EXPECT_EQ(dates[0].wDay, 9);
    EXPECT_EQ(dates[0].wHour, 8);
    EXPECT_EQ(dates[0].wMinute, 7);
    EXPECT_EQ(dates[0].wSecond, 6);
}

TEST(DownloadFeedXml, KeepsARefusedCopyBesideTheFileAndNeverReplacesIt) {
    CTestHttpServer server;
    HttpReply broken;
    broken.body = "<rss><channel>";
    server.Script("/broken.xml", broken);
    HttpReply good;
    good.body = "<rss><channel><title>t</title></channel></rss>";
    server.Script("/good.xml", good);
    HttpReply missing;
    missing.status = 404;
    server.Script("/missing.xml", missing);
    const std::wstring folder = test::FreshTestFolder(L"fetch_opml");
    const std::wstring local = folder + L"feed.rss";
    WriteAll(local, "old");
    CFetchControl control;
    EXPECT_FALSE(DownloadFeedXml(control, server.Url("/broken.xml"), local));
    EXPECT_EQ(ReadAll(local), "old");
    EXPECT_EQ(ReadAll(local + L".tmp"), broken.body);
    EXPECT_FALSE(DownloadFeedXml(control, server.Url("/missing.xml"), local));
    EXPECT_EQ(ReadAll(local), "old");
    EXPECT_TRUE(DownloadFeedXml(control, server.Url("/good.xml"), local));
    EXPECT_EQ(ReadAll(local), good.body);
    EXPECT_FALSE(Exists(local + L".tmp"));
}

}  // namespace
}  // namespace vexa
