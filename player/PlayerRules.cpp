// The live player's portable rules.
#include "player/PlayerRules.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr int kFitMinWidth = 512;
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 69;
constexpr int kStatusHeight = 15;
constexpr int kMiniVideoWidth = 240;
constexpr int kWideTitleFrom = 350;

}  // namespace

std::wstring CommandLineToken(const std::wstring& commandLine, int wanted) {
    size_t at = 0;
    const size_t end = commandLine.size();
    for (int index = 1;; ++index) {
        while (at < end && commandLine[at] == L' ') ++at;
        if (at >= end) return std::wstring();
        size_t stop = 0;
        if (commandLine[at] == L'"') {
            const size_t close = commandLine.find(L'"', at + 1);
            if (close == std::wstring::npos) return std::wstring();
            stop = close + 1;  // the token keeps both quotes
        } else {
            stop = commandLine.find(L' ', at);
            if (stop == std::wstring::npos) stop = end;
        }
        if (index == wanted) return commandLine.substr(at, stop - at);
        at = stop;
    }
}

std::wstring PlayerTitle(int windowWidth) {
    return windowWidth >= kWideTitleFrom ? L"VEXALive 2008 Beta1" : L"VEXALive";
}

void FitWindowToVideo(int videoWidth, int videoHeight, bool mini, int& width, int& height) {
    const int shown = std::max(videoWidth, kFitMinWidth);
    width = shown + kFrameWidth;
    const long long scaled = static_cast<long long>(shown) * videoHeight / std::max(videoWidth, 1);
    height = static_cast<int>(scaled) + kFrameHeight + (mini ? 0 : kStatusHeight);
}

PlayerRect MiniRect(const PlayerRect& normal, int videoWidth, int videoHeight, int miniWidth, int miniHeight) {
    PlayerRect rect;
    const int centreX = normal.left + normal.Width() / 2;
    const int centreY = normal.top + normal.Height() / 2;
    if (videoWidth > 0 && videoHeight > 0) {
        const int width = kPlayerMiniWidth;
        const int height =
            static_cast<int>(static_cast<long long>(videoHeight) * kMiniVideoWidth / videoWidth) + kFrameHeight;
        rect.left = centreX - width / 2;
        rect.top = centreY - height / 2;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    } else {
        rect.left = centreX - 300 / 2;
        rect.top = centreY - 200 / 2;
        rect.right = rect.left + miniWidth;
        rect.bottom = rect.top + miniHeight;
    }
    return rect;
}

PlayerRect DragGrip(const PlayerRect& window, Grip grip, int x, int y, int minWidth, int minHeight) {
    PlayerRect moved = window;
    const bool left = grip == Grip::TopLeft || grip == Grip::BottomLeft || grip == Grip::Left;
    const bool right = grip == Grip::TopRight || grip == Grip::BottomRight || grip == Grip::Right;
    const bool top = grip == Grip::TopLeft || grip == Grip::Top || grip == Grip::TopRight;
    const bool bottom = grip == Grip::BottomLeft || grip == Grip::Bottom || grip == Grip::BottomRight;
    if (left) moved.left = x;
    if (right) moved.right = x;
    if (top) moved.top = y;
    if (bottom) moved.bottom = y;
    if (moved.Width() < minWidth) {
        moved.left = window.left;
        moved.right = window.right;
    }
    if (moved.Height() < minHeight) {
        moved.top = window.top;
        moved.bottom = window.bottom;
    }
    return moved;
}

int BufferFillWidth(int value) {
    value = std::clamp(value, 0, 100);
    return (value * 6 + 50) / 100 * 4 + 2;
}

PlayerRect VideoRect(int width, int height, bool mini) {
    PlayerRect rect;
    rect.left = 8;
    rect.top = 27;
    rect.right = width - 8;
    rect.bottom = rect.top + height - kFrameHeight - (mini ? 0 : kStatusHeight);
    return rect;
}

}  // namespace vexa
