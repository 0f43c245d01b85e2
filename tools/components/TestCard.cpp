// Drawing the player control's test card, buffering screen and idle picture.
#include "TestCard.h"

#include "framework/Handles.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace vexa::component {

namespace {

// Colour bars at 75 %, and the reversed strip below them.
constexpr COLORREF kBars[] = {RGB(191, 191, 191), RGB(191, 191, 0), RGB(0, 191, 191), RGB(0, 191, 0),
                              RGB(191, 0, 191),   RGB(191, 0, 0),   RGB(0, 0, 191)};
constexpr COLORREF kStrip[] = {RGB(0, 0, 191),    RGB(19, 19, 19), RGB(191, 0, 191), RGB(19, 19, 19),
                               RGB(0, 191, 191),  RGB(19, 19, 19), RGB(191, 191, 191)};
constexpr int kBarCount = 7;

constexpr COLORREF kPanel = RGB(20, 20, 24);
constexpr COLORREF kText = RGB(240, 240, 240);
constexpr COLORREF kDimText = RGB(150, 150, 160);
constexpr COLORREF kAccent = RGB(0, 160, 225);
constexpr COLORREF kLive = RGB(214, 36, 36);
constexpr wchar_t kFace[] = L"Tahoma";

constexpr double kPi = 3.14159265358979323846;

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    UniqueBrush brush(::CreateSolidBrush(colour));
    if (brush) ::FillRect(dc, &rect, brush.get());
}

UniqueFont MakeFont(int height, bool bold) {
    return UniqueFont(::CreateFontW(-std::max(height, 8), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                    VARIABLE_PITCH | FF_SWISS, kFace));
}

void Text(HDC dc, const std::wstring& text, RECT rect, int height, bool bold, COLORREF colour, UINT format) {
    UniqueFont font = MakeFont(height, bold);
    SelectGuard select(dc, font.get());
    ::SetTextColor(dc, colour);
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                format | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The same, in a smaller font (down to 55 % of `height`) when the text is
// wider than `rect`; the ellipsis only when even that is too wide.
void FittedText(HDC dc, const std::wstring& text, RECT rect, int height, bool bold, COLORREF colour, UINT format) {
    const int available = rect.right - rect.left;
    int fitted = height;
    {
        UniqueFont font = MakeFont(height, bold);
        SelectGuard select(dc, font.get());
        SIZE extent{};
        if (available > 0 && ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent) &&
            extent.cx > available)
            fitted = std::max(height * 55 / 100, static_cast<int>(static_cast<long long>(height) * available / extent.cx));
    }
    Text(dc, text, rect, fitted, bold, colour, format);
}

int Scaled(int length, int percent) { return length * percent / 100; }

// A column of a band split into kBarCount equal columns.
RECT Column(const RECT& band, int index) {
    const int width = band.right - band.left;
    return RECT{band.left + width * index / kBarCount, band.top, band.left + width * (index + 1) / kBarCount,
                band.bottom};
}

// A disc that fills clockwise from twelve o'clock over one second, with the
// frame number of the second in its middle.
void PaintSweep(HDC dc, POINT centre, int radius, unsigned long frame, int framesPerSecond) {
    if (radius < 6) return;
    const int inSecond = static_cast<int>(frame % static_cast<unsigned long>(framesPerSecond));
    const RECT disc{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    UniquePen ring(::CreatePen(PS_SOLID, std::max(2, radius / 24), RGB(235, 235, 235)));
    UniqueBrush face(::CreateSolidBrush(RGB(28, 28, 32)));
    {
        SelectGuard pen(dc, ring.get());
        SelectGuard brush(dc, face.get());
        ::Ellipse(dc, disc.left, disc.top, disc.right, disc.bottom);
    }
    // The swept part: a pie drawn counter-clockwise from the hand back to
    // twelve o'clock.
    const double angle = 2 * kPi * (inSecond + 1) / framesPerSecond;
    const int inner = radius - std::max(3, radius / 10);
    const POINT hand{centre.x + static_cast<LONG>(std::lround(std::sin(angle) * inner)),
                     centre.y - static_cast<LONG>(std::lround(std::cos(angle) * inner))};
    UniqueBrush swept(::CreateSolidBrush(RGB(70, 74, 88)));
    UniquePen none(::CreatePen(PS_NULL, 0, 0));
    {
        SelectGuard pen(dc, none.get());
        SelectGuard brush(dc, swept.get());
        const RECT pie{centre.x - inner, centre.y - inner, centre.x + inner, centre.y + inner};
        if (inSecond + 1 >= framesPerSecond)
            ::Ellipse(dc, pie.left, pie.top, pie.right, pie.bottom);
        else
            ::Pie(dc, pie.left, pie.top, pie.right, pie.bottom, hand.x, hand.y, centre.x, centre.y - inner);
    }
    // Cross hairs, then the hand.
    UniquePen hair(::CreatePen(PS_SOLID, 1, RGB(120, 120, 130)));
    {
        SelectGuard pen(dc, hair.get());
        ::MoveToEx(dc, centre.x - radius, centre.y, nullptr);
        ::LineTo(dc, centre.x + radius, centre.y);
        ::MoveToEx(dc, centre.x, centre.y - radius, nullptr);
        ::LineTo(dc, centre.x, centre.y + radius);
    }
    // The hand stays clear of the number in the middle.
    const POINT handStart{centre.x + static_cast<LONG>(std::lround(std::sin(angle) * inner * 0.6)),
                          centre.y - static_cast<LONG>(std::lround(std::cos(angle) * inner * 0.6))};
    UniquePen handPen(::CreatePen(PS_SOLID, std::max(2, radius / 18), kAccent));
    {
        SelectGuard pen(dc, handPen.get());
        ::MoveToEx(dc, handStart.x, handStart.y, nullptr);
        ::LineTo(dc, hand.x, hand.y);
    }
    wchar_t number[8];
    std::swprintf(number, 8, L"%02d", inSecond);
    Text(dc, number, disc, radius * 3 / 4, true, kText, DT_CENTER | DT_VCENTER);
}

// A red "LIVE" badge at the top left of the bars.
void PaintBadge(HDC dc, const RECT& rect, int margin) {
    const int height = std::clamp(Scaled(rect.bottom - rect.top, 7), 14, 44);
    const int width = height * 5 / 2;
    const RECT badge{rect.left + margin, rect.top + margin, rect.left + margin + width, rect.top + margin + height};
    UniqueBrush red(::CreateSolidBrush(kLive));
    UniquePen none(::CreatePen(PS_NULL, 0, 0));
    {
        SelectGuard pen(dc, none.get());
        SelectGuard brush(dc, red.get());
        ::RoundRect(dc, badge.left, badge.top, badge.right + 1, badge.bottom + 1, height / 2, height / 2);
    }
    Text(dc, L"LIVE", badge, height * 3 / 5, true, RGB(255, 255, 255), DT_CENTER | DT_VCENTER);
}

std::wstring DetailLine(const TestCardState& state) {
    wchar_t text[96];
    if (state.videoWidth > 0 && state.videoHeight > 0)
        std::swprintf(text, 96, L"%d \u00D7 %d   %d fps", state.videoWidth, state.videoHeight, state.framesPerSecond);
    else
        std::swprintf(text, 96, L"size unknown   %d fps", state.framesPerSecond);
    std::wstring line = text;
    if (state.muted) {
        line += L"   muted";
    } else {
        std::swprintf(text, 96, L"   vol %ld", state.volume);
        line += text;
    }
    return line;
}

void PaintInfoBand(HDC dc, const RECT& band, const TestCardState& state, int margin) {
    Fill(dc, band, kPanel);
    const int height = band.bottom - band.top;
    const int width = band.right - band.left;
    const int big = Scaled(height, 34);
    const int small = Scaled(height, 20);
    const int split = band.top + Scaled(height, 56);

    const RECT idRect{band.left + margin, band.top, band.left + Scaled(width, 64), split};
    FittedText(dc, state.playId, idRect, big, true, kText, DT_LEFT | DT_BOTTOM);
    const RECT detailRect{band.left + margin, split, band.left + Scaled(width, 64), band.bottom};
    Text(dc, DetailLine(state), detailRect, small, false, kDimText, DT_LEFT | DT_TOP);

    wchar_t clock[16];
    std::swprintf(clock, 16, L"%02u:%02u:%02u", state.clock.wHour, state.clock.wMinute, state.clock.wSecond);
    const RECT clockRect{band.left + Scaled(width, 64), band.top, band.right - margin, split};
    Text(dc, clock, clockRect, big, true, kText, DT_RIGHT | DT_BOTTOM);
    wchar_t frame[32];
    std::swprintf(frame, 32, L"frame %06lu", state.frame);
    const RECT frameRect{band.left + Scaled(width, 64), split, band.right - margin, band.bottom};
    Text(dc, frame, frameRect, small, false, kDimText, DT_RIGHT | DT_TOP);

    // A thin accent line along the top edge of the band.
    Fill(dc, RECT{band.left, band.top, band.right, band.top + std::max(1, height / 40)}, kAccent);
}

void PaintBuffering(HDC dc, const RECT& rect, const TestCardState& state) {
    Fill(dc, rect, kPanel);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int barWidth = Scaled(width, 56);
    const int barHeight = std::max(4, height / 36);
    const int left = rect.left + (width - barWidth) / 2;
    const int top = rect.top + height / 2 - barHeight / 2;
    Fill(dc, RECT{left, top, left + barWidth, top + barHeight}, RGB(52, 52, 60));
    const int percent = std::clamp(state.bufferPercent, 0, 100);
    Fill(dc, RECT{left, top, left + barWidth * percent / 100, top + barHeight}, kAccent);

    wchar_t text[32];
    std::swprintf(text, 32, L"Buffering %d%%", percent);
    const int textHeight = std::clamp(height / 13, 10, 40);
    Text(dc, text, RECT{rect.left, top - textHeight * 2, rect.right, top - textHeight / 2}, textHeight, false, kText,
         DT_CENTER | DT_BOTTOM);
    Text(dc, state.playId, RECT{rect.left + 8, top + barHeight + textHeight / 2, rect.right - 8, top + barHeight + textHeight * 2},
         textHeight * 4 / 5, false, kDimText, DT_CENTER | DT_TOP);
}

}  // namespace

void PaintTestCard(HDC dc, const RECT& rect, const TestCardState& state) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    if (state.bufferPercent < 100) {
        PaintBuffering(dc, rect, state);
        return;
    }
    const int framesPerSecond = std::max(1, state.framesPerSecond);
    const int margin = std::max(6, width / 40);
    const RECT bars{rect.left, rect.top, rect.right, rect.top + Scaled(height, 62)};
    const RECT strip{rect.left, bars.bottom, rect.right, rect.top + Scaled(height, 70)};
    const RECT band{rect.left, strip.bottom, rect.right, rect.bottom};
    for (int i = 0; i < kBarCount; ++i) {
        Fill(dc, Column(bars, i), kBars[i]);
        Fill(dc, Column(strip, i), kStrip[i]);
    }
    // A marker that runs along the strip once a second.
    const int stripWidth = strip.right - strip.left;
    const int marker = std::max(4, width / 60);
    const int travelled =
        static_cast<int>(static_cast<long long>(stripWidth - marker) * static_cast<long long>(state.frame % framesPerSecond) /
                         std::max(1, framesPerSecond - 1));
    Fill(dc, RECT{strip.left + travelled, strip.top, strip.left + travelled + marker, strip.bottom}, RGB(255, 255, 255));

    const int radius = std::min(width / 7, Scaled(bars.bottom - bars.top, 36));
    PaintSweep(dc, POINT{rect.left + width / 2, bars.top + (bars.bottom - bars.top) / 2}, radius, state.frame,
               framesPerSecond);
    PaintBadge(dc, bars, margin);
    PaintInfoBand(dc, band, state, margin);
}

void PaintIdleCard(HDC dc, const RECT& rect) {
    Fill(dc, rect, RGB(8, 8, 10));
    const int height = rect.bottom - rect.top;
    Text(dc, L"VEXA", rect, std::clamp(height / 7, 10, 72), true, RGB(46, 46, 54), DT_CENTER | DT_VCENTER);
}

void PaintPlaceholder(HDC dc, const RECT& rect, const std::wstring& title, const std::wstring& detail) {
    Fill(dc, rect, RGB(14, 22, 38));
    const int height = rect.bottom - rect.top;
    const int middle = rect.top + height / 2;
    const int textHeight = std::clamp(height / 12, 10, 32);
    Text(dc, title, RECT{rect.left + 8, rect.top, rect.right - 8, middle}, textHeight, true, RGB(140, 170, 220),
         DT_CENTER | DT_BOTTOM);
    Text(dc, detail, RECT{rect.left + 8, middle + textHeight / 3, rect.right - 8, rect.bottom}, textHeight * 3 / 4,
         false, RGB(120, 130, 150), DT_CENTER | DT_TOP);
}

}  // namespace vexa::component
