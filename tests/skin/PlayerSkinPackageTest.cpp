// The player's own skin package as the build ships it ("tv\default.zss"):
// every picture the player asks for loads through the player's loader, and
// every rectangle that the player window, the channel panel and the channel
// list cut out lies inside its picture.
#include "framework/Handles.h"
#include "skin/PlayerSkin.h"
#include "tests/support/MessageBoxAnswerer.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

struct Cut {
    const char* what;
    int left, top, width, height;
};

// Cut from "playerskin.bmp".
const Cut kPlayerSkinCuts[] = {
    // the window frame
    {"title left", 0, 0, 150, 26},
    {"title middle", 150, 0, 280, 26},
    {"title right", 430, 0, 150, 26},
    {"left border top", 0, 25, 8, 50},
    {"left border middle", 0, 75, 8, 40},
    {"left border bottom", 0, 80, 8, 98},
    {"right border top", 572, 25, 8, 50},
    {"right border middle", 572, 75, 8, 40},
    {"right border bottom", 572, 80, 8, 98},
    {"band left", 0, 176, 150, 10},
    {"band middle", 150, 176, 100, 10},
    {"control bar left", 8, 131, 95, 44},
    {"control bar middle", 390, 131, 10, 44},
    {"bottom left corner", 0, 173, 8, 2},
    {"bottom right corner", 572, 173, 8, 2},
    // window buttons: normal, hover, pressed
    {"minimise", 471, 5, 18, 18},
    {"minimise hover", 115, 33, 18, 18},
    {"minimise pressed", 226, 33, 18, 18},
    {"always on top", 498, 5, 18, 18},
    {"always on top hover", 140, 33, 18, 18},
    {"always on top pressed and on", 251, 33, 18, 18},
    {"maximise", 522, 5, 18, 18},
    {"maximise hover", 165, 33, 18, 18},
    {"maximise and restore pressed", 276, 33, 18, 18},
    {"restore", 276, 61, 18, 18},
    {"restore hover", 165, 61, 18, 18},
    {"close", 547, 5, 18, 18},
    {"close hover", 190, 33, 18, 18},
    {"close pressed", 301, 33, 18, 18},
    {"play", 11, 136, 34, 34},
    {"play hover", 20, 78, 34, 34},
    {"play pressed", 20, 33, 34, 34},
    {"stop", 57, 144, 21, 21},
    {"stop hover", 66, 86, 21, 21},
    {"stop pressed", 66, 41, 21, 21},
    {"mute", 81, 144, 21, 21},
    {"mute hover", 90, 86, 21, 21},
    {"mute pressed and muted", 90, 41, 21, 21},
    {"full screen", 485, 144, 21, 21},
    {"full screen hover", 476, 86, 21, 21},
    {"full screen pressed", 476, 41, 21, 21},
    {"mini mode", 539, 144, 21, 21},
    {"mini mode hover", 530, 86, 21, 21},
    {"mini mode pressed and on", 530, 41, 21, 21},
    // volume slider and buffer indicator
    {"volume track", 115, 150, 79, 12},
    {"volume thumb", 195, 150, 9, 13},
    {"volume second track", 210, 150, 79, 13},
    {"volume second thumb", 287, 150, 9, 13},
    {"buffer empty", 164, 84, 28, 15},
    {"buffer full", 164, 100, 28, 15},
    // the channel panel's tabs: normal, hover, pressed
    {"hot news tab", 195, 84, 34, 33},
    {"hot news tab hover", 335, 28, 34, 33},
    {"hot news tab pressed", 335, 62, 34, 33},
    {"programme tab", 230, 84, 34, 33},
    {"programme tab hover", 370, 28, 34, 33},
    {"programme tab pressed", 370, 62, 34, 33},
    {"chat tab", 265, 84, 34, 33},
    {"chat tab hover", 405, 28, 34, 33},
    {"chat tab pressed", 405, 62, 34, 33},
    {"schedule tab", 300, 84, 34, 33},
    {"schedule tab hover", 440, 28, 34, 33},
    {"schedule tab pressed", 440, 62, 34, 33},
    {"fifth tab", 129, 84, 34, 33},
    // the channel panel's frame
    {"open button while closed", 224, 120, 124, 9},
    {"open button while open", 336, 97, 124, 9},
    {"rail left", 11, 120, 200, 11},
    {"rail middle", 200, 120, 1, 11},
    {"rail right", 369, 120, 200, 11},
    {"left edge", 113, 84, 7, 33},
    {"right edge", 121, 84, 7, 33},
    {"panel ground pixel", 465, 102, 1, 1},
    {"panel line pixel", 335, 65, 1, 1},
};

// Cut from "channelbar.bmp".
const Cut kChannelBarCuts[] = {
    {"row", 0, 46, 99, 43},
    {"row hovered or selected", 0, 1, 99, 43},
    {"playing mark", 35, 90, 14, 13},
    {"play button", 3, 90, 14, 13},
    {"play button hover", 19, 90, 14, 13},
    {"chat button", 51, 90, 14, 13},
    {"chat button hover", 67, 90, 14, 13},
    {"chat button on", 83, 90, 14, 13},
};

SIZE SizeOf(HBITMAP bitmap) {
    BITMAP header{};
    if (!::GetObjectW(bitmap, sizeof header, &header)) return SIZE{0, 0};
    return SIZE{header.bmWidth, header.bmHeight};
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    WindowDC screen(nullptr);
    UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
    SelectGuard select(dc.get(), bitmap);
    return ::GetPixel(dc.get(), x, y);
}

template <size_t N>
void ExpectInside(const Cut (&cuts)[N], SIZE size, const char* picture) {
    for (const Cut& cut : cuts) {
        EXPECT_TRUE(cut.left >= 0 && cut.top >= 0 && cut.left + cut.width <= size.cx &&
                    cut.top + cut.height <= size.cy)
            << picture << ": " << cut.what << " (" << cut.left << ", " << cut.top << ") " << cut.width << " x "
            << cut.height << " lies outside " << size.cx << " x " << size.cy;
    }
}

TEST(PlayerSkinPackage, HoldsEveryPictureWithRoomForEveryCut) {
    const std::wstring package = test::BuildPath(L"dist\\tv\\default.zss");
    UniqueBitmap skin, bar, scroll;
    {
        test::MessageBoxAnswerer answerer(IDOK);
        ASSERT_EQ(LoadPlayerSkinBitmapFrom(package, &skin, L"playerskin.bmp"), 0);
        ASSERT_EQ(LoadPlayerSkinBitmapFrom(package, &bar, L"channelbar.bmp"), 0);
        ASSERT_EQ(LoadPlayerScrollbarSkinFrom(package, &scroll), 0);
        EXPECT_TRUE(answerer.Texts().empty());
    }
    ExpectInside(kPlayerSkinCuts, SizeOf(skin.get()), "playerskin.bmp");
    ExpectInside(kChannelBarCuts, SizeOf(bar.get()), "channelbar.bmp");

    // The scroll bar is cut in square cells, 9 across and 3 down.
    const SIZE cells = SizeOf(scroll.get());
    EXPECT_GT(cells.cx, 0);
    EXPECT_EQ(cells.cx % 9, 0);
    EXPECT_EQ(cells.cy % 3, 0);
    EXPECT_EQ(cells.cx / 9, cells.cy / 3);

    // The panel draws its lines on its ground in colours read from the
    // picture: they must differ, or the lines vanish.
    EXPECT_NE(PixelOf(skin.get(), 465, 102), PixelOf(skin.get(), 335, 65));
}

}  // namespace
}  // namespace vexa
