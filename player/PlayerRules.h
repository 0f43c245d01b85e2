// The live player's rules that need no window: the command-line argument,
// the title text, and the geometry of the window around the video, mini
// mode, the border grips and the buffer indicator. Portable; sizes in pixels.
#pragma once

#include <string>

namespace vexa {

// The start size of the player window and its smallest sizes.
constexpr int kPlayerWidth = 528;
constexpr int kPlayerHeight = 372;
constexpr int kPlayerMinWidth = 528;
constexpr int kPlayerMiniMinWidth = 256;
constexpr int kPlayerMinHeight = 204;
// The remembered mini size before the user has changed it.
constexpr int kPlayerMiniWidth = 256;
constexpr int kPlayerMiniHeight = 204;

// Token `wanted` (1 = the program path) of a command line: blanks separate
// tokens and leading blanks are skipped; a token that begins with a double
// quote runs to the next double quote and keeps both quotes; any other runs
// to the next blank. Missing, or opened by a quote that is never closed:
// empty. Texts stay as the caller gives them (wide or bytes).
std::wstring CommandLineToken(const std::wstring& commandLine, int wanted);

// "VEXALive 2008 Beta1" once the window is wider than 349 pixels, else
// "VEXALive".
std::wstring PlayerTitle(int windowWidth);

struct PlayerRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PlayerRect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// The window size that fits a video of `videoWidth` x `videoHeight` (both
// above 0): max(width, 512) + 16 wide, max(width, 512) x height / width + 69
// high, plus 15 outside mini mode.
void FitWindowToVideo(int videoWidth, int videoHeight, bool mini, int& width, int& height);

// The rectangle mini mode takes from the normal rectangle `normal`: with a
// known video size 256 x (height x 240 / width + 69) centred on it; without
// one the remembered mini size, its left edge placed as if centring a width
// of 300 and its top as if centring a height of 200.
PlayerRect MiniRect(const PlayerRect& normal, int videoWidth, int videoHeight, int miniWidth, int miniHeight);

// The eight border grips, in control-id order from 10011.
enum class Grip { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// The window rectangle after grip `grip` is dragged to `x`, `y` (screen):
// the grip's edges follow the pointer; a result narrower than minWidth
// keeps the horizontal edges, one lower than minHeight the vertical ones.
PlayerRect DragGrip(const PlayerRect& window, Grip grip, int x, int y, int minWidth, int minHeight);

// How many pixels of the full buffer picture show for `value` (clamped to
// 0..100): six steps of 4 pixels after a 2-pixel margin.
int BufferFillWidth(int value);

// The player control and the Flash control share this rectangle (window
// client coordinates) in a window of `width` x `height`.
PlayerRect VideoRect(int width, int height, bool mini);

}  // namespace vexa
