// The player's command-line argument, title, and window geometry.
#include "player/PlayerRules.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

// The index counts from 1, so token 1 is the program path, kept with its quotes. Runs of spaces
// separate tokens. A quote counts only at a token's start, as in a"b. Asking past the last token
// gives an empty string, as on the last line.
TEST(CommandLineToken, TakesQuotedAndBareTokensAsThePlayerReadsThem) {
    const struct {
        const wchar_t* line;
        const wchar_t* second;
    } cases[] = {
        {L"VEXAPlayer.exe NULL", L"NULL"},
        {L"\"C:\\Program Files\\tv\\VEXAPlayer.exe\" NULL", L"NULL"},
        {L"VEXAPlayer.exe    cctv1   more", L"cctv1"},
        // A quoted argument keeps its quotes.
        {L"VEXAPlayer.exe \"cctv 1\"", L"\"cctv 1\""},
        {L"VEXAPlayer.exe \"\"", L"\"\""},
        {L"VEXAPlayer.exe", L""},
        {L"VEXAPlayer.exe   ", L""},
        {L"", L""},
        // An opening quote that is never closed gives nothing.
        {L"VEXAPlayer.exe \"cctv1", L""},
        {L"\"C:\\tv\\VEXAPlayer.exe cctv1", L""},
        {L"VEXAPlayer.exe a\"b c", L"a\"b"},
    };
    // Each case streams its line on failure, so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(CommandLineToken(c.line, 2), c.second) << c.line;
    EXPECT_EQ(CommandLineToken(L"\"C:\\tv\\VEXAPlayer.exe\" NULL", 1), L"\"C:\\tv\\VEXAPlayer.exe\"");
    EXPECT_EQ(CommandLineToken(L"a b c d", 4), L"d");
    EXPECT_EQ(CommandLineToken(L"a b c d", 5), L"");
}

// The switch is exactly at 350. A window at the normal minimum width of 528 shows the version; a
// mini window at 256 does not.
TEST(PlayerTitle, GrowsItsVersionFrom350Pixels) {
    EXPECT_EQ(PlayerTitle(349), L"VEXALive");
    EXPECT_EQ(PlayerTitle(350), L"VEXALive 2008 Beta1");
    EXPECT_EQ(PlayerTitle(256), L"VEXALive");
    EXPECT_EQ(PlayerTitle(528), L"VEXALive 2008 Beta1");
}

// Width is the larger of the video width and 512, plus 16. Height scales the video to that width
// and adds 84, or 69 in mini mode. For 320 x 240: 512 + 16 = 528, and 240 * 512 / 320 = 384, 384 +
// 84 = 468. For 176 x 144 the scaled height 418.9 truncates to 418, giving 502.
TEST(FitWindowToVideo, KeepsTheVideosShapeAtLeast512Wide) {
    const struct {
        int width;
        int height;
        bool mini;
        int windowWidth;
        int windowHeight;
    } cases[] = {
        {320, 240, false, 528, 468},
        {640, 480, false, 656, 564},
        {320, 240, true, 528, 453},
        {512, 288, false, 528, 372},
        {720, 576, false, 736, 660},
        {1280, 720, false, 1296, 804},
        {176, 144, false, 528, 502},
    };
    for (const auto& c : cases) {
        // Both outputs start at 0, so a case that leaves them unset fails.
        int w = 0;
        int h = 0;
        FitWindowToVideo(c.width, c.height, c.mini, w, h);
        EXPECT_EQ(w, c.windowWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.windowHeight) << c.width << "x" << c.height;
    }
}

TEST(MiniRect, CentresOnTheNormalWindow) {
    const PlayerRect normal{100, 100, 628, 568};  // 528 x 468, centre (364, 334)
    // 320 x 240: 256 x (240 x 240 / 320 + 69) = 256 x 249.
    const PlayerRect known = MiniRect(normal, 320, 240, 256, 204);
    // The mini width is 256: a 240-pixel video plus the 16-pixel frame. The remembered 256 x 204
    // is not used when the video size is known.
    EXPECT_EQ(known.Width(), 256);
    EXPECT_EQ(known.Height(), 249);
    EXPECT_EQ(known.left, 364 - 128);
    // 249 / 2 truncates to 124.
    EXPECT_EQ(known.top, 334 - 124);
    // Unknown size: the remembered mini size, placed as if 300 x 200.
    const PlayerRect unknown = MiniRect(normal, 0, 0, 280, 210);
    // The offsets are half of 300 x 200, not half of 280 x 210, so placement and size come from
    // different values.
    EXPECT_EQ(unknown.left, 364 - 150);
    EXPECT_EQ(unknown.top, 334 - 100);
    EXPECT_EQ(unknown.Width(), 280);
    EXPECT_EQ(unknown.Height(), 210);
}

// Each grip moves only the edges it touches, to the pointer's coordinate. A move that would leave
// that axis under its minimum is dropped, not clamped: Left to 200 would give 428 < 528, so the
// window stays put. Exactly the minimum is allowed: Top to 268 leaves 472 - 268 = 204. Each axis
// is checked on its own, so a corner can lose one edge and keep the other.
TEST(DragGrip, MovesTheGripsEdgesAndHoldsTheMinimum) {
    const PlayerRect window{100, 100, 628, 472};  // 528 x 372
    const struct {
        Grip grip;
        int x;
        int y;
        int minWidth;
        PlayerRect expected;
    } cases[] = {
        // Outward.
        {Grip::TopLeft, 90, 80, 528, {90, 80, 628, 472}},
        {Grip::Top, 0, 80, 528, {100, 80, 628, 472}},
        {Grip::TopRight, 700, 80, 528, {100, 80, 700, 472}},
        {Grip::Right, 700, 0, 528, {100, 100, 700, 472}},
        {Grip::BottomRight, 700, 500, 528, {100, 100, 700, 500}},
        {Grip::Bottom, 0, 500, 528, {100, 100, 628, 500}},
        {Grip::BottomLeft, 90, 500, 528, {90, 100, 628, 500}},
        {Grip::Left, 90, 0, 528, {90, 100, 628, 472}},
        // Inward past the minimum: the width (528) and height (204) hold.
        {Grip::Left, 200, 0, 528, {100, 100, 628, 472}},
        {Grip::Right, 600, 0, 528, {100, 100, 628, 472}},
        {Grip::Top, 0, 300, 528, {100, 100, 628, 472}},
        {Grip::Bottom, 0, 250, 528, {100, 100, 628, 472}},
        // Inward within the limits.
        {Grip::Top, 0, 268, 528, {100, 268, 628, 472}},
        {Grip::Bottom, 0, 304, 528, {100, 100, 628, 304}},
        // A corner past the width limit still moves its other edge.
        {Grip::BottomRight, 600, 400, 528, {100, 100, 628, 400}},
        // Mini mode allows 256.
        {Grip::Right, 356, 0, 256, {100, 100, 356, 472}},
        {Grip::Right, 355, 0, 256, {100, 100, 628, 472}},
    };
    for (const auto& c : cases) {
        // The height minimum is kPlayerMinHeight in every case; only the width minimum changes
        // between normal and mini.
        const PlayerRect moved = DragGrip(window, c.grip, c.x, c.y, c.minWidth, kPlayerMinHeight);
        EXPECT_EQ(moved, c.expected) << static_cast<int>(c.grip) << " to " << c.x << "," << c.y;
    }
}

// The width is 2 plus 4 per step, from 2 at 8 or below to 26 from 92 up. Values outside the range
// are clamped: -5 gives 2 and 150 gives 26.
TEST(BufferFillWidth, ShowsSixStepsOfFourPixels) {
    const int cases[][2] = {{-5, 2}, {0, 2}, {8, 2}, {9, 6}, {25, 10}, {50, 14}, {75, 22}, {91, 22}, {92, 26}, {100, 26}, {150, 26}};
    for (const auto& c : cases) EXPECT_EQ(BufferFillWidth(c[0]), c[1]) << c[0];
}

// The video keeps 8 pixels of frame on each side and starts 27 down. Its height is the window
// height less the same 84, or 69 in mini mode, that FitWindowToVideo adds.
TEST(VideoRect, LeavesTheFrameAndTheStatusStrip) {
    const PlayerRect normal = VideoRect(528, 372, false);
    EXPECT_EQ(normal, (PlayerRect{8, 27, 520, 27 + 372 - 84}));
    const PlayerRect mini = VideoRect(256, 204, true);
    EXPECT_EQ(mini, (PlayerRect{8, 27, 248, 27 + 204 - 69}));
}

}  // namespace
}  // namespace vexa
