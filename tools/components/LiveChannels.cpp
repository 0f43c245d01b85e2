// Reading the live server's channel list.
#include "tools/components/LiveChannels.h"

namespace vexa::component {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated fields of `line`.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size()) break;
        const size_t begin = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        fields.push_back(line.substr(begin, i - begin));
    }
    return fields;
}

bool ReadNumber(const std::string& text, long& number) {
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxChannelNumber) return false;
    number = value;
    return true;
}

}  // namespace

const char* ChannelListErrorText(ChannelListError error) {
    switch (error) {
    case ChannelListError::None: return "no error";
    case ChannelListError::TooLarge: return "the channel list is too large";
    case ChannelListError::TooMany: return "the channel list names too many channels";
    case ChannelListError::BadLine: return "a line of the channel list is malformed";
    case ChannelListError::BadNumber: return "a channel number is malformed";
    case ChannelListError::DuplicateId: return "a play id is listed twice";
    case ChannelListError::BinaryText: return "the channel list is not text";
    }
    return "unknown error";
}

bool CLiveChannelList::Parse(const std::string& text) {
    m_channels.clear();
    m_error = ChannelListError::None;
    const auto fail = [this](ChannelListError error) {
        m_channels.clear();
        m_error = error;
        return false;
    };
    if (text.size() > kMaxChannelListBytes) return fail(ChannelListError::TooLarge);
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::vector<LiveChannel> channels;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail(ChannelListError::BinaryText);
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields.size() != 3 || fields[0].size() > kMaxPlayIdBytes || fields[1].size() > kMaxStateBytes)
            return fail(ChannelListError::BadLine);
        LiveChannel channel;
        channel.playId = fields[0];
        channel.state = fields[1];
        if (!ReadNumber(fields[2], channel.number)) return fail(ChannelListError::BadNumber);
        for (const LiveChannel& known : channels)
            if (SameIgnoringAsciiCase(known.playId, channel.playId)) return fail(ChannelListError::DuplicateId);
        if (channels.size() == kMaxListedChannels) return fail(ChannelListError::TooMany);
        channels.push_back(std::move(channel));
    }
    m_channels = std::move(channels);
    return true;
}

const LiveChannel* CLiveChannelList::Find(const std::string& playId) const {
    for (const LiveChannel& channel : m_channels)
        if (SameIgnoringAsciiCase(channel.playId, playId)) return &channel;
    return nullptr;
}

const LiveChannel* CLiveChannelList::FindOnAir(const std::string& playId) const {
    const LiveChannel* channel = Find(playId);
    return channel && !IsOffAirState(channel->state) ? channel : nullptr;
}

bool IsOffAirState(const std::string& state) { return SameIgnoringAsciiCase(state, "offair"); }

std::string LiveStreamPath(const std::string& playId) {
    if (playId.empty() || playId.size() > kMaxPlayIdBytes) return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string path = "/vexalive/";
    for (const char c : playId) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '@';
        if (plain) {
            path += c;
        } else {
            path += '%';
            path += kHex[byte >> 4];
            path += kHex[byte & 0x0F];
        }
    }
    // "." and ".." stay inside the folder: they gain a suffix, so they are
    // never a path segment of their own.
    return path + ".mjpg";
}

}  // namespace vexa::component
