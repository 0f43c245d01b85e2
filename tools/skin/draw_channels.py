#!/usr/bin/python3
"""Draws the demo channels of the live player, writes the channel table the
publisher reads and the web pages of the player's panel.

    draw_channels.py OUT_DIR [--sheet SHEET.png]

The channels, in list order:

    id      name       play id               picture            state
    ------  ---------  --------------------  -----------------  ---------------
    vexa01  VEXA 新闻  vexa-news             ch_news.jpg?v=2    plays 320 x 240
    vexa02  VEXA 体育  vexa-sports@640x480   ch_sports.jpg      plays 640 x 480
    vexa03  VEXA 影院  vexa-movies@480x272   ch_movies.jpg      plays 480 x 272
    vexa04  VEXA 音乐  vexa-music            ch_music.jpg       plays 320 x 240
    vexa05  VEXA 少儿  vexa-kids             ch_kids.jpg        plays, no chat room
    vexa06  VEXA 天气  vexa-weather-offair   ch_weather.jpg     off the air
    vexa07  VEXA 海外  vexa-world-area       ch_world.jpg       refused in the region
    vexa08  VEXA 游戏  vexa-games@400x300    ch_games.jpg       plays 400 x 300

The stand-in player control reads the play ids: "offair" anywhere means off
the air, "area" anywhere refused in the viewer's region, a trailing
"@WxH" the video size (320 x 240 otherwise). The news channel's picture
carries a query, which the player drops when it names its cached copy.

Written to OUT_DIR:
  - the eight channel pictures, 73 x 17 (the player stretches a picture
    into 73 x 17 pixels, so at this size nothing is scaled): baseline JPEG
    without chroma subsampling;
  - "channels.tsv": the table the publisher turns into the channel package,
    tab-separated UTF-8 (the format is described in
    tools/demo_feeds/ChannelList.h);
  - "site/": the player panel's pages, laid out as on the content server:
    "vexa_hot/hot.html" (hot news), "vexa_hot/help.html" (the default chat
    room and help), "vexa_hot/table.html" (match schedule),
    "ClientHtmlSrc/TimeXml/list2.html" (today's programmes on every
    channel, the page shown before a channel is chosen), and per channel its
    programme list "ClientHtmlSrc/TimeXml/<id>.html" and (except one) its
    chat room "vexa_hot/chat/<id>.html".
The pages are UTF-8, self-contained, and fit the panel's page area
(335 x 160, no scroll bars).

With --sheet a preview is saved as PNG: the pictures four times enlarged,
and the rows as the channel list paints them.

Needs only Python 3 and Pillow; the glyphs come from draw_tiles.py.
"""
import argparse
import html
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFont

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_tiles as T  # noqa: E402

WHITE = (255, 255, 255)
PICTURE_SIZE = (73, 17)
VERSION = "2008120801"
# The chat room the player falls back to when a channel's chat is closed.
DEFAULT_CHAT = "/vexa_hot/help.html"

# id, name, short name (on the picture), play id, picture (with its query),
# plate left colour, plate right colour, glyph (from draw_tiles.py), chat room
CHANNELS = [
    ("vexa01", "VEXA 新闻", "新闻", "vexa-news", "ch_news.jpg?v=2",
     (64, 96, 214), (26, 40, 128), "news", True),
    ("vexa02", "VEXA 体育", "体育", "vexa-sports@640x480", "ch_sports.jpg",
     (52, 160, 86), (14, 88, 56), "sports", True),
    ("vexa03", "VEXA 影院", "影院", "vexa-movies@480x272", "ch_movies.jpg",
     (132, 82, 206), (62, 32, 132), "movies", True),
    ("vexa04", "VEXA 音乐", "音乐", "vexa-music", "ch_music.jpg",
     (208, 70, 136), (118, 24, 84), "music", True),
    ("vexa05", "VEXA 少儿", "少儿", "vexa-kids", "ch_kids.jpg",
     (238, 142, 40), (178, 76, 16), "kids", False),
    ("vexa06", "VEXA 天气", "天气", "vexa-weather-offair", "ch_weather.jpg",
     (60, 150, 222), (22, 86, 168), "weather", True),
    ("vexa07", "VEXA 海外", "海外", "vexa-world-area", "ch_world.jpg",
     (30, 158, 170), (10, 82, 110), "webtv", True),
    ("vexa08", "VEXA 游戏", "游戏", "vexa-games@400x300", "ch_games.jpg",
     (214, 76, 66), (132, 26, 40), "games", True),
]


def channel_state(playid):
    """"offair", "area" or "live": what the play id says, read as the stand-in
    player control reads it."""
    if "offair" in playid:
        return "offair"
    if "area" in playid:
        return "area"
    return "live"


def video_size(playid):
    """The video size a trailing "@WxH" of the play id names; 320 x 240
    without one."""
    _, at, size = playid.rpartition("@")
    if at:
        w, x, h = size.partition("x")
        if x and w.isdigit() and h.isdigit():
            return int(w), int(h)
    return 320, 240


def list_path(cid):
    return "/ClientHtmlSrc/TimeXml/%s.html" % cid


def chat_path(cid):
    return "/vexa_hot/chat/%s.html" % cid


def picture_file(picture):
    return picture.split("?", 1)[0]


# ---------------------------------------------------------------------------
# Pictures


def load_font(size):
    try:
        return ImageFont.truetype("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", size)
    except OSError:
        return T.load_font(size)


def glyph_icon(glyph, side):
    """A tile glyph cut to its outline and fitted into side x side: white
    mask and accent mask (or None) with its colour."""
    white, accent = T.new_mask(), T.new_mask()
    colour = T.GLYPHS[glyph](T.Pen(white), T.Pen(accent))
    shape = ImageChops.lighter(white, accent)
    box = shape.getbbox()
    size = max(box[2] - box[0], box[3] - box[1])
    cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
    crop = (cx - size // 2, cy - size // 2, cx - size // 2 + size, cy - size // 2 + size)
    white = white.crop(crop).resize((side, side), Image.LANCZOS)
    accent = accent.crop(crop).resize((side, side), Image.LANCZOS) if colour else None
    return white, accent, colour


def draw_picture(left, right, glyph, short):
    """A channel badge: a plate shaded from left to right with a light top
    edge, the glyph in a dark round well at the left, and the short name.
    The row's play and chat buttons stand over the last ten pixels, so
    everything that must be read keeps to the left 62."""
    w, h = PICTURE_SIZE
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for x in range(w):
        d.line([(x, 0), (x, h - 1)], fill=T.mix(left, right, x / (w - 1)))
    # light top edge and a dark bottom edge give the plate some relief
    for x in range(w):
        top = img.getpixel((x, 0))
        img.putpixel((x, 0), T.mix(top, WHITE, 0.35))
        bottom = img.getpixel((x, h - 1))
        img.putpixel((x, h - 1), T.mix(bottom, (0, 0, 0), 0.35))

    # the glyph's well: a circle a little darker than the plate, drawn large
    # and scaled down for a smooth edge
    ss = 8
    well = Image.new("L", (17 * ss, 17 * ss), 0)
    ImageDraw.Draw(well).ellipse([ss, ss, 16 * ss - 1, 16 * ss - 1], fill=255)
    well = well.resize((17, 17), Image.LANCZOS)
    img.paste(T.mix(right, (0, 0, 0), 0.35), (1, 0), T.scaled(well, 200))
    white, accent, colour = glyph_icon(glyph, 11)
    img.paste(WHITE, (4, 3), white)
    if accent is not None:
        img.paste(colour, (4, 3), accent)

    # the short name, drawn at its final size so the font's hinting keeps
    # the strokes on whole pixels; a one-pixel shadow under it
    font = load_font(13)
    x, y = 21, 1
    d.text((x + 1, y + 1), short, font=font, fill=T.mix(right, (0, 0, 0), 0.5))
    d.text((x, y), short, font=font, fill=WHITE)
    # three short bars after the name, like a broadcast badge's signal mark
    bx = x + round(d.textlength(short, font=font)) + 4
    for i, bar in enumerate((4, 7, 10)):
        d.rectangle([bx + i * 3, 13 - bar, bx + i * 3 + 1, 13], fill=T.mix(WHITE, right, 0.25))
    return img


# ---------------------------------------------------------------------------
# The table


def tsv_field(text):
    if any(c in text for c in "\t\r\n"):
        raise ValueError("channel text holds a tab or line break: %r" % text)
    return text


def write_table(out):
    lines = [
        "# version\tTEXT",
        "# nullchatroom\tURL",
        "# channel\tname\tid\tpicture\tplayid\tlisturl\tchatroomurl",
        "version\t" + VERSION,
        "nullchatroom\t" + DEFAULT_CHAT,
    ]
    for cid, name, _short, playid, picture, _l, _r, _g, chat in CHANNELS:
        fields = ("channel", name, cid, picture, playid, list_path(cid), chat_path(cid) if chat else "")
        lines.append("\t".join(tsv_field(t) for t in fields))
    (out / "channels.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")


# ---------------------------------------------------------------------------
# Pages: 335 x 160 pixels without scroll bars, in the panel's colours.

STYLE = """
html, body { margin: 0; padding: 0; overflow: hidden; }
body { background: #0e1c38; color: #dce6f6; font: 12px/18px "SimSun", "宋体", sans-serif; }
h1 { margin: 0; padding: 3px 8px; font-size: 12px; line-height: 16px; color: #ffffff;
     background: #1c3766; border-bottom: 1px solid #46b4f0; }
h1 span { float: right; font-weight: normal; color: #9fb4d6; }
ul { margin: 0; padding: 4px 8px; list-style: none; }
li { white-space: nowrap; overflow: hidden; }
li b { color: #46b4f0; font-weight: normal; margin-right: 6px; }
li.now { color: #ffffff; background: #1a3260; }
li.now b { color: #ffd75a; }
table { border-collapse: collapse; margin: 4px 8px; width: 319px; }
th { color: #9fb4d6; font-weight: normal; text-align: left; border-bottom: 1px solid #2c4876; }
td, th { padding: 0 4px; line-height: 17px; white-space: nowrap; }
td i { color: #46b4f0; font-style: normal; }
table.now td { width: 50%; line-height: 26px; }
table.now b { color: #46b4f0; font-weight: normal; }
p { margin: 3px 8px; line-height: 16px; }
.who { color: #46b4f0; }
.sys { color: #9fb4d6; }
form { margin: 0; padding: 2px 8px; position: absolute; bottom: 0; left: 0; right: 0;
       background: #162b52; border-top: 1px solid #2c4876; }
input.say { width: 250px; font-size: 12px; }
"""

PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>{style}</style>
</head>
<body>
<h1>{heading}</h1>
{body}
</body>
</html>
"""

HOT_NEWS = [
    ("08:05", "城市篮球联赛总决赛今晚开打，体育频道全程直播"),
    ("09:30", "周末电影夜：《雾港来信》周六 20:00 首播"),
    ("10:12", "寒潮南下，北方大部气温下降 6 至 8 摄氏度"),
    ("11:40", "少儿动画《小云朵》第二季全 26 集已上线"),
    ("13:15", "城市马拉松周日 07:00 鸣枪，沿途 12 个机位直播"),
    ("15:00", "《星期五音乐现场》独立乐队「北岸灯塔」不插电专场"),
]

MATCHES = [
    ("12-08", "19:35", "江城猎鹰", "海湾巨浪", "篮球 总决赛"),
    ("12-09", "15:00", "北岸联", "山城竞技", "足球 联赛"),
    ("12-10", "20:00", "东湖飞鱼", "南港灯塔", "排球 半决赛"),
    ("12-12", "19:30", "海湾巨浪", "江城猎鹰", "篮球 总决赛"),
    ("12-13", "14:00", "青河队", "白石队", "乒乓球 团体"),
    ("12-14", "07:00", "城市马拉松", "", "全程直播"),
]

# Each channel's day: time, programme; the one marked True is on now.
SCHEDULES = {
    "vexa01": [("06:00", "早间新闻"), ("08:00", "新闻速递"), ("12:00", "午间新闻", True),
               ("13:00", "财经观察"), ("18:00", "城市晚报"), ("22:00", "夜间新闻")],
    "vexa02": [("09:00", "体育早报"), ("10:30", "上周赛事回顾"), ("14:00", "乒乓球团体赛", True),
               ("17:00", "篮球训练营"), ("19:35", "城市篮球联赛总决赛"), ("22:00", "体育夜话")],
    "vexa03": [("10:00", "经典影库：《山那边的灯》"), ("13:30", "新片速递"), ("14:00", "《海上来客》", True),
               ("16:30", "幕后故事"), ("20:00", "周末电影夜：《雾港来信》"), ("22:30", "午夜剧场")],
    "vexa04": [("08:00", "清晨歌单"), ("11:00", "排行榜", True), ("14:00", "乐器课堂"),
               ("18:00", "城市民谣"), ("21:30", "星期五音乐现场"), ("23:00", "夜曲")],
    "vexa05": [("07:30", "早安小朋友"), ("09:00", "动画《小云朵》"), ("10:30", "手工课", True),
               ("15:00", "科学小实验"), ("18:00", "动画《小云朵》第二季"), ("19:30", "睡前故事")],
    "vexa06": [("06:30", "城市天气"), ("12:30", "全国天气", True), ("18:30", "一周天气展望"),
               ("21:00", "出行天气")],
    "vexa07": [("08:00", "海外视野"), ("11:00", "环球旅行", True), ("15:00", "异乡美食"),
               ("20:00", "海外纪录片"), ("23:00", "世界新闻")],
    "vexa08": [("10:00", "游戏快报"), ("13:00", "新手教学", True), ("16:00", "高手对决"),
               ("20:00", "联赛直播"), ("23:30", "游戏夜话")],
}

CHATS = {
    "vexa01": [("小林", "午间新闻的画面很清楚"), ("阿杰", "寒潮要来了，大家注意保暖"), ("主持人", "欢迎留言提问")],
    "vexa02": [("球迷老王", "今晚总决赛谁会赢？"), ("猎鹰加油", "江城猎鹰必胜！"), ("阿海", "巨浪的防守更稳")],
    "vexa03": [("影迷", "《雾港来信》预告片太好看了"), ("小雨", "周六晚上一起看"), ("老陈", "求重播《山那边的灯》")],
    "vexa04": [("阿乐", "北岸灯塔的新歌很好听"), ("小北", "排行榜第一名实至名归"), ("琴童", "乐器课堂学到了")],
    "vexa06": [("值班员", "本频道暂停播出，敬请期待"), ("小周", "什么时候恢复直播？")],
    "vexa07": [("旅行者", "环球旅行这期拍得真美"), ("阿月", "本地无法收看，只能留言了")],
    "vexa08": [("玩家一号", "高手对决几点开始？"), ("小白", "新手教学很实用"), ("主持人", "今晚 20:00 联赛直播")],
}


def page(title, heading, body, aside=""):
    # The note floats at the right; it comes first so that older engines
    # keep it on the heading's line.
    if aside:
        heading = "<span>%s</span>%s" % (html.escape(aside), heading)
    return PAGE.format(title=html.escape(title), heading=heading, style=STYLE, body=body)


def items(rows):
    out = []
    for row in rows:
        now = len(row) > 2 and row[2]
        cls = ' class="now"' if now else ""
        out.append("<li%s><b>%s</b>%s</li>" % (cls, html.escape(row[0]), html.escape(row[1])))
    return "<ul>\n" + "\n".join(out) + "\n</ul>"


def chat_body(lines, welcome):
    rows = ['<p class="sys">%s</p>' % html.escape(welcome)]
    rows += ['<p><span class="who">%s：</span>%s</p>' % (html.escape(w), html.escape(t)) for w, t in lines]
    # The box is only for show: the demo server keeps no messages.
    rows.append('<form action="#" onsubmit="return false;">'
                '<input class="say" type="text" maxlength="60" value=""> <input type="submit" value="发送"></form>')
    return "\n".join(rows)


def write_pages(out):
    site = out / "site"
    for folder in ("vexa_hot/chat", "ClientHtmlSrc/TimeXml"):
        (site / folder).mkdir(parents=True, exist_ok=True)

    def save(path, text):
        (site / path.lstrip("/")).write_text(text, encoding="utf-8")

    save("/vexa_hot/hot.html", page("热点新闻", "热点新闻", items(HOT_NEWS), "12 月 8 日"))
    help_body = (
        '<p class="sys">欢迎来到 VEXA 直播聊天室。</p>\n'
        "<p>单击右侧的频道查看节目预告，双击开始收看。</p>\n"
        "<p>频道右上角的按钮打开它的聊天室，再点一次回到这里。</p>\n"
        '<p class="sys">灰色的播放按钮表示频道暂时无法收看。</p>')
    save(DEFAULT_CHAT, page("聊天室与帮助", "聊天室 · 使用帮助", help_body))
    table = ["<table>", "<tr><th>日期</th><th>时间</th><th>对阵</th><th>项目</th></tr>"]
    for day, time, home, away, kind in MATCHES:
        match = html.escape(home) + (' <i>对</i> ' + html.escape(away) if away else "")
        table.append("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>"
                     % (day, time, match, html.escape(kind)))
    table.append("</table>")
    save("/vexa_hot/table.html", page("赛程表", "赛程表", "\n".join(table), "本周"))

    # What is on now on every channel, two channels to a row.
    cells = []
    for cid, _name, short, *_rest in CHANNELS:
        now = next(row for row in SCHEDULES[cid] if len(row) > 2)
        cells.append("<td><b>%s</b> %s %s</td>" % (html.escape(short), now[0], html.escape(now[1])))
    rows = ["<tr>%s</tr>" % "".join(cells[i:i + 2]) for i in range(0, len(cells), 2)]
    save("/ClientHtmlSrc/TimeXml/list2.html",
         page("节目预告", "节目预告", '<table class="now">\n%s\n</table>' % "\n".join(rows), "各频道正在播出"))

    for cid, name, _short, playid, _pic, _l, _r, _g, chat in CHANNELS:
        note = {"offair": "（暂停播出）", "area": "（仅限部分地区）"}.get(channel_state(playid), "")
        save(list_path(cid), page(name + " 节目预告", html.escape(name) + " 节目预告" + note,
                                  items(SCHEDULES[cid]), "今天"))
        if chat:
            save(chat_path(cid), page(name + " 聊天室", html.escape(name) + " 聊天室",
                                      chat_body(CHATS[cid], "欢迎进入%s聊天室，请文明发言。" % name)))


# ---------------------------------------------------------------------------
# Preview


def write_sheet(pictures, path):
    import player_layout as PL  # noqa: E402
    import player_pictures as PP  # noqa: E402

    C = PL.CHANNELBAR
    bar = PP.draw_channelbar()
    scale, pad = 4, 8
    w, h = PICTURE_SIZE
    font = load_font(12)
    rows_x = pad * 2 + w * scale
    sheet = Image.new("RGB", (rows_x + 2 * (99 + pad), pad + len(pictures) * (h * scale + pad)),
                      PL.PALETTE["panel_ground"])
    for i, (name, pic) in enumerate(pictures):
        y = pad + i * (h * scale + pad)
        sheet.paste(pic.resize((w * scale, h * scale), Image.NEAREST), (pad, y))
        for column, hot in enumerate((False, True)):
            row = bar.crop(C["rects"]["row_hot" if hot else "row"])
            row.paste(pic, C["picture"][:2])
            d = ImageDraw.Draw(row)
            nx0, ny0, nx1, _ = C["name"]
            tw = d.textlength(name, font=font)
            d.text((nx0 + (nx1 - nx0 - tw) / 2, ny0), name, font=font,
                   fill=C["name_colour_selected"] if hot else C["name_colour"])
            row.paste(bar.crop(C["rects"]["play"]).crop((0, 0, 14, 12)), C["play_button"][:2])
            row.paste(bar.crop(C["rects"]["chat"]).crop((0, 0, 14, 12)), C["chat_button"][:2])
            sheet.paste(row, (rows_x + column * (99 + pad), y + (h * scale - 43) // 2))
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description="Draws the demo channels and the player panel's pages.")
    parser.add_argument("out", help="output folder")
    parser.add_argument("--sheet", help="also save a preview PNG here")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    pictures = []
    for _cid, name, short, _playid, picture, left, right, glyph, _chat in CHANNELS:
        img = draw_picture(left, right, glyph, short)
        img.save(out / picture_file(picture), "JPEG", quality=95, subsampling=0, optimize=False,
                 progressive=False)
        pictures.append((name, img))
    write_table(out)
    write_pages(out)
    if args.sheet:
        write_sheet(pictures, args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
