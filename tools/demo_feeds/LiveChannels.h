// The live channels of the demo server: the channel list
// "/vexalive/channels.txt" that the player control fetches, the channels'
// clips "/vexalive/<play id>.mjpg" the server streams, and which request
// path names what in that folder. Portable.
//
// The list is UTF-8 text; a line ends in LF (a CR before it is dropped);
// empty lines and lines starting with '#' are skipped; every other line is
//   play id TAB state TAB channel number
// in list order. The state is "live" (on the air), "offair" (off the air)
// or "area" (refused in the viewer's region); the number is decimal, 1 to
// 999999. A play id is 1 to kMaxLivePlayId bytes of ASCII letters, digits
// and "-_.@", and "<play id>.mjpg" must be a safe bare file name. Play ids
// and numbers are unique within a list.
//
// A clip is one pass of a multipart body with the boundary kLiveBoundary,
// each part one JPEG frame with its Content-Type and Content-Length, closed
// by "--vexaframe--".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa {

constexpr char kLiveFolderName[] = "vexalive";
constexpr char kLiveListPath[] = "/vexalive/channels.txt";
constexpr char kLiveClipExtension[] = ".mjpg";
constexpr char kLiveBoundary[] = "vexaframe";
constexpr char kLiveContentType[] = "multipart/x-mixed-replace; boundary=vexaframe";
// The frame rate the server plays a clip at.
constexpr int kLiveFramesPerSecond = 25;
// Limits of what the server reads: the list, the channels it holds, a play
// id, one clip file and one frame of it.
constexpr size_t kMaxLiveList = 64 * 1024;
constexpr size_t kMaxLiveChannels = 200;
constexpr size_t kMaxLivePlayId = 64;
constexpr size_t kMaxLiveClip = 32 * 1024 * 1024;
constexpr size_t kMaxLiveFrame = 1024 * 1024;
constexpr unsigned long kMaxLiveNumber = 999999;

enum class LiveState { Live, OffAir, Area };

struct LiveChannel {
    std::string playId;
    LiveState state = LiveState::Live;
    unsigned long number = 0;
};

// Parses the list; false with `error` naming the line for a malformed one
// (nothing of it is kept then). A UTF-8 byte order mark at the start is
// skipped.
bool ReadLiveChannelList(const std::string& text, std::vector<LiveChannel>& channels, std::string& error);

// Splits a clip into its frames (each part's JPEG bytes, in order); false
// with `error` when the body is malformed, has no frame, is not closed, or a
// frame is over kMaxLiveFrame bytes or not a JPEG.
bool SplitLiveClip(const std::string& clip, std::vector<std::string>& frames, std::string& error);

// One frame as a part of the stream: the delimiter, its Content-Type and
// Content-Length, the JPEG bytes and a CR LF.
std::string LiveFramePart(const std::string& jpeg);
// The closing delimiter of a stream.
std::string LiveClosingDelimiter();

// What a request path (as the server decoded it, without the query) names
// inside the live folder. The path is first read the way a Windows file
// system reads it: '/' and '\' separate, repeated separators and "." count
// for nothing, ".." goes up, trailing dots and blanks of a name are
// dropped, and folder names compare without regard to ASCII case; so no
// spelling of a clip's file reaches it another way.
enum class LivePath {
    Outside,  // not in the live folder
    List,     // the channel list
    Clip,     // "<play id>.mjpg" for a play id that could be listed
    Unknown,  // anything else in the folder, or a path going above the root
              // or with a name of dots and blanks alone (never served)
};
LivePath ClassifyLivePath(const std::string& path, std::string& playId);

// Whether `playId` follows the list's rule for a play id.
bool IsLivePlayId(const std::string& playId);

}  // namespace vexa
