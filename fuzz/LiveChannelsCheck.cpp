// The live server's channel list on arbitrary bytes, and the stream path of
// every id it yields and of the input itself: a list read twice reads the
// same; what it holds keeps its caps, has no blank or control byte in an id
// or state and no id twice; and every path stays one name in "/vexalive/".
#include "fuzz/FuzzCheck.h"
#include "tools/components/LiveChannels.h"

namespace vexa::fuzz {
namespace {

using component::CLiveChannelList;
using component::LiveChannel;

bool IsPathByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '@' || c == '%';
}

std::string CheckPath(const std::string& id) {
    const std::string path = component::LiveStreamPath(id);
    if (id.empty() || id.size() > component::kMaxPlayIdBytes) return path.empty() ? "" : "a path for an unusable id";
    const std::string prefix = "/vexalive/";
    const std::string suffix = ".mjpg";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + suffix.size() + 1 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "a stream path outside its folder: " + path;
    const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsPathByte(name[i])) return "a stream path with an unsafe byte: " + path;
        if (name[i] == '%' && (i + 2 >= name.size() + 0 || !isxdigit(static_cast<unsigned char>(name[i + 1])) ||
                               !isxdigit(static_cast<unsigned char>(name[i + 2]))))
            return "a broken escape in a stream path: " + path;
    }
    return "";
}

}  // namespace

std::string CheckLiveChannels(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLiveChannelList first;
    CLiveChannelList second;
    const bool ok = first.Parse(text);
    if (second.Parse(text) != ok || first.Error() != second.Error()) return "two readings differ";
    if (!ok && !first.Channels().empty()) return "a failed reading kept channels";
    if (ok && first.Error() != component::ChannelListError::None) return "a reading succeeded with an error";
    if (first.Channels().size() > component::kMaxListedChannels) return "too many channels";
    for (size_t i = 0; i < first.Channels().size(); ++i) {
        const LiveChannel& channel = first.Channels()[i];
        if (channel.playId.empty() || channel.playId.size() > component::kMaxPlayIdBytes) return "an id over its cap";
        if (channel.state.empty() || channel.state.size() > component::kMaxStateBytes) return "a state over its cap";
        if (channel.number < 0 || channel.number > component::kMaxChannelNumber) return "a number out of range";
        for (const std::string* field : {&channel.playId, &channel.state})
            for (const char c : *field)
                if (static_cast<unsigned char>(c) <= 0x20) return "a blank or control byte in a field";
        if (first.Find(channel.playId) != &channel) return "an id found as another channel";
        const std::string complaint = CheckPath(channel.playId);
        if (!complaint.empty()) return complaint;
    }
    return CheckPath(text.substr(0, 200));
}

}  // namespace vexa::fuzz
