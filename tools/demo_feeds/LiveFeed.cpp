// The live feed's programme announcements, one per stamp minute in turn.
#include "tools/demo_feeds/LiveFeed.h"

#include <vector>

namespace vexa {
namespace {

struct LiveProgramme {
    const char* title;
    const char* description;
    const char* page;
};

const LiveProgramme kProgrammes[] = {
    {"《早安快车》Morning Express", "今日要闻、路况与天气，一杯咖啡的时间看懂今天。", "/pages/news.html"},
    {"城市篮球联赛 Live", "第三节比分胶着，点击进入高清直播间。Courtside cam on.", "/pages/sports.html"},
    {"《午间剧场》Noon Theatre", "港湾题材剧集连播，今天播出第 12、13 集。", "/pages/movies.html"},
    {"天气快报 Weather Flash", "未来两小时局部有阵雨，出门请带伞。Rain later, take an umbrella.", "/pages/weather.html"},
    {"《音乐现场》Live Session", "独立乐队「北岸灯塔」不插电专场，正在直播。", "/pages/music.html"},
    {"少儿动画《小云朵》", "新一集《云朵去旅行》开播啦！Kids corner is on air.", "/pages/kids.html"},
    {"《环球视野》World View", "今晚聚焦海洋保护：Ocean special 特别节目。", "/pages/news.html"},
    {"游戏之夜 Game Night", "周末网页小游戏挑战赛开始报名，赢取节目周边。", "/pages/games.html"},
};
constexpr UnixTime kProgrammeCount = sizeof(kProgrammes) / sizeof(kProgrammes[0]);

// Floor division: minutes before 1970 still step one by one.
UnixTime MinuteOf(UnixTime time) {
    return time >= 0 ? time / kLiveItemSpacing : -((-time + kLiveItemSpacing - 1) / kLiveItemSpacing);
}

}  // namespace

UnixTime FirstLiveStamp(UnixTime now) {
    return (MinuteOf(now) + 1) * kLiveItemSpacing;
}

std::string LiveFeedText(UnixTime now, const std::string& baseUrl) {
    FeedChannelText channel;
    channel.title = "直播快讯 Live Now";
    channel.link = baseUrl + "/pages/news.html";
    channel.description = "演示服务器实时生成的节目快讯，每分钟一条。Generated on every request.";
    channel.language = "zh-cn";
    channel.lastBuildDate = FormatGmtDate(now);
    channel.generator = "vexademoserver";
    channel.ttl = "1";

    // Oldest first: the launcher queues a feed's notices in document order.
    std::vector<FeedItemText> items;
    for (int i = 0; i < kLiveItemCount; ++i) {
        const UnixTime stamp = FirstLiveStamp(now) + i * kLiveItemSpacing;
        const UnixTime minute = MinuteOf(stamp);
        const LiveProgramme& programme = kProgrammes[((minute % kProgrammeCount) + kProgrammeCount) % kProgrammeCount];
        FeedItemText item;
        item.title = programme.title;
        item.link = baseUrl + programme.page;
        item.description = programme.description;
        item.author = "直播编辑部";
        item.pubDate = FormatGmtDate(stamp);
        item.guid = baseUrl + kLiveFeedPath + "#" + std::to_string(minute);
        items.push_back(item);
    }
    return WriteRssText(channel, items);
}

}  // namespace vexa
