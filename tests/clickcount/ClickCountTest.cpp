// The click-count request: the exact bytes a server receives, keys cleaned of
// spaces and control characters, addresses that are never contacted, the
// bounded waits against silent or absent servers, no leaked handles, and the
// stand-in program that launch tests start in place of real programs.
#include "service/ClickCount.h"
#include "service/ClickRequest.h"

#include "framework/FileBytes.h"
#include "framework/Handles.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::CTcpRecorder;

// Every request in these tests goes to this loopback address, so it also appears as the Host
// header in each expected request.
const std::string kLoopback = "127.0.0.1";

// Builds the full request a server should receive for an already stripped key: the request line
// with the key as links_url, then the User-Agent and Host headers, then the blank line. With an
// empty key it yields only the fixed part, which the length tests subtract from kMaxClickRequest.
std::string ExpectedRequest(const std::string& strippedKey, const std::string& address) {
    return "GET /?links_url=" + strippedKey + " HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: " + address + "\r\n\r\n";
}

// Narrows the recorder's port to the unsigned short that ClickCount takes.
unsigned short PortOf(const CTcpRecorder& recorder) { return static_cast<unsigned short>(recorder.Port()); }

// Waits until `recorder` has recorded `count` connections.
bool WaitForConnections(const CTcpRecorder& recorder, size_t count, DWORD timeoutMs = 5000) {
    // Polls Received() and passes once at least count connections are recorded, so extra ones do
    // not fail it; returns false when timeoutMs runs out first.
    return test::WaitUntil([&] { return recorder.Received().size() >= count; }, timeoutMs);
}

// The recorder serves connections one at a time in arrival order, so once a
// request sent after a refused call has arrived, anything the refused call
// might have sent would have been recorded before it.
void ExpectOnlyMarkerArrives(const CTcpRecorder& recorder) {
    // The marker call must succeed, since its arrival is what proves the earlier refused call put
    // nothing on the wire.
    ASSERT_TRUE(ClickCount("marker", kLoopback, PortOf(recorder)));
    ASSERT_TRUE(WaitForConnections(recorder, 1));
    const std::vector<std::string> received = recorder.Received();
    // Exactly one entry: a second one would be bytes sent by the refused call.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], ExpectedRequest("marker", kLoopback));
}

// --- request formatting ---------------------------------------------------------

TEST(ClickRequestTest, DottedAddresses) {
    // Each address is paired with whether IsDottedIPv4 must accept it; the rejects cover host
    // names, wrong part counts, parts over 255, leading zeros, signs, hex, padding spaces, a port
    // suffix and a single decimal number.
    const struct {
        const char* address;
        bool dotted;
    } cases[] = {
        {"127.0.0.1", true},       {"0.0.0.0", true},          {"255.255.255.255", true},
        {"192.168.10.200", true},  {"no", false},              {"", false},
        {"localhost", false},      {"example.com", false},     {"127.0.0", false},
        {"127.0.0.1.5", false},    {"127.0.0.256", false},     {"127.0.0.1 ", false},
        {" 127.0.0.1", false},     {"127..0.1", false},        {"127.0.0.", false},
        {"1270.0.0.1", false},     {"010.0.0.1", false},       {"+1.2.3.4", false},
        {"0x7f.0.0.1", false},     {"127.0.0.1:80", false},    {"2130706433", false},
    };
    // The address is printed in quotes so that a failing case with padding spaces, or an empty
    // address, stays visible in the output.
    for (const auto& c : cases) EXPECT_EQ(IsDottedIPv4(c.address), c.dotted) << '"' << c.address << '"';
}

TEST(ClickRequestTest, KeysAreCleanedOfSpacesAndControls) {
    // Each key is paired with what must remain once spaces and control characters, DEL included,
    // are dropped; hyphens, colons, URL punctuation and bytes above 0x7F are kept.
    const struct {
        std::string key;
        std::string stripped;
    } cases[] = {
        {"vexaplayer", "vexaplayer"},
        {"  net tv  ", "nettv"},
        {"line\r\nX-Injected: 1", "lineX-Injected:1"},
        {"tab\tkey\vform\f", "tabkeyform"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"del\x7f" "ete", "delete"},
        {"2008-10", "2008-10"},
        {"http://host/a b?x=1&y=2", "http://host/ab?x=1&y=2"},
        {"\xd6\xb1\xb2\xa5 \xb5\xe7\xca\xd3", "\xd6\xb1\xb2\xa5\xb5\xe7\xca\xd3"},  // "直播 电视" in code page 936
        {" ", ""},
    };
    for (const auto& c : cases) {
        std::string request;
        // The all-space key is accepted and gives an empty links_url, while the refusal test shows
        // a key that is empty from the start is refused, so emptiness is judged before stripping.
        ASSERT_TRUE(FormatClickRequest(c.key, kLoopback, request)) << c.key;
        EXPECT_EQ(request, ExpectedRequest(c.stripped, kLoopback)) << c.key;
    }
}

TEST(ClickRequestTest, RefusalsLeaveTheRequestUntouched) {
    // The fixed part is everything in the request except the key, so kMaxClickRequest minus its
    // size is the longest key that fits with 127.0.0.1.
    const std::string fixedPart = ExpectedRequest("", kLoopback);
    const std::string longest(kMaxClickRequest - fixedPart.size(), 'k');
    const struct {
        std::string key;
        std::string address;
    } cases[] = {
        {"", kLoopback},
        {"key", ""},
        {"key", "no"},
        {"key", "localhost"},
        {longest + "k", kLoopback},
        {std::string(5000, 'k'), kLoopback},
        {longest, "192.168.100.200"},  // a longer address leaves less room for the key
    };
    for (const auto& c : cases) {
        // Preloaded so the test can see that a refused call leaves the output string as it was,
        // neither cleared nor partly written.
        std::string request = "untouched";
        EXPECT_FALSE(FormatClickRequest(c.key, c.address, request)) << c.key.size() << " " << c.address;
        EXPECT_EQ(request, "untouched");
    }
}

TEST(ClickRequestTest, LongestRequestFitsExactly) {
    const std::string fixedPart = ExpectedRequest("", kLoopback);
    const std::string longest(kMaxClickRequest - fixedPart.size(), 'k');
    std::string request;
    ASSERT_TRUE(FormatClickRequest(longest, kLoopback, request));
    // The limit is inclusive: a request of exactly kMaxClickRequest bytes is accepted.
    EXPECT_EQ(request.size(), kMaxClickRequest);
    // Spaces and controls do not count against the limit: they are dropped first.
    ASSERT_TRUE(FormatClickRequest(std::string(3000, ' ') + longest + "\r\n", kLoopback, request));
    // The 3000 leading spaces and the trailing CR LF are stripped before the length check, so the
    // result equals the request for longest alone although the raw key is far over the limit.
    EXPECT_EQ(request, ExpectedRequest(longest, kLoopback));
}

// --- the request on the wire ------------------------------------------------------

TEST(ClickCountTest, ServerReceivesExactlyTheRequest) {
    // The header injection keys lose their CR and LF, so the would-be headers end up inside the
    // single links_url value.
    const struct {
        std::string key;
        std::string stripped;
    } cases[] = {
        {"vexaplayer", "vexaplayer"},
        {"a key with spaces", "akeywithspaces"},
        {"evil\r\nHost: other\r\n\r\nGET /", "evilHost:otherGET/"},
        {"\ttabbed\tkey\t", "tabbedkey"},
        {"\xb2\xa9\xbf\xcd\xcd\xa8", "\xb2\xa9\xbf\xcd\xcd\xa8"},  // "博客通" in code page 936
    };
    for (const auto& c : cases) {
        // A fresh recorder per case, so Received() holds only this case's connection.
        CTcpRecorder recorder;
        ASSERT_TRUE(recorder.IsRunning());
        EXPECT_TRUE(ClickCount(c.key, kLoopback, PortOf(recorder))) << c.key;
        ASSERT_TRUE(WaitForConnections(recorder, 1)) << c.key;
        const std::vector<std::string> received = recorder.Received();
        ASSERT_EQ(received.size(), 1u) << c.key;
        EXPECT_EQ(received[0], ExpectedRequest(c.stripped, kLoopback)) << c.key;
    }
}

TEST(ClickCountTest, AnAnswerIsReadAndDiscarded) {
    // Two answers, a short well-formed reply and 4000 bytes of filler with no HTTP framing; either
    // way ClickCount must succeed and send the same request.
    for (const std::string& answer : {std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), std::string(4000, 'x')}) {
        CTcpRecorder recorder(answer);
        ASSERT_TRUE(recorder.IsRunning());
        EXPECT_TRUE(ClickCount("update", kLoopback, PortOf(recorder)));
        ASSERT_TRUE(WaitForConnections(recorder, 1));
        EXPECT_EQ(recorder.Received()[0], ExpectedRequest("update", kLoopback));
    }
}

TEST(ClickCountTest, RefusedCallsSendNothing) {
    const std::string fixedPart = ExpectedRequest("", kLoopback);
    // Each case must make ClickCount return false; zeroPort passes port 0 instead of the
    // recorder's, and the over-long key is one byte longer than the longest that fits.
    const struct {
        const char* what;
        std::string key;
        std::string address;
        bool zeroPort;
    } cases[] = {
        {"address \"no\"", "game", "no", false},
        {"empty address", "game", "", false},
        {"host name", "game", "localhost", false},
        {"address with port", "game", "127.0.0.1:80", false},
        {"empty key", "", kLoopback, false},
        {"port 0", "game", kLoopback, true},
        {"over-long key", std::string(kMaxClickRequest - fixedPart.size() + 1, 'k'), kLoopback, false},
        {"huge key", std::string(100000, 'k'), kLoopback, false},
    };
    for (const auto& c : cases) {
        // Labels every failure in this iteration, including those inside ExpectOnlyMarkerArrives,
        // with the case name.
        SCOPED_TRACE(c.what);
        CTcpRecorder recorder;
        ASSERT_TRUE(recorder.IsRunning());
        EXPECT_FALSE(ClickCount(c.key, c.address, c.zeroPort ? 0 : PortOf(recorder)));
        ExpectOnlyMarkerArrives(recorder);
    }
}

TEST(ClickCountTest, ConcurrentCallsEachArrive) {
    CTcpRecorder recorder;
    ASSERT_TRUE(recorder.IsRunning());
    const std::vector<std::string> keys = {"vexaplayer", "nettv", "game", "uninstall"};
    std::vector<std::thread> callers;
    std::vector<char> results(keys.size(), 0);
    // Each thread writes only its own results slot; char is used because std::vector<bool> packs
    // elements into shared bits, and i is captured by value so it stays fixed as the loop moves
    // on.
    for (size_t i = 0; i < keys.size(); ++i)
        callers.emplace_back([&, i] { results[i] = ClickCount(keys[i], kLoopback, PortOf(recorder)) ? 1 : 0; });
    for (std::thread& caller : callers) caller.join();
    for (char result : results) EXPECT_EQ(result, 1);
    // The joins only prove the calls returned; the recorder may still be handling connections, so
    // the count is awaited separately.
    ASSERT_TRUE(WaitForConnections(recorder, keys.size()));
    std::vector<std::string> received = recorder.Received();
    std::vector<std::string> expected;
    for (const std::string& key : keys) expected.push_back(ExpectedRequest(key, kLoopback));
    // Arrival order across threads is not fixed, so both lists are sorted before comparing.
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
}

// --- bounded waits ----------------------------------------------------------------

TEST(ClickCountTest, NoListenerStillCountsAsTriedWithinTheConnectWait) {
    const unsigned short port = static_cast<unsigned short>(test::UnusedLoopbackPort());
    // A port with no listener; 0 means none could be found.
    ASSERT_NE(port, 0);
    const ULONGLONG start = ::GetTickCount64();
    // Returns true although nothing accepted the connection: a failed connect to an accepted
    // address still counts as tried.
    EXPECT_TRUE(ClickCount("vexaplayer", kLoopback, port));
    EXPECT_LT(::GetTickCount64() - start, 4000u);
}

TEST(ClickCountTest, SilentServerIsLeftAfterTheAnswerWait) {
    // neverAnswer makes the recorder take the request but send no reply, so ClickCount has to end
    // its answer wait on its own.
    CTcpRecorder silent({}, /*neverAnswer=*/true);
    ASSERT_TRUE(silent.IsRunning());
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_TRUE(ClickCount("nettv", kLoopback, PortOf(silent)));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    // The upper bound leaves scheduling room on top of the answer wait.
    EXPECT_LT(elapsed, 8000u);
    // The answer wait ran its course: about 3 s, never cut to nothing.
    EXPECT_GE(elapsed, 2500u);
    // The request went out whole, and the connection was closed afterwards.
    ASSERT_TRUE(WaitForConnections(silent, 1));
    EXPECT_EQ(silent.Received()[0], ExpectedRequest("nettv", kLoopback));
}

// --- resources ----------------------------------------------------------------------

// Handles open in this process: the system's count, or Wine's handle table
// when that count is not available. -1 when neither can be read.
int CountProcessHandles() {
    DWORD count = 0;
    // A zero count is treated as unavailable and falls through to the system handle table.
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0) return static_cast<int>(count);

    // One record of the table returned for kSystemHandleInformation; only ownerPid is read, the
    // other fields set the stride for indexing entries.
    struct HandleEntry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleTable {
        ULONG count;
        // The one-element array stands for the count records that follow it in the buffer.
        HandleEntry entries[1];
    };
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Looked up through GetProcAddress, so a missing export yields -1 rather than a load failure.
    const auto query = ntdll ? reinterpret_cast<QueryFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")))
                             : nullptr;
    if (!query) return -1;
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
    std::vector<unsigned char> buffer(64 * 1024);
    // The table covers every process and can grow between calls, so on the length-mismatch status
    // the buffer grows and the query is retried, at most 8 times; from 64 KiB with needed 200000
    // it becomes max(131072, 204096) = 204096 bytes.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status != 0) return -1;
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        int own = 0;
        for (ULONG i = 0; i < table->count; ++i)
            if (table->entries[i].ownerPid == ::GetCurrentProcessId()) ++own;
        // Finding none of this process's handles is reported as -1, like an unreadable table, so
        // the caller skips the check.
        return own > 0 ? own : -1;
    }
    return -1;
}

TEST(ClickCountTest, ManyCallsLeaveNoHandlesBehind) {
    CTcpRecorder recorder;
    ASSERT_TRUE(recorder.IsRunning());
    const unsigned short port = PortOf(recorder);
    const unsigned short closedPort = static_cast<unsigned short>(test::UnusedLoopbackPort());
    ASSERT_NE(closedPort, 0);

    // One call first, so that what the socket library sets up once is not counted.
    ASSERT_TRUE(ClickCount("warm-up", kLoopback, port));
    ASSERT_TRUE(WaitForConnections(recorder, 1));
    // Taken after the warm-up connection is recorded, so its socket is already closed.
    const int before = CountProcessHandles();
    if (before < 0) GTEST_SKIP() << "This system reports no handle count for the process (GetProcessHandleCount "
                                    "and the system handle table both unavailable); the leak check cannot run.";

    constexpr int kCalls = 50;
    for (int i = 0; i < kCalls; ++i) {
        // Five kinds of call in turn: a refused address, a refused long key, a connect to the
        // closed port, and two sends to the recorder.
        switch (i % 5) {
        case 0: EXPECT_FALSE(ClickCount("game", "no", port)); break;
        case 1: EXPECT_FALSE(ClickCount(std::string(2000, 'k'), kLoopback, port)); break;
        case 2: EXPECT_TRUE(ClickCount("game", kLoopback, closedPort)); break;
        default: EXPECT_TRUE(ClickCount("game " + std::to_string(i), kLoopback, port)); break;
        }
    }
    // The recorder closes each of its sockets once it has recorded it.
    ASSERT_TRUE(WaitForConnections(recorder, 1 + kCalls * 2 / 5));
    const int after = CountProcessHandles();
    // Up to 4 extra handles are tolerated; one leaked handle per connecting call would add about
    // 30 here, 10 to the closed port and 20 sends.
    EXPECT_LE(after - before, 4) << "before " << before << ", after " << after;
}

// --- the stand-in program -----------------------------------------------------------

std::vector<std::wstring> ReadStandinLog(const std::wstring& path, bool* hasBom) {
    std::vector<unsigned char> bytes;
    // The log is read as UTF-16 little-endian, so fewer than two bytes or an odd count yields no
    // lines, and hasBom is left as the caller set it.
    if (!ReadFileBytes(path, bytes, 1 << 20) || bytes.size() < 2 || bytes.size() % 2 != 0) return {};
    std::wstring text(bytes.size() / 2, L'\0');
    // Low byte first, so the bytes FF FE give 0xFEFF.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    *hasBom = text[0] == 0xFEFF;
    if (*hasBom) text.erase(0, 1);
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Splits only on CR LF: a lone LF stays inside a line, text after the last CR LF becomes a
    // final line, and a trailing CR LF adds no empty line.
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Compares two paths ignoring case and trailing backslashes; the arguments are copies because they
// are trimmed here.
bool SameFolderText(std::wstring a, std::wstring b) {
    while (!a.empty() && a.back() == L'\\') a.pop_back();
    while (!b.empty() && b.back() == L'\\') b.pop_back();
    return ::lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

TEST(StandinTest, LogsPathCommandLineAndFolderOfEachRun) {
    const std::wstring folder = test::FreshTestFolder(L"standin");
    const std::wstring exe = folder + L"FlashPlayer.exe";
    ASSERT_TRUE(::CopyFileW(test::BuildPath(L"tools\\vexa_standin.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring work = folder + L"tv\\";
    ASSERT_TRUE(::CreateDirectoryW(work.c_str(), nullptr));

    // Three runs in two working folders: a URL, the literal NULL, and a quoted argument plus
    // non-ASCII text.
    const struct {
        std::wstring arguments;
        std::wstring workFolder;
    } runs[] = {
        {L"http://127.0.0.1/game/play.swf?id=7", folder},
        {L"NULL", work},
        {L"-u \"two words\" 电视", work},
    };
    for (const auto& run : runs) {
        test::TestProcess process;
        ASSERT_TRUE(process.Start(exe, run.arguments, run.workFolder));
        // Starts at 1 so that an exit code left unfilled cannot pass the check for 0.
        DWORD exitCode = 1;
        ASSERT_TRUE(process.WaitExit(10000, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }

    bool hasBom = false;
    const std::vector<std::wstring> lines = ReadStandinLog(folder + L"standin.log", &hasBom);
    EXPECT_TRUE(hasBom);
    // Each run appends three lines: the program path, the full command line and the working
    // folder.
    ASSERT_EQ(lines.size(), 3 * (sizeof(runs) / sizeof(runs[0])));
    for (size_t i = 0; i < sizeof(runs) / sizeof(runs[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameFolderText(lines[3 * i], exe)) << lines[3 * i].c_str();
        // The command line must be the quoted program path, one space, then the arguments exactly
        // as passed.
        EXPECT_EQ(lines[3 * i + 1], L"\"" + exe + L"\" " + runs[i].arguments);
        EXPECT_TRUE(SameFolderText(lines[3 * i + 2], runs[i].workFolder)) << lines[3 * i + 2].c_str();
        // Only the first run starts the file, so only it writes a byte-order mark.
        EXPECT_EQ(lines[3 * i + 2].find(L'\xFEFF'), std::wstring::npos);
        EXPECT_EQ(lines[3 * i].find(L'\xFEFF'), std::wstring::npos);
    }
}

}  // namespace
}  // namespace vexa
