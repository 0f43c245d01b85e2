// Reading the live channel list and the channels' clips, writing the parts
// of a stream, and placing a request path in the live folder.
#include "tools/demo_feeds/LiveChannels.h"

#include "framework/FileNameRules.h"
#include "tools/demo_feeds/FeedList.h"
#include "tools/components/MjpegStream.h"

#include <cstring>

namespace vexa {
namespace {

bool IsPlayIdByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '@';
}

bool ReadNumber(const std::string& text, unsigned long& number) {
    if (text.empty() || text.size() > 6) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return number >= 1 && number <= kMaxLiveNumber;
}

bool ReadState(const std::string& text, LiveState& state) {
    if (text == "live") state = LiveState::Live;
    else if (text == "offair") state = LiveState::OffAir;
    else if (text == "area") state = LiveState::Area;
    else return false;
    return true;
}

// Collects the frames the splitter hands over.
class CFrameSink : public component::CMultipartSplitter::Sink {
public:
    explicit CFrameSink(std::vector<std::string>& frames) : m_frames(frames) {}
    bool OnPart(component::MultipartPart& part) override {
        m_frames.emplace_back(part.body.begin(), part.body.end());
        return true;
    }

private:
    std::vector<std::string>& m_frames;
};

bool EqualNoCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && SameFileName(a, b);
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

bool IsLivePlayId(const std::string& playId) {
    if (playId.empty() || playId.size() > kMaxLivePlayId) return false;
    for (char c : playId) {
        if (!IsPlayIdByte(c)) return false;
    }
    return IsSafeBareFileName(playId + kLiveClipExtension) && playId[0] != '.';
}

bool ReadLiveChannelList(const std::string& text, std::vector<LiveChannel>& channels, std::string& error) {
    channels.clear();
    if (text.size() > kMaxLiveList) {
        error = "the channel list is over " + std::to_string(kMaxLiveList) + " bytes";
        return false;
    }
    std::vector<LiveChannel> read;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        const std::string where = "channel list line " + std::to_string(lineNumber) + ": ";
        const std::vector<std::string> fields = SplitTabs(line);
        LiveChannel channel;
        if (fields.size() != 3) {
            error = where + "play id, state and number separated by tabs expected";
            return false;
        }
        channel.playId = fields[0];
        if (!IsLivePlayId(channel.playId)) {
            error = where + "unsuitable play id";
            return false;
        }
        if (!ReadState(fields[1], channel.state)) {
            error = where + "the state is live, offair or area";
            return false;
        }
        if (!ReadNumber(fields[2], channel.number)) {
            error = where + "the number is a decimal from 1 to " + std::to_string(kMaxLiveNumber);
            return false;
        }
        for (const LiveChannel& other : read) {
            if (other.playId == channel.playId || other.number == channel.number) {
                error = where + "play id or number listed twice";
                return false;
            }
        }
        if (read.size() == kMaxLiveChannels) {
            error = where + "more than " + std::to_string(kMaxLiveChannels) + " channels";
            return false;
        }
        read.push_back(std::move(channel));
    }
    channels.swap(read);
    return true;
}

bool SplitLiveClip(const std::string& clip, std::vector<std::string>& frames, std::string& error) {
    frames.clear();
    if (clip.size() > kMaxLiveClip) {
        error = "the clip is over " + std::to_string(kMaxLiveClip) + " bytes";
        return false;
    }
    std::vector<std::string> split;
    CFrameSink sink(split);
    component::CMultipartSplitter splitter(kLiveBoundary, sink, kMaxLiveFrame);
    splitter.Feed(clip.data(), clip.size());
    splitter.Finish();
    if (splitter.State() != component::MultipartState::Ended) {
        error = std::string("the clip does not split: ") + component::MultipartErrorText(splitter.Error());
        return false;
    }
    if (split.empty()) {
        error = "the clip has no frame";
        return false;
    }
    frames.swap(split);
    return true;
}

std::string LiveFramePart(const std::string& jpeg) {
    std::string part = std::string("--") + kLiveBoundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                       std::to_string(jpeg.size()) + "\r\n\r\n";
    part.reserve(part.size() + jpeg.size() + 2);
    part += jpeg;
    part += "\r\n";
    return part;
}

std::string LiveClosingDelimiter() { return std::string("--") + kLiveBoundary + "--\r\n"; }

LivePath ClassifyLivePath(const std::string& path, std::string& playId) {
    playId.clear();
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        // A name of dots and blanks alone other than "." and "..": how a
        // file system reads it is not worth guessing.
        if (name.find_first_not_of(". ") == std::string::npos && name != "..") return LivePath::Unknown;
        // Windows drops the dots and blanks a name ends in ("a." is "a").
        if (name != "..") {
            while (name.back() == '.' || name.back() == ' ') name.pop_back();
        }
        if (name == "..") {
            // Above the root: nothing the server should serve, least of
            // all a file it would find after all.
            if (names.empty()) return LivePath::Unknown;
            names.pop_back();
            continue;
        }
        names.push_back(std::move(name));
    }
    if (names.empty() || !EqualNoCase(names[0], kLiveFolderName)) return LivePath::Outside;
    if (names.size() != 2) return LivePath::Unknown;
    const std::string& name = names[1];
    if (EqualNoCase(name, "channels.txt")) return LivePath::List;
    if (!EndsWith(name, kLiveClipExtension)) return LivePath::Unknown;
    const std::string id = name.substr(0, name.size() - std::strlen(kLiveClipExtension));
    if (!IsLivePlayId(id)) return LivePath::Unknown;
    playId = id;
    return LivePath::Clip;
}

}  // namespace vexa
