// The channel list's rules that need no window: the package version and its
// order, the picture cache's file names, the list's scrolling steps and the
// channel panel's slide. Portable; texts are bytes.
#pragma once

#include <string>

namespace vexa {

// The version of a channel file: the text between the first "<!--" and the
// following "-->", untrimmed; empty when either marker is missing.
std::string ChannelFileVersion(const std::string& text);

// The version in the server's version file: its last non-empty line, line
// ends (CR, LF) removed, nothing else trimmed. False when there is none.
// Every CR and every LF ends a line, so CR LF, LF and a lone CR all do.
bool LastNonEmptyLine(const std::string& body, std::string& version);

// The local package is current when local >= remote, compared byte by byte
// (so "9" counts as newer than "10").
bool IsLocalChannelVersionCurrent(const std::string& local, const std::string& remote);

// The cache file name of a picture URL: the part after its last "/" (the
// whole URL when there is none) and before its last "?" (to the end when
// there is none).
std::string PictureFileName(const std::string& url);

// Whether that name may be written into the data folder: not empty, no
// path separator, drive colon, wildcard or control character, not "." or
// ".." (nor a name of only dots and blanks), not a device name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, with or without an extension), not ending in a
// dot or blank, and none of the list's own files ("channel.data",
// "channel.data.tmp", compared without regard to case).
// Also refused: the device names COM0, LPT0, COM and LPT with a superscript
// 1 to 3 (as UTF-8), CONIN$, CONOUT$ and CLOCK$; a device name followed by
// blanks before its extension ("nul .txt"); DEL (0x7F); and any name with a
// '~' followed by a digit before its extension, which could be the short
// 8.3 alias of another file ("CHANNE~1.DAT" of "channel.data"). Bytes from
// 0x80 on are allowed (UTF-8 or GBK names).
bool IsSafePictureFileName(const std::string& name);

// The list's scroll steps for `rowsHeight` pixels of rows and a page of
// `page` pixels: with R = rowsHeight - page, a line step max(R / 20, 5) and
// a page step max(R / 10, 5), each limited to `left`, the distance left to
// the end in the direction of the step (0 when nothing is left).
int ChannelListLineStep(int rowsHeight, int page, int left);
int ChannelListPageStep(int rowsHeight, int page, int left);

// The slide's frame count for a travel of `distance` pixels: the smallest
// n >= 10 with 0.2 x distance < sum(j = 1..n) j x sin(j x 3.14 / n),
// evaluated in extended precision. A negative distance counts as 0, one
// past kMaxSlideDistance as kMaxSlideDistance (no window is that tall, and
// the count's cost grows with the square of the frames).
constexpr int kMaxSlideDistance = 65536;
int SlideFrameCount(int distance);

// How far the panel has travelled after frame `frame` of `frames`: the sum
// of 5 x d x sin(d x 3.14 / frames) for d = 1..frame, floored and clamped to
// `distance` (0 for frame 0).
// A frame past `frames` counts as the last one; 0 when `frames` or
// `distance` is not positive.
int SlideOffset(int frame, int frames, int distance);

}  // namespace vexa
