#!/usr/bin/python3
"""Draws the pictures of the demo feeds and writes the feed list the
publisher reads.

    draw_feeds.py OUT_DIR

The feeds, in the order the subscription list names them:

    path                 refresh  what
    -------------------  -------  ------------------------------------------
    /rss/programmes.xml  5 min    programme announcements (written)
    /rss/sports.xml      30 min   sports coverage (written)
    /rss/live.xml        1 min    made by the demo server on every request

Items carry their dates as offsets from the time of publishing. An item with
an endDate still ahead is shown once on the launcher's first look at its
feed; an older item without one is not shown at all (the launcher only shows
what was published after it first read the subscription list). The live
feed brings a new item every minute.

Written to OUT_DIR:
  - the pictures: "notice_movie.jpg" and "notice_match.jpg" (78 x 68, the
    size a notice shows a picture at) and "rss_logo.jpg" (88 x 31, the
    channels' picture), baseline JPEG like the tiles;
  - "feeds.tsv": the list, one record a line, tab-separated UTF-8 (the
    format is described in tools/demo_feeds/FeedList.h).
Links point at the pages the tile generator (draw_tiles.py) writes.

Needs only Python 3 and Pillow; the shapes come from draw_tiles.py.
"""
import argparse
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_tiles as T  # noqa: E402

SS = T.SS
WHITE = (255, 255, 255)
NOTICE_SIZE = (78, 68)
LOGO_SIZE = (88, 31)

# picture, size, plate top, plate bottom, glyph (from draw_tiles.py)
PICTURES = [
    ("notice_movie.jpg", NOTICE_SIZE, (148, 100, 222), (56, 30, 128), "movies"),
    ("notice_match.jpg", NOTICE_SIZE, (76, 186, 104), (16, 96, 60), "sports"),
    ("rss_logo.jpg", LOGO_SIZE, (58, 150, 236), (16, 62, 160), "webtv"),
]

# feed   path  refreshminute  title  link  description  picture
# item   title  link  description  author  pubDate  endDate  displaytime  picture
# live   path  refreshminute  title  link  description
FEEDS = [
    ("feed", "/rss/programmes.xml", "5", "节目预告 Programme Guide", "/pages/movies.html",
     "本周精选节目与首播提醒。This week's picks.", "rss_logo.jpg"),
    ("item", "周末电影夜：《雾港来信》", "/pages/movies.html",
     "周六 20:00 首播。一封迟到三十年的信，A harbour town remembers.", "影视频道",
     "-3h", "+60d", "12", "notice_movie.jpg"),
    ("item", "《星期五音乐现场》", "/pages/music.html",
     "独立乐队「北岸灯塔」Friday 21:30 不插电专场，不见不散。", "音乐频道",
     "-5h", "+45d", "", ""),
    ("item", "少儿动画《小云朵》第二季", "/pages/kids.html",
     "第二季全 26 集已上线，Kids corner 每天 18:00 更新。", "少儿频道",
     "-2d", "", "", ""),
    ("feed", "/rss/sports.xml", "30", "赛事直播 Sports Live", "/pages/sports.html",
     "联赛直播、赛程与集锦。Scores and highlights.", "rss_logo.jpg"),
    ("item", "城市篮球联赛总决赛 Final", "/pages/sports.html",
     "今晚 19:35 开打，高清直播加赛后集锦。Tip-off at 19:35.", "体育频道",
     "-1h", "+30d", "8", "notice_match.jpg"),
    ("item", "城市马拉松全程直播", "/pages/sports.html",
     "周日 07:00 鸣枪起跑，沿途 12 个机位全程直播。", "体育频道",
     "-1d", "+60d", "", ""),
    ("item", "上周赛事回顾 Weekly Recap", "/pages/sports.html",
     "一周进球、绝杀与最佳防守集锦。", "体育频道",
     "-6d", "", "", ""),
    ("live", "/rss/live.xml", "1", "直播快讯 Live Now", "/pages/news.html",
     "演示服务器实时生成的节目快讯，每分钟一条。"),
]


def draw_picture(size, top, bottom, glyph):
    """A gradient plate with a tile glyph, centred and as tall as the picture."""
    w, h = size[0] * SS * 2, size[1] * SS * 2
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w - 1, y)], fill=T.mix(top, bottom, y / (h - 1)))

    white, accent = T.new_mask(), T.new_mask()
    accent_colour = T.GLYPHS[glyph](T.Pen(white), T.Pen(accent))
    # The glyphs fill about the middle two thirds of their 120-unit square.
    side = round(h * 1.3)
    x = (w - side) // 2 if size[0] / size[1] < 2 else round(h * 0.1) - (side - h) // 2
    y = (h - side) // 2
    white = white.resize((side, side), Image.LANCZOS)
    accent = accent.resize((side, side), Image.LANCZOS)
    shape = ImageChops.lighter(white, accent)
    shadow = shape.filter(ImageFilter.GaussianBlur(SS * 2))
    img.paste((0, 0, 0), (x, y + SS * 2), T.scaled(shadow, 80))
    img.paste(WHITE, (x, y), white)
    if accent_colour:
        img.paste(accent_colour, (x, y), accent)
    if size == LOGO_SIZE:
        # Three signal bars at the right, as on a broadcast badge.
        for i in range(3):
            bx = w - SS * 2 * (10 + (2 - i) * 9)
            bar_h = h * (0.35 + 0.2 * i)
            d.rounded_rectangle([bx, (h - bar_h) / 2, bx + SS * 2 * 5, (h + bar_h) / 2], radius=SS * 4,
                                fill=WHITE)
    return img.resize(size, Image.LANCZOS)


def tsv_field(text):
    if any(c in text for c in "\t\r\n"):
        raise ValueError("feed text holds a tab or line break: %r" % text)
    return text


def write_list(out):
    lines = [
        "# feed\tpath\trefreshminute\ttitle\tlink\tdescription\tpicture",
        "# item\ttitle\tlink\tdescription\tauthor\tpubDate\tendDate\tdisplaytime\tpicture",
        "# live\tpath\trefreshminute\ttitle\tlink\tdescription",
    ]
    for record in FEEDS:
        lines.append("\t".join(tsv_field(t) for t in record))
    (out / "feeds.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description="Draws the demo feed pictures and writes the feed list.")
    parser.add_argument("out", help="output folder")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for name, size, top, bottom, glyph in PICTURES:
        img = draw_picture(size, top, bottom, glyph)
        img.save(out / name, "JPEG", quality=92, subsampling=0, optimize=False, progressive=False)
    write_list(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
