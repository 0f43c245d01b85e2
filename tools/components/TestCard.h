// The pictures of the player control: an animated test card for the channel
// it plays (colour bars, the play id, a clock, a frame counter and a sweep
// that turns once a second), a buffering screen before it, and a dark idle
// picture. Drawn with GDI into any rectangle; text scales with its height.
#pragma once

#include <windows.h>

#include <string>

namespace vexa::component {

struct TestCardState {
    std::wstring playId;
    int videoWidth = 0;     // 0: not known
    int videoHeight = 0;
    int bufferPercent = 0;  // below 100: the buffering screen
    unsigned long frame = 0;
    SYSTEMTIME clock{};     // local time
    long volume = 50;
    bool muted = false;
    int framesPerSecond = 25;
};

void PaintTestCard(HDC dc, const RECT& rect, const TestCardState& state);
void PaintIdleCard(HDC dc, const RECT& rect);

// A dark panel naming what a stand-in shows (`title` above `detail`).
void PaintPlaceholder(HDC dc, const RECT& rect, const std::wstring& title, const std::wstring& detail);

}  // namespace vexa::component
