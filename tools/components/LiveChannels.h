// The live server's channel list "/vexalive/channels.txt" and the path of a
// channel's stream. Portable: no Windows header; texts stay UTF-8 bytes.
//
// The list is UTF-8 text, one channel per line: its play id, its state and
// its channel number, separated by blanks (tabs or spaces):
//
//   # VEXA live channels: play id, state, channel number
//   vexa-news	live	101
//   vexa-weather-offair	offair	106
//
// Lines that begin with '#' and blank lines are skipped, a byte order mark
// before the first line too; lines end in LF or CR LF. The state is a word:
// "offair" (any case) marks a channel off the air; any other word ("live",
// "area" for a channel the server refuses outside its region) is the text
// the control reports for the channel. The number is plain decimal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::component {

constexpr size_t kMaxChannelListBytes = 64 * 1024;
constexpr size_t kMaxListedChannels = 1000;
constexpr size_t kMaxPlayIdBytes = 128;
constexpr size_t kMaxStateBytes = 32;
constexpr long kMaxChannelNumber = 999999999;

struct LiveChannel {
    std::string playId;  // UTF-8, as listed
    std::string state;   // as listed
    long number = 0;
};

enum class ChannelListError {
    None,
    TooLarge,       // over kMaxChannelListBytes
    TooMany,        // over kMaxListedChannels channel lines
    BadLine,        // a line without exactly three fields, or with a field over its cap
    BadNumber,      // a number that is not plain decimal within kMaxChannelNumber
    DuplicateId,    // one play id on two lines (ids match without regard to ASCII case)
    BinaryText,     // a NUL or another control byte other than tab, CR and LF
};

const char* ChannelListErrorText(ChannelListError error);

class CLiveChannelList {
public:
    // Reads `text`; on failure the list is left empty and the error says
    // why. An answer that is not a channel list (an error page) fails
    // instead of turning its lines into channels.
    bool Parse(const std::string& text);
    ChannelListError Error() const noexcept { return m_error; }

    const std::vector<LiveChannel>& Channels() const noexcept { return m_channels; }
    // The channel of `playId` (ASCII case aside); null when not listed.
    const LiveChannel* Find(const std::string& playId) const;
    // The same, but null as well for a channel off the air.
    const LiveChannel* FindOnAir(const std::string& playId) const;
    bool IsOnAir(const std::string& playId) const { return FindOnAir(playId) != nullptr; }

private:
    std::vector<LiveChannel> m_channels;
    ChannelListError m_error = ChannelListError::None;
};

// Whether `state` marks a channel off the air.
bool IsOffAirState(const std::string& state);

// The server path of a channel's stream, "/vexalive/<play id>.mjpg", with
// every byte of the id outside the unreserved set (letters, digits, "-._~")
// and '@' percent-encoded, so that an id from the channel package can never
// leave its folder or add a query. Empty for an empty id or one over
// kMaxPlayIdBytes.
std::string LiveStreamPath(const std::string& playId);

// The path of the channel list.
constexpr char kChannelListPath[] = "/vexalive/channels.txt";

}  // namespace vexa::component
