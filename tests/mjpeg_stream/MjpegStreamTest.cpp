// The Motion JPEG stream's format: the boundary a Content-Type names, and
// the splitting of a response body into frames. Every stream of the table
// is fed in one read, byte by byte, split in two at every point (so every
// delimiter and header is cut everywhere) and in random reads; all must
// give the same frames and the same end.
#include "fuzz/FuzzCheck.h"
#include "fuzz/MultipartRecorder.h"
#include "tools/components/MjpegStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vexa::component {
namespace {

std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

// Two small JPEG-like frames: SOI, some bytes, EOI. The second is full of
// lines that look like delimiters of the boundary "frame" but are not.
const std::string kSoi = Bytes("\xFF\xD8", 2);
const std::string kEoi = Bytes("\xFF\xD9", 2);
const std::string J1 = kSoi + "first frame" + kEoi;
const std::string J2 = kSoi + "\r\n--fram\r\n--frame2\n--frame-x\r\n--frame \t x\r\n-frame\r\n--frame\r" + kEoi;

const char* const kType = "multipart/x-mixed-replace; boundary=frame";

std::string LengthOf(const std::string& body) { return std::to_string(body.size()); }

// A part after the delimiter "--frame": line ends `eol`, the given header
// lines (each ending in `eol`), the blank line, the body and `eol`.
std::string Part(const std::string& headers, const std::string& body, const std::string& eol = "\r\n") {
    return "--frame" + eol + headers + eol + body + eol;
}

std::string Jpeg(const std::string& eol = "\r\n") { return "Content-Type: image/jpeg" + eol; }

std::string Sized(const std::string& body, const std::string& eol = "\r\n") {
    return "Content-Type: image/jpeg" + eol + "Content-Length: " + LengthOf(body) + eol;
}

const std::string kClose = "--frame--\r\n";

using Seen = fuzz::SeenPart;

struct Outcome {
    std::vector<Seen> parts;
    MultipartState state = MultipartState::Running;
    MultipartError error = MultipartError::None;
    size_t mostHeld = 0;  // the largest BufferCapacity() after a read

    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const Seen& part : parts) bodies.push_back(part.body);
        return bodies;
    }
};

// Feeds `stream` in reads of the given sizes, taken in turn (none: one
// read), then ends it.
Outcome Split(const std::string& boundary, const std::string& stream, size_t cap, const std::vector<size_t>& reads,
            size_t stopAfter = static_cast<size_t>(-1)) {
    Outcome outcome;
    fuzz::CPartRecorder recorder(outcome.parts, stopAfter);
    CMultipartSplitter splitter(boundary, recorder, cap);
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
        const size_t left = stream.size() - at;
        const size_t read = reads.empty() ? left : std::min(reads[i % reads.size()], left);
        const bool running = splitter.Feed(stream.data() + at, read);
        at += read;
        outcome.mostHeld = std::max(outcome.mostHeld, splitter.BufferCapacity());
        EXPECT_EQ(running, splitter.State() == MultipartState::Running);
        if (!running) break;
    }
    splitter.Finish();
    outcome.state = splitter.State();
    outcome.error = splitter.Error();
    return outcome;
}


std::vector<size_t> RandomReads(size_t size, unsigned seed, size_t largest) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(1, largest);
    std::vector<size_t> reads;
    for (size_t total = 0; total < size;) {
        reads.push_back(pick(random));
        total += reads.back();
    }
    return reads;
}

void ExpectSame(const Outcome& expected, const Outcome& got, const std::string& how) {
    EXPECT_TRUE(got.parts == expected.parts) << how << ": " << got.parts.size() << " parts, "
                                             << expected.parts.size() << " in one read";
    EXPECT_EQ(got.state, expected.state) << how;
    EXPECT_EQ(got.error, expected.error) << how << ": " << MultipartErrorText(got.error);
}

// The stream in one read, then in every other way of splitting it, which
// must all agree; the memory held stays within the cap and its overhead.
Outcome RunEveryWay(const std::string& boundary, const std::string& stream, size_t cap) {
    const Outcome whole = Split(boundary, stream, cap, {});
    std::vector<std::pair<std::string, std::vector<size_t>>> ways;
    ways.emplace_back("byte by byte", std::vector<size_t>{1});
    for (unsigned seed = 1; seed <= 8; ++seed)
        ways.emplace_back("random reads " + std::to_string(seed), RandomReads(stream.size(), seed, seed * 40));
    if (stream.size() <= 3000)
        for (size_t cut = 1; cut < stream.size(); ++cut)
            ways.emplace_back("cut at " + std::to_string(cut), std::vector<size_t>{cut, stream.size()});
    for (const auto& way : ways) {
        const Outcome got = Split(boundary, stream, cap, way.second);
        ExpectSame(whole, got, way.first);
        EXPECT_LE(got.mostHeld, cap + kMultipartOverhead) << way.first;
        if (::testing::Test::HasFailure()) break;  // one way's report is enough
    }
    EXPECT_LE(whole.mostHeld, cap + kMultipartOverhead);
    return whole;
}

TEST(BoundaryFromContentType, ReadsTheBoundaryParameter) {
    const std::string seventy(70, 'b');
    const struct {
        std::string contentType;
        bool ok;
        std::string boundary;
    } cases[] = {
        {"multipart/x-mixed-replace; boundary=frame", true, "frame"},
        {"multipart/x-mixed-replace;boundary=frame", true, "frame"},
        {"Multipart/X-Mixed-Replace; BOUNDARY=frame", true, "frame"},
        {"multipart/x-mixed-replace; boundary=\"frame\"", true, "frame"},
        {"multipart/x-mixed-replace; boundary=\"a b;c=d\"", true, "a b;c=d"},
        {"multipart/x-mixed-replace; boundary=\"a\\\"b\\\\\"", true, "a\"b\\"},
        {"multipart/x-mixed-replace; boundary = frame ; charset=x", true, "frame"},
        {"  multipart/x-mixed-replace\t; q=\"x;boundary=no\";\tBoundary=frame", true, "frame"},
        {"multipart/x-mixed-replace; boundary=\"frame\" ; x=1", true, "frame"},
        {"multipart/x-mixed-replace; boundary=frame;", true, "frame"},
        {"multipart/x-mixed-replace;; boundary=frame", true, "frame"},
        {"multipart/x-mixed-replace; boundary=--myboundary", true, "--myboundary"},
        {"multipart/x-mixed-replace; boundary=my boundary", true, "my boundary"},
        {"multipart/x-mixed-replace; boundary=" + seventy, true, seventy},
        {"multipart/x-mixed-replace; boundary=" + seventy + "b", false, ""},
        {"multipart/x-mixed-replace; boundaryx=frame", false, ""},
        {"multipart/x-mixed-replace; x-boundary=frame", false, ""},
        {"multipart/x-mixed-replace", false, ""},
        {"multipart/x-mixed-replace;", false, ""},
        {"multipart/mixed; boundary=frame", false, ""},
        {"multipart/x-mixed-replacement; boundary=frame", false, ""},
        {"image/jpeg; boundary=frame", false, ""},
        {"", false, ""},
        {"multipart/x-mixed-replace; boundary=", false, ""},
        {"multipart/x-mixed-replace; boundary=\"\"", false, ""},
        {"multipart/x-mixed-replace; boundary=\"frame", false, ""},
        {"multipart/x-mixed-replace; boundary=\"frame\\", false, ""},
        {"multipart/x-mixed-replace; boundary=\"frame\"x", false, ""},
        {"multipart/x-mixed-replace; boundary=fr\"ame", false, ""},
        {"multipart/x-mixed-replace; boundary=a; boundary=a", false, ""},
        {"multipart/x-mixed-replace; boundary", false, ""},
        {"multipart/x-mixed-replace; =frame", false, ""},
        {"multipart/x-mixed-replace; x; boundary=frame", false, ""},
        {"multipart/x-mixed-replace; boundary=\"frame \"", false, ""},
        {"multipart/x-mixed-replace; boundary=fr\x01me", false, ""},
        {"multipart/x-mixed-replace; boundary=\"fr\rame\"", false, ""},
        {"multipart/x-mixed-replace; boundary=fr\xe5me", false, ""},
    };
    for (const auto& c : cases) {
        std::string boundary = "stale";
        EXPECT_EQ(BoundaryFromContentType(c.contentType, boundary), c.ok) << c.contentType;
        EXPECT_EQ(boundary, c.ok ? c.boundary : "stale") << c.contentType;
    }
}

TEST(IsJpegContentType, TakesJpegOnly) {
    const struct {
        const char* contentType;
        bool jpeg;
    } cases[] = {
        {"image/jpeg", true},       {"IMAGE/JPEG", true},  {" image/jpeg ; q=1", true}, {"image/jpg", true},
        {"image/pjpeg", false},     {"image/png", false},  {"image/jpeg2000", false},  {"image/ jpeg", false},
        {"text/plain", false},      {"", false},           {";image/jpeg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJpegContentType(c.contentType), c.jpeg) << c.contentType;
}

struct SplitCase {
    std::string name;
    std::string contentType;  // the boundary comes from here
    std::string stream;
    size_t cap;
    std::vector<std::string> bodies;
    MultipartState state;
    MultipartError error;
};

std::vector<SplitCase> SplitCases() {
    using E = MultipartError;
    const auto ended = MultipartState::Ended;
    const auto failed = MultipartState::Failed;
    const size_t cap = kMaxMjpegFrame;
    const std::string lf = "\n";
    const std::string big(100, 'x');
    const std::string cap16 = kSoi + std::string(12, 'y') + kEoi;  // 16 bytes
    const std::string cap17 = kSoi + std::string(13, 'y') + kEoi;
    std::vector<SplitCase> cases = {
        // Boundary spellings, end to end.
        {"token boundary, parts by length", kType,
         Part(Sized(J1), J1) + Part(Sized(J2), J2) + kClose, cap, {J1, J2}, ended, E::None},
        {"quoted boundary, parts to the delimiter", "multipart/x-mixed-replace; boundary=\"frame\"",
         Part(Jpeg(), J1) + Part(Jpeg(), J2) + kClose, cap, {J1, J2}, ended, E::None},
        {"quoted boundary with a blank", "Multipart/X-Mixed-Replace;BOUNDARY=\"my frame\"",
         "--my frame\r\n\r\n" + J1 + "\r\n--my frame--", cap, {J1}, ended, E::None},
        {"boundary sent with its dashes, wire without more", "multipart/x-mixed-replace; boundary=--myboundary",
         "--myboundary\r\n\r\n" + J1 + "\r\n--myboundary\r\n\r\n" + J2 + "\r\n--myboundary--", cap, {J1, J2},
         ended, E::None},
        {"boundary sent with its dashes, wire with two more", "multipart/x-mixed-replace; boundary=--myboundary",
         "----myboundary\r\n\r\n" + J1 + "\r\n----myboundary--", cap, {J1}, ended, E::None},
        {"the first delimiter settles the spelling", "multipart/x-mixed-replace; boundary=--myboundary",
         "--myboundary\r\n\r\n" + J1 + "\r\n----myboundary\r\n\r\n" + J2 + "\r\n--myboundary--", cap,
         {J1 + "\r\n----myboundary\r\n\r\n" + J2}, ended, E::None},
        // Line ends.
        {"bare LF, parts by length", kType,
         Part(Sized(J1, lf), J1, lf) + Part(Sized(J2, lf), J2, lf) + "--frame--", cap, {J1, J2}, ended, E::None},
        {"bare LF, parts to the delimiter", kType,
         Part(Jpeg(lf), J1, lf) + Part("", J2, lf) + "--frame--", cap, {J1, J2}, ended, E::None},
        {"mixed line ends", kType,
         "--frame\n" + Sized(J1) + "X-Other: 1\n\r\n" + J1 + "\n--frame\r\nContent-Type: image/jpeg\n\n" + J2 +
             "\r\n--frame  \t\r\n\r\n" + J1 + "\n--frame--",
         cap, {J1, J2, J1}, ended, E::None},
        {"headers of any case, no headers at all", kType,
         "--frame\r\ncontent-TYPE:image/jpeg\r\nCONTENT-LENGTH :  " + LengthOf(J1) + " \r\n\r\n" + J1 +
             "\r\n--frame\r\n\r\n" + J2 + "\r\n" + kClose,
         cap, {J1, J2}, ended, E::None},
        {"a body keeps a CR unless it is the delimiter's", kType,
         Part("", J1 + "\r") + Part("", J1 + "\r\r", lf) + kClose, cap, {J1 + "\r", J1 + "\r"}, ended, E::None},
        {"delimiter padding beyond the limit is no delimiter", kType,
         Part("", J1) + "--frame" + std::string(65, ' ') + "\r\n" + Part("", J2) + kClose, cap,
         {J1 + "\r\n--frame" + std::string(65, ' '), J2}, ended, E::None},
        // After a part taken by length.
        {"length part, delimiter right after", kType,
         "--frame\r\n" + Sized(J1) + "\r\n" + J1 + "--frame--", cap, {J1}, ended, E::None},
        {"length part, blank lines before the delimiter", kType,
         "--frame\r\n" + Sized(J1) + "\r\n" + J1 + "\r\n\r\n\n\r\n--frame--", cap, {J1}, ended, E::None},
        {"length part, too many line ends before the delimiter", kType,
         "--frame\r\n" + Sized(J1) + "\r\n" + J1 + "\r\n\r\n\r\n\r\n\r\n--frame--", cap, {J1}, failed,
         E::BadDelimiter},
        {"length part followed by garbage", kType,
         Part(Sized(J1), J1 + "xx") + kClose, cap, {J1}, failed, E::BadDelimiter},
        {"length one short of the body", kType,
         "--frame\r\nContent-Length: " + std::to_string(J1.size() - 1) + "\r\n\r\n" + J1 + "\r\n" + kClose, cap,
         {J1.substr(0, J1.size() - 1)}, failed, E::BadDelimiter},
        {"length part followed by a longer boundary", kType,
         Part(Sized(J1), J1) + "--frames\r\n", cap, {J1}, failed, E::BadDelimiter},
        // The preamble.
        {"garbage before the first delimiter", kType,
         "HTTP junk\r\nnot --frame\r\n--frame2\r\n--frame-\r\n" + Part(Jpeg(), J1) + kClose, cap, {J1}, ended,
         E::None},
        {"a delimiter must begin a line", kType,
         "xyz--frame\r\nContent-Type: text/plain\r\n\r\nhello\r\n" + Part("", J1) + kClose, cap, {J1}, ended,
         E::None},
        {"delimiter at the preamble bound", kType,
         std::string(kMaxMjpegPreamble - 1, 'g') + "\n" + Part("", J1) + kClose, cap, {J1}, ended, E::None},
        {"delimiter past the preamble bound", kType,
         std::string(kMaxMjpegPreamble, 'g') + "\n" + Part("", J1) + kClose, cap, {}, failed, E::NoDelimiter},
        {"no delimiter at all", kType, std::string(3 * kMaxMjpegPreamble, '-'), cap, {}, failed, E::NoDelimiter},
        {"only a closing delimiter", kType, "\r\n--frame--", cap, {}, ended, E::None},
        // Closing and ending.
        {"bytes after the closing delimiter are ignored", kType,
         Part("", J1) + "--frame--garbage\r\n--frame\r\n\r\nmore", cap, {J1}, ended, E::None},
        {"stream cut inside a part without length", kType,
         Part("", J1) + "--frame\r\n\r\n" + J2, cap, {J1}, failed, E::Truncated},
        {"stream cut inside a part with length", kType,
         Part(Sized(J1), J1) + "--frame\r\n" + Sized(J2) + "\r\n" + J2.substr(0, 5), cap, {J1}, failed,
         E::Truncated},
        {"stream cut inside the headers", kType, Part("", J1) + "--frame\r\nContent-Ty", cap, {J1}, failed,
         E::Truncated},
        {"empty stream", kType, "", cap, {}, failed, E::Truncated},
        // The frame cap.
        {"part at the cap by length", kType, Part(Sized(cap16), cap16) + kClose, 16, {cap16}, ended, E::None},
        {"part over the cap by length", kType, Part(Sized(cap17), cap17) + kClose, 16, {}, failed,
         E::PartTooLarge},
        {"part at the cap without length", kType, Part("", cap16) + kClose, 16, {cap16}, ended, E::None},
        {"part at the cap without length, and its delimiter's CR LF", kType, Part("", cap16 + "\r", lf) + kClose,
         16, {cap16}, ended, E::None},
        {"part over the cap by a CR", kType, Part("", cap16 + "\r\r", lf) + kClose, 16, {}, failed,
         E::PartTooLarge},
        {"part over the cap without length", kType, Part("", cap17) + kClose, 16, {}, failed, E::PartTooLarge},
        {"part over the cap without length, never ending", kType, Part("", kSoi + big + big + big), 16, {},
         failed, E::PartTooLarge},
        {"a good part, then one over the cap", kType, Part("", cap16) + Part("", cap17) + kClose, 16, {cap16},
         failed, E::PartTooLarge},
        // Not a JPEG.
        {"part of another type", kType, Part("Content-Type: image/png\r\n", J1) + kClose, cap, {}, failed,
         E::NotJpeg},
        {"part with an empty type", kType, Part("Content-Type:\r\n", J1) + kClose, cap, {}, failed, E::NotJpeg},
        {"part without SOI", kType, Part("", "GIF89a") + kClose, cap, {}, failed, E::NotJpeg},
        {"part of JPEG type without SOI", kType, Part(Jpeg(), "GIF89a") + kClose, cap, {}, failed, E::NotJpeg},
        {"part of one byte", kType, Part("", Bytes("\xFF", 1)) + kClose, cap, {}, failed, E::NotJpeg},
        {"empty part", kType, Part("", "") + kClose, cap, {}, failed, E::NotJpeg},
        {"empty part by length", kType, Part("Content-Length: 0\r\n", "") + kClose, cap, {}, failed, E::NotJpeg},
        {"one byte by length", kType, Part("Content-Length: 1\r\n", Bytes("\xFF", 1)) + kClose, cap, {}, failed,
         E::NotJpeg},
        {"a good part, then a bad one", kType, Part(Jpeg(), J1) + Part("", "text") + kClose, cap, {J1}, failed,
         E::NotJpeg},
        // Headers.
        {"header block at its bound", kType,
         "--frame\r\nX-Pad: " + std::string(kMaxPartHeaderBlock - 11, 'p') + "\r\n\r\n" + J1 + "\r\n" + kClose, cap,
         {J1}, ended, E::None},
        {"header block over its bound", kType,
         "--frame\r\nX-Pad: " + std::string(kMaxPartHeaderBlock - 10, 'p') + "\r\n\r\n" + J1 + "\r\n" + kClose,
         cap, {}, failed, E::HeaderTooLong},
        {"a header line that never ends", kType, "--frame\r\nX-Pad: " + std::string(3 * kMaxPartHeaderBlock, 'p'),
         cap, {}, failed, E::HeaderTooLong},
        {"a line without a colon", kType, Part("Content-Type image/jpeg\r\n", J1) + kClose, cap, {}, failed,
         E::BadHeader},
        {"a folded line", kType, Part(Jpeg() + " continued\r\n", J1) + kClose, cap, {}, failed, E::BadHeader},
        {"a header without a name", kType, Part(": value\r\n", J1) + kClose, cap, {}, failed, E::BadHeader},
    };

    // As many header lines as allowed, and one more.
    std::string headers;
    for (size_t i = 0; i < kMaxPartHeaders; ++i) headers += "X-" + std::to_string(i) + ": v\r\n";
    cases.push_back({"headers at their count", kType, Part(headers, J1) + kClose, cap, {J1}, ended, E::None});
    cases.push_back({"one header too many", kType, Part(headers + "X: v\r\n", J1) + kClose, cap, {}, failed,
                     E::TooManyHeaders});

    // Content-Length values.
    const struct {
        const char* value;
        MultipartError error;
    } lengths[] = {
        {"12a", E::BadContentLength}, {"-5", E::BadContentLength}, {"+15", E::BadContentLength},
        {"", E::BadContentLength},    {"0x0f", E::BadContentLength}, {"1 5", E::BadContentLength},
        {"15.0", E::BadContentLength}, {"\xef\xbc\x91", E::BadContentLength},
        {"99999999999999999999999999", E::PartTooLarge}, {"4194305", E::PartTooLarge},
    };
    for (const auto& length : lengths)
        cases.push_back({std::string("Content-Length \"") + length.value + "\"", kType,
                         Part(std::string("Content-Length: ") + length.value + "\r\n", J1) + kClose, cap, {}, failed,
                         length.error});
    cases.push_back({"Content-Length with leading zeros", kType,
                     Part("Content-Length: 000" + LengthOf(J1) + "\r\n", J1) + kClose, cap, {J1}, ended, E::None});
    cases.push_back({"Content-Length twice, the same", kType,
                     Part(Sized(J1) + "Content-Length: " + LengthOf(J1) + "\r\n", J1) + kClose, cap, {J1}, ended,
                     E::None});
    cases.push_back({"Content-Length twice, different", kType,
                     Part(Sized(J1) + "Content-Length: 1" + LengthOf(J1) + "\r\n", J1) + kClose, cap, {}, failed,
                     E::BadContentLength});
    return cases;
}

TEST(MultipartSplitter, SplitsTheSameWhateverTheReads) {
    for (const SplitCase& c : SplitCases()) {
        SCOPED_TRACE(c.name);
        std::string boundary;
        ASSERT_TRUE(BoundaryFromContentType(c.contentType, boundary));
        const Outcome outcome = RunEveryWay(boundary, c.stream, c.cap);
        EXPECT_EQ(outcome.Bodies(), c.bodies);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.error, c.error) << MultipartErrorText(outcome.error);
        if (HasFailure()) break;
    }
}

TEST(MultipartSplitter, HandsOverTheHeadersOfEachPart) {
    const std::string stream = "--frame\r\nContent-Type:  image/JPEG; q=1 \r\nContent-Length: " + LengthOf(J1) +
                               "\r\nX-Timestamp: 1\r\n\r\n" + J1 + "\r\n--frame\r\n\r\n" + J2 + "\r\n" + kClose;
    const Outcome outcome = Split("frame", stream, kMaxMjpegFrame, {});
    ASSERT_EQ(outcome.parts.size(), 2u);
    EXPECT_EQ(outcome.parts[0].contentType, "image/JPEG; q=1");
    EXPECT_TRUE(outcome.parts[0].hasContentLength);
    EXPECT_EQ(outcome.parts[0].contentLength, J1.size());
    EXPECT_EQ(outcome.parts[1].contentType, "");
    EXPECT_FALSE(outcome.parts[1].hasContentLength);
    EXPECT_EQ(outcome.parts[1].contentLength, 0u);
}

TEST(MultipartSplitter, HandsOverAPartByLengthBeforeTheNextDelimiter) {
    // A live server sends the delimiter only with the next frame.
    Outcome outcome;
    fuzz::CPartRecorder recorder(outcome.parts, static_cast<size_t>(-1));
    CMultipartSplitter splitter("frame", recorder);
    const std::string start = "--frame\r\n" + Sized(J1) + "\r\n" + J1;
    ASSERT_TRUE(splitter.Feed(start.data(), start.size()));
    ASSERT_EQ(outcome.Bodies(), std::vector<std::string>{J1});
    // Without a length the frame waits for the delimiter line.
    const std::string next = "\r\n--frame\r\n\r\n" + J2 + "\r\n";
    ASSERT_TRUE(splitter.Feed(next.data(), next.size()));
    EXPECT_EQ(outcome.parts.size(), 1u);
    ASSERT_TRUE(splitter.Feed("--frame\r", 8));
    EXPECT_EQ(outcome.parts.size(), 1u);
    ASSERT_TRUE(splitter.Feed("\n", 1));
    EXPECT_EQ(outcome.Bodies(), (std::vector<std::string>{J1, J2}));
}

TEST(MultipartSplitter, AFullSizeFrameStaysWithinTheCap) {
    std::string frame = kSoi;
    for (size_t i = 0; frame.size() < kMaxMjpegFrame - 2; ++i) frame += static_cast<char>((i * 131) % 251);
    frame.resize(kMaxMjpegFrame - 2);
    frame += kEoi;
    const struct {
        const char* name;
        std::string stream;
        std::vector<std::string> bodies;
        MultipartError error;
    } cases[] = {
        {"by length", Part(Sized(frame), frame) + kClose, {frame}, MultipartError::None},
        {"to the delimiter", Part("", frame) + kClose, {frame}, MultipartError::None},
        {"one byte more by length", Part(Sized(frame + "x"), frame + "x") + kClose, {}, MultipartError::PartTooLarge},
        {"one byte more to the delimiter", Part("", frame + "x") + kClose, {}, MultipartError::PartTooLarge},
        // Never a delimiter: the splitter fails after the cap and a little
        // more, holding no more than that.
        {"a body that never ends", Part("", frame + frame + frame), {}, MultipartError::PartTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const size_t read : {size_t(1), size_t(4093), size_t(65536), c.stream.size()}) {
            const Outcome outcome = Split("frame", c.stream, kMaxMjpegFrame, {read});
            EXPECT_EQ(outcome.Bodies() == c.bodies, true) << "reads of " << read;
            EXPECT_EQ(outcome.error, c.error) << "reads of " << read;
            EXPECT_LE(outcome.mostHeld, kMaxMjpegFrame + kMultipartOverhead) << "reads of " << read;
        }
    }
}

TEST(MultipartSplitter, ASinkThatStopsGetsNoMoreParts) {
    const std::string stream = Part("", J1) + Part(Sized(J2), J2) + Part("", J1) + kClose;
    for (size_t stopAfter = 1; stopAfter <= 3; ++stopAfter) {
        const Outcome outcome = Split("frame", stream, kMaxMjpegFrame, {1}, stopAfter);
        EXPECT_EQ(outcome.parts.size(), stopAfter);
        EXPECT_EQ(outcome.state, MultipartState::Failed);
        EXPECT_EQ(outcome.error, MultipartError::Stopped);
    }
}

TEST(MultipartSplitter, RefusesAnUnusableBoundary) {
    const std::string boundaries[] = {"", std::string(71, 'b'), "a\r\nb", "a\nb"};
    for (const std::string& boundary : boundaries) {
        const std::string stream = "--" + boundary + "\r\n\r\n" + J1 + "\r\n--" + boundary + "--";
        const Outcome outcome = Split(boundary, stream, kMaxMjpegFrame, {});
        EXPECT_TRUE(outcome.parts.empty()) << boundary;
        EXPECT_EQ(outcome.error, MultipartError::BadBoundary) << boundary;
    }
}

TEST(MultipartSplitter, ErrorsHaveTexts) {
    for (int e = static_cast<int>(MultipartError::None); e <= static_cast<int>(MultipartError::OutOfMemory); ++e)
        EXPECT_STRNE(MultipartErrorText(static_cast<MultipartError>(e)), "unknown error") << e;
}

TEST(MjpegStreamFuzzCheck, PassesOnItsRegressionInputs) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckMjpegStream, "mjpeg_stream"), "");
}

}  // namespace
}  // namespace vexa::component
