// The channel list's rules: package versions and their order, picture file
// names and their safety, the list's scroll steps and the panel's slide.
#include "player/ChannelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vexa {
namespace {

// The version is the raw text between the first "<!--" and the next "-->" after it, with no
// trimming. "<!-->-->" gives ">" because the search for the close starts after the four opening
// bytes. A "-->" before any opener is ignored. An opener that is never closed gives "". The "\0"
// case is built with explicit lengths, so the function has to keep a zero byte inside the comment.
TEST(ChannelFileVersion, IsTheTextOfTheFirstComment) {
    const struct {
        std::string text;
        std::string version;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<!--2008.08.08-->\n<channels/>", "2008.08.08"},
        {"<!-- 10 -->", " 10 "},
        {"<!--a--><!--b-->", "a"},
        {"<channels><!--late--></channels>", "late"},
        {"<!---->", ""},
        {"<!-->-->", ">"},
        {"--> <!--x-->", "x"},
        {"<!--\r\n3\r\n-->", "\r\n3\r\n"},
        {"<!--never closed", ""},
        {"<!-- open <!--1-->", " open <!--1"},
        {"<channels/>", ""},
        {"", ""},
        {std::string("<!--a\0b-->", 10), std::string("a\0b", 3)},
    };
    // Streaming the text into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(ChannelFileVersion(c.text), c.version) << c.text;
}

// Lines are split at each '\r' and each '\n', so "old\rnew" gives "new". A line counts as
// non-empty if it has any byte at all, including spaces or a tab. A body made only of line breaks,
// or an empty body, returns false.
TEST(LastNonEmptyLine, IsTheServersVersion) {
    const struct {
        const char* body;
        bool found;
        const char* version;
    } cases[] = {
        {"10", true, "10"},
        {"10\r\n", true, "10"},
        {"9\r\n10\r\n", true, "10"},
        {"9\n10\n\n\n", true, "10"},
        {"9\r\n10\r\n\r\n\r\n", true, "10"},
        {"1\n\n2", true, "2"},
        {"old\rnew", true, "new"},
        {" 10 \n", true, " 10 "},
        {"10\n\t\n", true, "\t"},
        {"", false, ""},
        {"\n", false, ""},
        {"\r\n\r\n\n\r", false, ""},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows that the out parameter is overwritten, and set to "" when no
        // line is found.
        std::string version = "stale";
        EXPECT_EQ(LastNonEmptyLine(c.body, version), c.found) << c.body;
        EXPECT_EQ(version, c.version) << c.body;
    }
}

// The local copy is current when local >= remote, comparing bytes as unsigned values. So "9" beats
// "10" at the first byte, "1.0.1" beats its prefix "1.0", an empty local loses to any remote, two
// empty versions are equal, and lowercase "a" beats uppercase "A".
TEST(ChannelVersionOrder, TheLocalCopyIsCurrentWhenNotLessBytewise) {
    const struct {
        const char* local;
        const char* remote;
        bool current;
    } cases[] = {
        {"10", "10", true},
        {"9", "10", true},  // byte order: '9' > '1'
        {"10", "9", false},
        {"10", "11", false},
        {"2008.08.09", "2008.08.08", true},
        {"1.0", "1.0.1", false},
        {"1.0.1", "1.0", true},
        {"", "10", false},
        {"10", "", true},
        {"", "", true},
        {"\xe2\x80\x99", "z", true},  // bytes compare unsigned
        {"a", "A", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalChannelVersionCurrent(c.local, c.remote), c.current) << c.local << " / " << c.remote;
}

// The name is whatever follows the last '/', cut at the last '?' inside that remainder. A '?'
// before the last slash is ignored, so "q?d=/p/a.jpg" gives "a.jpg". Only the final '?' cuts, so
// "a.jpg?x=1?y=2" keeps "?x=1". Percent escapes and backslashes pass through unchanged.
TEST(PictureFileName, IsBetweenTheLastSlashAndTheLastQuestionMark) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/vexa/p/a.jpg?x=1", "a.jpg"},
        {"http://h/p/a.jpg", "a.jpg"},
        {"a.jpg", "a.jpg"},
        {"a.jpg?x=1", "a.jpg"},
        {"http://h/p/", ""},
        {"?x=1", ""},
        {"http://h/p/?x=1", ""},
        {"http://h/p/a.jpg?x=1?y=2", "a.jpg?x=1"},
        {"http://h/q?d=/p/a.jpg", "a.jpg"},
        {"http://h/p/%E5%9B%BE.jpg", "%E5%9B%BE.jpg"},
        {"http://h/p/\xe5\x9b\xbe.jpg", "\xe5\x9b\xbe.jpg"},
        {"http://h/p/a\\b.jpg", "a\\b.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureFileName(c.url), c.name) << c.url;
}

// The cases refuse the following: empty names; names made only of dots or spaces; a trailing dot
// or space; '/', '\\' and ':'; the characters * ? " < > |; bytes below 0x20, 0x7f and a zero byte.
// They also refuse device stems before the first dot (con, prn, aux, nul, com0-9, lpt0-9, the
// superscript-digit forms, conin$, conout$, clock$), in any case and even with a space before the
// dot. Longer stems such as con1, com10, console and nul_ pass. The channel data file, its .tmp,
// and tilde-digit short forms are refused, while a tilde before a letter passes.
TEST(PictureFileName, OnlySafeNamesReachTheDataFolder) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"a.jpg", true},
        {"CCTV-1_logo.png", true},
        {"a b.jpg", true},
        {".hidden.jpg", true},
        {"a~b.jpg", true},
        {"\xe9\xa2\x91\xe9\x81\x93.jpg", true},  // UTF-8
        {"\xc6\xb5\xb5\xc0.jpg", true},          // GBK
        {"con1.jpg", true},
        {"com10.jpg", true},
        {"console.jpg", true},
        {"nul_.txt", true},
        {"channel.data.bak", true},
        {"my channel.data", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {" ", false},
        {". .", false},
        {"a.jpg.", false},
        {"a.jpg ", false},
        {"a/b.jpg", false},
        {"a\\b.jpg", false},
        {"c:a.jpg", false},
        {"a.jpg:stream", false},
        {"a*.jpg", false},
        {"a?.jpg", false},
        {"a\"b.jpg", false},
        {"a<b.jpg", false},
        {"a>b.jpg", false},
        {"a|b.jpg", false},
        {"a\tb.jpg", false},
        {"a\x01.jpg", false},
        {"a\x1f.jpg", false},
        {"a\x7f.jpg", false},
        {std::string("a\0b.jpg", 7), false},
        {"\x95\x5c.jpg", false},  // a GBK character whose second byte is '\'
        {"con", false},
        {"CON", false},
        {"con.jpg", false},
        {"nul.txt", false},
        {"NuL.tar.gz", false},
        {"nul .txt", false},
        {"prn.jpg", false},
        {"aux", false},
        {"com1", false},
        {"COM9.jpg", false},
        {"com0.jpg", false},
        {"lpt1.jpg", false},
        {"LPT9", false},
        {"lpt0", false},
        {"COM\xc2\xb9.jpg", false},
        {"lpt\xc2\xb3", false},
        {"conin$", false},
        {"CONOUT$.jpg", false},
        {"clock$", false},
        {"channel.data", false},
        {"CHANNEL.DATA", false},
        {"channel.data.tmp", false},
        {"Channel.Data.TMP", false},
        {"CHANNE~1.DAT", false},
        {"chann~12.tmp", false},
    };
    // Quoting the name makes leading and trailing spaces visible in a failure.
    for (const auto& c : cases) EXPECT_EQ(IsSafePictureFileName(c.name), c.safe) << '"' << c.name << '"';
}

// The range is rowsHeight - page, computed wider than int. The line step is max(5, range / 20) and
// the page step is max(5, range / 10), each then capped at `left` and never below 0. Example: 4300
// - 162 = 4138 gives 206 and 413. For a negative range (129 - 162) both steps are 5. At the int
// extremes the range is 4294967295, so the steps are 214748364 and 429496729.
TEST(ChannelListScroll, StepsAreTwentiethsAndTenthsOfTheRangeAtLeastFive) {
    const struct {
        int rowsHeight;
        int page;
        int left;
        int line;
        int pageStep;
    } cases[] = {
        // Three rows (129 pixels) after the page became 0.
        {129, 0, 129, 6, 12},
        {129, 0, 1000, 6, 12},
        // Limited by what is left to the end.
        {129, 0, 10, 6, 10},
        {129, 0, 3, 3, 3},
        {129, 0, 0, 0, 0},
        {129, 0, -4, 0, 0},
        // A small range gives 5 pixels.
        {129, 100, 29, 5, 5},
        {99, 0, 99, 5, 9},
        {60, 0, 60, 5, 6},
        {129, 162, 50, 5, 5},
        {4300, 162, 4138, 206, 413},
        // No overflow at the ends of the range.
        {2147483647, -2147483647 - 1, 2147483647, 214748364, 429496729},
    };
    for (const auto& c : cases) {
        // One trace labels both expectations with the inputs.
        SCOPED_TRACE(::testing::Message() << c.rowsHeight << " / " << c.page << " / " << c.left);
        EXPECT_EQ(ChannelListLineStep(c.rowsHeight, c.page, c.left), c.line);
        EXPECT_EQ(ChannelListPageStep(c.rowsHeight, c.page, c.left), c.pageStep);
    }
}

// The slide's definition, evaluated here in double precision: the sum of
// j x sin(j x 3.14 / n) over the first `upTo` frames of n.
double SlideSum(int upTo, int n) {
    double sum = 0;
    // j * 3.14 is done in double. Since 3.14 is just under pi, the last term at j = n is small but
    // still positive.
    for (int j = 1; j <= upTo; ++j) sum += j * std::sin(j * 3.14 / n);
    return sum;
}

// The count is the smallest n from 10 upward for which 5 x SlideSum(n, n) exceeds the distance.
// Zero and negative distances therefore also get the floor of 10 frames.
TEST(Slide, FrameCountIsTheFirstFromTenThatOutrunsTheDistance) {
    // Counts worked out from the definition beforehand; 5 x the sum is
    // 158.05 for 10 frames and 191.51 for 11.
    const struct {
        int distance;
        int frames;
    } cases[] = {
        {-5, 10}, {0, 10}, {1, 10}, {50, 10}, {158, 10}, {159, 11}, {169, 11},
        {191, 11}, {192, 12}, {200, 12}, {500, 18}, {1000, 26}, {4000, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const int n = SlideFrameCount(c.distance);
        EXPECT_EQ(n, c.frames);
        // And the definition itself: n outruns the distance, no count from
        // 10 below it does.
        EXPECT_LT(0.2 * c.distance, SlideSum(n, n));
        // Checking every m from 10 to n - 1 proves that the returned count is the smallest one
        // that works, not just any large enough count.
        for (int m = 10; m < n; ++m) EXPECT_GE(0.2 * c.distance, SlideSum(m, m)) << m;
    }
    // Past the largest distance the count stays that distance's, at once.
    EXPECT_EQ(SlideFrameCount(2147483647), SlideFrameCount(kMaxSlideDistance));
    EXPECT_LT(0.2 * kMaxSlideDistance, SlideSum(SlideFrameCount(kMaxSlideDistance), SlideFrameCount(kMaxSlideDistance)));
}

// Each offset is floor(5 x SlideSum(frame, frames)), capped at the distance. Frame 0 sums nothing
// and gives 0. With 11 frames the sum already passes 169 at frame 9, so frames 9 to 11 all give
// 169.
TEST(Slide, OffsetsGrowToTheDistanceByTheLastFrame) {
    // The standard panel: 180 pixels high, 169 of travel, 11 frames.
    const int frames = SlideFrameCount(169);
    ASSERT_EQ(frames, 11);
    const std::vector<int> expected = {0, 1, 6, 18, 36, 61, 90, 122, 152, 169, 169, 169};
    for (int frame = 0; frame <= frames; ++frame) {
        EXPECT_EQ(SlideOffset(frame, frames, 169), expected[static_cast<size_t>(frame)]) << frame;
        EXPECT_EQ(SlideOffset(frame, frames, 169),
                  std::min(169, static_cast<int>(std::floor(5 * SlideSum(frame, frames)))))
            << frame;
    }

    // For each distance the offsets never fall, never pass the distance, and reach it exactly at
    // the last frame. That last point holds because the frame count was chosen so that the full
    // sum outruns the distance.
    for (const int distance : {1, 50, 158, 159, 500, 1000}) {
        SCOPED_TRACE(distance);
        const int n = SlideFrameCount(distance);
        int previous = 0;
        for (int frame = 0; frame <= n; ++frame) {
            const int offset = SlideOffset(frame, n, distance);
            EXPECT_GE(offset, previous) << frame;
            EXPECT_LE(offset, distance) << frame;
            previous = offset;
        }
        EXPECT_EQ(previous, distance);
    }

    // Out of range: nothing before the first frame, the last one's past it.
    EXPECT_EQ(SlideOffset(-1, 11, 169), 0);
    // A frame past the last one stays at the full distance.
    EXPECT_EQ(SlideOffset(12, 11, 169), 169);
    // Zero frames gives 0, which keeps the count out of the divisor in sin(j x 3.14 / n).
    EXPECT_EQ(SlideOffset(5, 0, 169), 0);
    // A distance of zero or less never moves the panel.
    EXPECT_EQ(SlideOffset(5, 11, 0), 0);
    EXPECT_EQ(SlideOffset(5, 11, -3), 0);
}

}  // namespace
}  // namespace vexa
