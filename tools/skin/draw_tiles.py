#!/usr/bin/python3
"""Draws the demo content tiles and the list the publisher reads.

    draw_tiles.py OUT_DIR [--sheet SHEET.png [--skin-preview main.png]]

The tiles, in display order (four to a row in the launcher):

    picture          name        id   url                    shows
    ---------------  ----------  ---  ---------------------  --------------------------------
    tile_livetv.jpg  直播电视     1    tv\\VEXAPlayer.exe      TV screen with a play triangle
    tile_webtv.jpg   网络奥运台   5    /pages/olympics.html   globe under a mast with waves
    tile_news.jpg    新闻         20   /pages/news.html       folded newspaper
    tile_sports.jpg  体育         21   /pages/sports.html     ball with seams
    tile_movies.jpg  电影         22   /pages/movies.html     clapperboard
    tile_music.jpg   音乐         23   /pages/music.html      pair of eighth notes
    tile_weather.jpg 天气         24   /pages/weather.html    sun behind a cloud
    tile_kids.jpg    少儿         25   /pages/kids.html       smiling star
    tile_games.jpg   游戏         17   /pages/games.html      gamepad
    tile_blog.jpg    博客通       102  /pages/blog.html       pen over a written line
    tile_update.jpg  升级         2    /pages/update.html     up arrow over a base bar
    tile_remove.jpg  卸载         100  tv\\uninstall.exe      bin with a lid

Written to OUT_DIR:
  - the twelve 120 x 120 pictures (baseline JPEG, which every picture
    decoder of the platform reads);
  - "tiles.tsv": one tile a line, tab-separated UTF-8: name, id, url,
    description, picture file (relative to OUT_DIR). A url starting with
    "/" is a path on the content server; the publisher puts its base URL in
    front. Lines starting with "#" are comments;
  - "pages/": a small HTML page for every server path above.
With --sheet a contact sheet is saved as PNG: the pictures at full size,
then on tile frames as the launcher shows them (60 x 60 with the caption,
and hovered at 64 x 64). The frames are cut from the skin's main.png
preview when --skin-preview names it, else drawn in the skin's colours.

Every shape is drawn eight times larger and scaled down, which gives clean
edges. Needs only Python 3 and Pillow.
"""
import argparse
import html
import math
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, str(Path(__file__).resolve().parent))
import skin_layout as L  # noqa: E402

P = L.PALETTE
SIZE = 120
SS = 8
WHITE = (255, 255, 255)


# ---------------------------------------------------------------------------
# The tiles. Plate colours run from the top of the gradient to its bottom;
# they are deep and a little muted so the set sits on the navy box.

TILES = [
    # picture, name, id, url, description, page title, plate top, plate bottom, glyph
    ("tile_livetv.jpg", "直播电视", "1", "tv\\VEXAPlayer.exe",
     "直播电视：高清频道实时收看", None,
     (58, 150, 236), (16, 62, 160), "livetv"),
    ("tile_webtv.jpg", "网络奥运台", "5", "/pages/olympics.html",
     "网络奥运台：赛事直播与精彩回放", "网络奥运台",
     (40, 182, 196), (10, 92, 128), "webtv"),
    ("tile_news.jpg", "新闻", "20", "/pages/news.html",
     "新闻：今日要闻，随时更新", "新闻",
     (92, 118, 220), (36, 48, 150), "news"),
    ("tile_sports.jpg", "体育", "21", "/pages/sports.html",
     "体育：比分、赛程与集锦", "体育",
     (76, 186, 104), (20, 112, 70), "sports"),
    ("tile_movies.jpg", "电影", "22", "/pages/movies.html",
     "电影：院线新片与经典影库", "电影",
     (148, 100, 222), (72, 40, 150), "movies"),
    ("tile_music.jpg", "音乐", "23", "/pages/music.html",
     "音乐：排行榜与电台", "音乐",
     (222, 86, 150), (132, 30, 96), "music"),
    ("tile_weather.jpg", "天气", "24", "/pages/weather.html",
     "天气：城市天气预报", "天气",
     (84, 176, 244), (28, 100, 196), "weather"),
    ("tile_kids.jpg", "少儿", "25", "/pages/kids.html",
     "少儿：动画与儿童节目", "少儿",
     (250, 164, 64), (206, 90, 24), "kids"),
    ("tile_games.jpg", "游戏", "17", "/pages/games.html",
     "游戏：网页小游戏", "游戏",
     (232, 96, 84), (150, 34, 48), "games"),
    ("tile_blog.jpg", "博客通", "102", "/pages/blog.html",
     "博客通：写博客，发文章", "博客通",
     (226, 176, 60), (170, 104, 16), "blog"),
    ("tile_update.jpg", "升级", "2", "/pages/update.html",
     "升级：检查并安装新版本", "升级",
     (60, 190, 150), (12, 110, 96), "update"),
    ("tile_remove.jpg", "卸载", "100", "tv\\uninstall.exe",
     "卸载：从电脑中移除本软件", None,
     (120, 138, 168), (52, 64, 92), "remove"),
]


# ---------------------------------------------------------------------------
# Drawing in tile units (0..120) on an eight times larger mask


class Pen:
    """Draws filled shapes into a mask given in tile units."""

    def __init__(self, mask):
        self.mask = mask
        self.d = ImageDraw.Draw(mask)

    @staticmethod
    def _s(v):
        return round(v * SS)

    def _box(self, box):
        x0, y0, x1, y1 = box
        return [self._s(x0), self._s(y0), self._s(x1) - 1, self._s(y1) - 1]

    def rect(self, box, value=255):
        self.d.rectangle(self._box(box), fill=value)

    def rrect(self, box, radius, value=255):
        self.d.rounded_rectangle(self._box(box), radius=self._s(radius), fill=value)

    def ellipse(self, box, value=255):
        self.d.ellipse(self._box(box), fill=value)

    def circle(self, cx, cy, r, value=255):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), value)

    def polygon(self, points, value=255):
        self.d.polygon([(self._s(x), self._s(y)) for x, y in points], fill=value)

    def line(self, points, width, value=255, round_ends=True):
        pts = [(self._s(x), self._s(y)) for x, y in points]
        self.d.line(pts, fill=value, width=self._s(width), joint="curve")
        if round_ends:
            for x, y in (points[0], points[-1]):
                self.circle(x, y, width / 2, value)

    def arc(self, box, start, end, width, value=255):
        self.d.arc(self._box(box), start, end, fill=value, width=self._s(width))


def new_mask():
    return Image.new("L", (SIZE * SS, SIZE * SS), 0)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def gradient(top, bottom, y0=0, y1=SIZE):
    """A full-size picture with a vertical gradient between rows y0 and y1."""
    img = Image.new("RGB", (SIZE * SS, SIZE * SS))
    d = ImageDraw.Draw(img)
    for y in range(SIZE * SS):
        t = min(max((y / SS - y0) / (y1 - y0), 0.0), 1.0)
        d.line([(0, y), (SIZE * SS - 1, y)], fill=mix(top, bottom, t))
    return img


def scaled(mask, alpha):
    return mask.point(lambda v: v * alpha // 255)


# ---------------------------------------------------------------------------
# Glyphs. Each returns (white mask, accent mask or None, accent colour).


def glyph_livetv(p, a):
    # Screen with a play triangle cut out of it, a stand, and a red dot for
    # "on air" in its corner.
    p.rrect((22, 28, 98, 82), 9)
    p.rrect((29, 35, 91, 75), 4, 0)
    p.polygon([(52, 44), (52, 66), (71, 55)])
    p.rrect((52, 82, 68, 90), 2)
    p.rrect((40, 89, 80, 95), 3)
    a.circle(84, 40, 4.5)
    return (236, 60, 60)


def glyph_webtv(p, a):
    # A globe with two meridians and two parallels, under a mast that sends
    # waves to both sides.
    cx, cy, r = 60, 72, 25
    p.circle(cx, cy, r)
    p.circle(cx, cy, r - 5, 0)
    p.ellipse((cx - 12, cy - r, cx + 12, cy + r))
    p.ellipse((cx - 8, cy - r + 4, cx + 8, cy + r - 4), 0)
    p.rect((cx - r, cy - 2.5, cx + r, cy + 2.5))
    # parallels, clipped to the globe afterwards
    p.rect((cx - r, cy - 14, cx + r, cy - 10))
    p.rect((cx - r, cy + 10, cx + r, cy + 14))
    clip = new_mask()
    Pen(clip).circle(cx, cy, r)
    p.mask.paste(ImageChops.multiply(p.mask, clip), (0, 0))
    # mast on top of the globe
    my = 34
    p.polygon([(57, cy - r + 2), (63, cy - r + 2), (61.5, my), (58.5, my)])
    p.circle(60, my, 4.5)
    for rr in (10, 17):
        p.arc((60 - rr, my - rr, 60 + rr, my + rr), 200, 250, 4)
        p.arc((60 - rr, my - rr, 60 + rr, my + rr), 290, 340, 4)
    return None


def glyph_news(p, a):
    # A newspaper: a page with a bold headline bar, a picture block and
    # text lines, and a folded back page showing at the right.
    p.rrect((30, 28, 94, 92), 6)
    p.rrect((84, 40, 100, 92), 5)
    p.rrect((88, 44, 96, 86), 2, 0)
    p.rect((84, 44, 88, 86), 0)
    p.rect((30, 86, 90, 92), 255)
    p.rrect((36, 34, 88, 86), 2, 0)
    p.rrect((39, 38, 85, 46), 2)
    p.rrect((39, 52, 58, 70), 2)
    for y in (52, 58, 64):
        p.rrect((62, y, 85, y + 3.5), 1.5)
    for y in (74, 80):
        p.rrect((39, y, 85, y + 3.5), 1.5)
    return None


def glyph_sports(p, a):
    # A ball with the curved seams of a basketball.
    cx, cy, r = 60, 60, 32
    p.circle(cx, cy, r)
    w = 4
    seams = new_mask()
    s = Pen(seams)
    s.rect((cx - w / 2, cy - r, cx + w / 2, cy + r))
    s.rect((cx - r, cy - w / 2, cx + r, cy + w / 2))
    s.arc((cx - r - 38, cy - r, cx - 16 + 6, cy + r), -62, 62, w)
    s.arc((cx + 16 - 6, cy - r, cx + r + 38, cy + r), 118, 242, w)
    clip = new_mask()
    Pen(clip).circle(cx, cy, r - 1)
    seams = ImageChops.multiply(seams, clip)
    p.mask.paste(ImageChops.subtract(p.mask, seams), (0, 0))
    return None


def glyph_movies(p, a):
    # A clapperboard: the slate with two lines of text and a striped band,
    # and the striped clapper opened a little on its hinge at the left.
    p.rrect((26, 44, 94, 92), 5)
    p.rrect((32, 60, 88, 86), 2, 0)
    p.rrect((37, 66, 72, 70.5), 2)
    p.rrect((37, 75, 60, 79.5), 2)
    for i in range(4):
        x = 36 + i * 15
        p.polygon([(x, 48), (x + 7, 48), (x + 2, 56), (x - 5, 56)], 0)
    clapper = new_mask()
    c = Pen(clapper)
    c.rrect((26, 30, 94, 40), 3)
    for i in range(4):
        x = 38 + i * 15
        c.polygon([(x, 32.5), (x + 7, 32.5), (x + 3, 37.5), (x - 4, 37.5)], 0)
    clapper = clapper.rotate(13, resample=Image.BICUBIC, center=(28 * SS, 40 * SS))
    p.mask.paste(ImageChops.lighter(p.mask, clapper), (0, 0))
    p.circle(29.5, 41, 3.5)
    return None


def glyph_music(p, a):
    # Two eighth notes joined by a slanted beam.
    p.ellipse((28, 72, 50, 90))
    p.ellipse((66, 64, 88, 82))
    p.rect((44.5, 36, 50, 81))
    p.rect((82.5, 28, 88, 73))
    p.polygon([(44.5, 34), (88, 24), (88, 36), (44.5, 46)])
    # the heads lean like real note heads
    return None


def glyph_weather(p, a):
    # A sun with rays, half hidden by a cloud in front.
    sx, sy = 72, 44
    a.circle(sx, sy, 15)
    for k in (0, 4, 5, 6, 7):  # the lower rays are behind the cloud
        ang = math.radians(k * 45)
        x0, y0 = sx + math.cos(ang) * 20, sy + math.sin(ang) * 20
        x1, y1 = sx + math.cos(ang) * 27, sy + math.sin(ang) * 27
        a.line([(x0, y0), (x1, y1)], 4.5)
    cloud = new_mask()
    c = Pen(cloud)
    c.circle(46, 68, 16)
    c.circle(66, 62, 20)
    c.circle(84, 74, 12)
    c.circle(32, 78, 10)
    c.rrect((32, 70, 92, 88), 9)
    # a gap of plate colour between cloud and sun keeps both readable
    gap = cloud.filter(ImageFilter.MaxFilter(4 * SS + 1))
    a.mask.paste(ImageChops.subtract(a.mask, gap), (0, 0))
    p.mask.paste(ImageChops.lighter(p.mask, cloud), (0, 0))
    return (255, 216, 80)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        ang = math.radians(rot + k * 180 / n)
        pts.append((cx + math.cos(ang) * r, cy + math.sin(ang) * r))
    return pts


def glyph_kids(p, a):
    # A plump star with a smiling face cut out of it.
    star = new_mask()
    Pen(star).polygon(star_points(60, 63, 40, 19))
    # round the points: close (blur then threshold) the outline
    star = star.filter(ImageFilter.GaussianBlur(3 * SS)).point(lambda v: 255 if v > 110 else 0)
    p.mask.paste(star, (0, 0))
    p.circle(52, 60, 3.6, 0)
    p.circle(68, 60, 3.6, 0)
    p.arc((49, 60, 71, 76), 25, 155, 3.4, 0)
    a.circle(45, 70, 3.4)
    a.circle(75, 70, 3.4)
    return (255, 150, 150)


def glyph_games(p, a):
    # A gamepad: a wide body with two grips, a cross pad and four buttons.
    p.rrect((22, 44, 98, 78), 17)
    p.ellipse((20, 52, 50, 92))
    p.ellipse((70, 52, 100, 92))
    # cross pad
    p.rrect((31, 58, 49, 64), 1.5, 0)
    p.rrect((37, 52, 43, 70), 1.5, 0)
    # four buttons in a diamond
    for dx, dy in ((0, -6.5), (6.5, 0), (0, 6.5), (-6.5, 0)):
        p.circle(78 + dx, 61 + dy, 3.4, 0)
    p.rrect((55, 56, 65, 59), 1.5, 0)
    return None


def glyph_blog(p, a):
    # A fountain pen laid at an angle, writing a wavy line.
    pen = new_mask()
    q = Pen(pen)
    # drawn upright, then turned: body, grip ring and the split nib
    cx = 60
    q.rrect((cx - 9, 10, cx + 9, 62), 5)
    q.rect((cx - 9, 60, cx + 9, 66), 0)
    q.rect((cx - 8, 66, cx + 8, 70))
    q.polygon([(cx - 8, 72), (cx + 8, 72), (cx + 6, 84), (cx, 98), (cx - 6, 84)])
    q.line([(cx, 84), (cx, 96)], 1.6, 0, round_ends=False)
    q.circle(cx, 83, 2.4, 0)
    q.rect((cx + 5, 16, cx + 8, 44), 0)
    pen = pen.rotate(-40, resample=Image.BICUBIC, center=(60 * SS, 56 * SS))
    pen = pen.transform(pen.size, Image.AFFINE, (1, 0, -4 * SS, 0, 1, 6 * SS), resample=Image.BICUBIC)
    p.mask.paste(pen, (0, 0))
    a.line([(24, 94), (32, 88), (40, 94), (48, 88)], 4.5)
    return (255, 244, 200)


def glyph_update(p, a):
    # A bold up arrow standing on a bar.
    p.polygon([(60, 20), (92, 54), (72, 54), (72, 78), (48, 78), (48, 54), (28, 54)])
    p.rrect((32, 86, 88, 96), 4)
    # soften the arrow's tips a little
    m = p.mask.filter(ImageFilter.GaussianBlur(1.2 * SS)).point(lambda v: 255 if v > 120 else 0)
    p.mask.paste(m, (0, 0))
    return None


def glyph_remove(p, a):
    # A bin: the lid with its handle, a tapering body with three slots.
    p.rrect((50, 22, 70, 32), 4)
    p.rrect((55, 26, 65, 32), 1, 0)
    p.rrect((28, 31, 92, 39), 3)
    p.polygon([(33, 43), (87, 43), (82, 96), (38, 96)])
    p.rrect((36, 90, 84, 97), 4)
    for x in (46, 58, 70):
        p.rrect((x, 52, x + 4, 86), 2, 0)
    return None


GLYPHS = {name[len("glyph_"):]: fn for name, fn in globals().items() if name.startswith("glyph_")}


# ---------------------------------------------------------------------------
# Assembling a tile


PLATE = (3, 3, 117, 117)
PLATE_RADIUS = 19
# The launcher draws the picture over the upper part of the tile frame, so
# the corners outside the plate take the colour of the frame's inside there.
CORNER = (24, 44, 81)


def draw_tile(top, bottom, glyph):
    ground = CORNER
    img = Image.new("RGB", (SIZE * SS, SIZE * SS), ground)

    plate = new_mask()
    Pen(plate).rrect(PLATE, PLATE_RADIUS)
    img.paste(gradient(top, bottom, PLATE[1], PLATE[3]), (0, 0), plate)

    # Gloss: a soft light band over the upper part of the plate.
    gloss = new_mask()
    Pen(gloss).ellipse((-40, -70, 160, 52))
    gloss = ImageChops.multiply(gloss, plate).filter(ImageFilter.GaussianBlur(2 * SS))
    img.paste(WHITE, (0, 0), scaled(gloss, 34))

    # Rim: a light edge at the top fading out, a dark one at the bottom.
    inner = new_mask()
    Pen(inner).rrect((PLATE[0] + 1.5, PLATE[1] + 1.5, PLATE[2] - 1.5, PLATE[3] - 1.5), PLATE_RADIUS - 1.5)
    ring = ImageChops.subtract(plate, inner)
    fade = gradient((255, 255, 255), (0, 0, 0), PLATE[1], PLATE[3] * 0.6).convert("L")
    img.paste(WHITE, (0, 0), scaled(ImageChops.multiply(ring, fade), 110))
    fade_up = gradient((0, 0, 0), (255, 255, 255), PLATE[3] * 0.55, PLATE[3]).convert("L")
    img.paste((0, 0, 0), (0, 0), scaled(ImageChops.multiply(ring, fade_up), 90))

    white = new_mask()
    accent = new_mask()
    accent_colour = GLYPHS[glyph](Pen(white), Pen(accent))
    shape = ImageChops.lighter(white, accent)

    # Soft drop shadow under the glyph.
    shadow = shape.transform(shape.size, Image.AFFINE, (1, 0, 0, 0, 1, -2 * SS))
    shadow = shadow.filter(ImageFilter.GaussianBlur(2.5 * SS))
    img.paste((0, 0, 0), (0, 0), scaled(ImageChops.multiply(shadow, plate), 80))

    img.paste(WHITE, (0, 0), white)
    if accent_colour:
        img.paste(accent_colour, (0, 0), accent)
    return img.resize((SIZE, SIZE), Image.LANCZOS)


# ---------------------------------------------------------------------------
# Pages and the list


PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ margin: 0; background: #0e1c38; color: #dce6f6;
       font-family: "Microsoft YaHei", "SimSun", sans-serif; }}
header {{ background: linear-gradient(#28467a, #162b52); padding: 14px 24px;
         border-bottom: 1px solid #46b4f0; }}
h1 {{ margin: 0; font-size: 22px; color: #ffffff; }}
main {{ padding: 20px 24px; }}
img {{ float: left; margin: 0 18px 12px 0; border-radius: 12px; }}
</style>
</head>
<body>
<header><h1>{title}</h1></header>
<main>
<img src="/vexabox/tiles/{picture}" width="120" height="120" alt="">
<p>{description}</p>
<p>这是演示内容服务器上的示例页面。</p>
</main>
</body>
</html>
"""


def tsv_field(text):
    if any(c in text for c in "\t\r\n"):
        raise ValueError("tile text holds a tab or line break: %r" % text)
    return text


def write_list(out):
    lines = ["# name\tid\turl\tdescription\tpicture (relative to this file)"]
    for picture, name, tid, url, desc, _title, _top, _bottom, _glyph in TILES:
        lines.append("\t".join(tsv_field(t) for t in (name, tid, url, desc, picture)))
    (out / "tiles.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")


def write_pages(out):
    pages = out / "pages"
    pages.mkdir(parents=True, exist_ok=True)
    for picture, _name, _tid, url, desc, title, _top, _bottom, _glyph in TILES:
        if not url.startswith("/pages/"):
            continue
        text = PAGE.format(title=html.escape(title), picture=picture, description=html.escape(desc))
        (pages / url[len("/pages/"):]).write_text(text, encoding="utf-8")


# ---------------------------------------------------------------------------
# Contact sheet


def load_font(size):
    for path in ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        try:
            return ImageFont.truetype(path, size)
        except OSError:
            continue
    return ImageFont.load_default()


def mock_frame(hover):
    """An 80 x 80 tile frame in the colours of the skin."""
    s = 80
    frame = Image.new("RGB", (s * 4, s * 4), P["tile_ground"])
    d = ImageDraw.Draw(frame)
    fill = P["tile_hover_fill"] if hover else P["tile_fill"]
    edge = P["tile_hover_edge"] if hover else P["tile_edge"]
    d.rounded_rectangle([1 * 4, 1 * 4, (s - 1) * 4 - 1, (s - 1) * 4 - 1], radius=7 * 4, fill=edge)
    d.rounded_rectangle([2 * 4, 2 * 4, (s - 2) * 4 - 1, (s - 2) * 4 - 1], radius=6 * 4, fill=fill)
    return frame.resize((s, s), Image.LANCZOS)


def frames_from_skin(path):
    """The normal and hover tile frames cut from a "main.bmp" preview."""
    skin = Image.open(path).convert("RGB")
    return skin.crop((356, 39, 436, 119)), skin.crop((356, 123, 436, 203))


def write_sheet(pictures, path, skin=None):
    pad, cols = 10, 4
    font = load_font(12)
    cell_w = 120 + pad
    rows = (len(pictures) + cols - 1) // cols
    big_h = rows * (120 + pad) + pad
    small_h = rows * (82 + pad) + pad
    width = cols * cell_w + pad + cols * (80 + pad) * 2 + pad
    sheet = Image.new("RGB", (width, max(big_h, small_h)), P["content"])
    d = ImageDraw.Draw(sheet)
    x_tiles = cols * cell_w + pad * 2
    normal, hover = frames_from_skin(skin) if skin else (mock_frame(False), mock_frame(True))
    for i, (name, pic) in enumerate(pictures):
        r, c = divmod(i, cols)
        sheet.paste(pic, (pad + c * cell_w, pad + r * (120 + pad)))
        # as the launcher draws it: picture at (10, 0) 60 x 60, caption below
        x = x_tiles + c * (80 + pad)
        y = pad + r * (82 + pad)
        sheet.paste(normal, (x, y))
        sheet.paste(pic.resize((60, 60), Image.LANCZOS), (x + 10, y))
        w = d.textlength(name, font=font)
        d.text((x + 40 - w / 2, y + 62), name, font=font, fill=WHITE)
        # hovered: picture 64 x 64 at (8, 8), no caption
        x2 = x_tiles + cols * (80 + pad) + c * (80 + pad)
        sheet.paste(hover, (x2, y))
        sheet.paste(pic.resize((64, 64), Image.LANCZOS), (x2 + 8, y + 8))
    sheet.save(path)


# ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description="Draws the demo content tiles.")
    parser.add_argument("out", help="output folder")
    parser.add_argument("--sheet", help="also save a contact sheet PNG here")
    parser.add_argument("--skin-preview", help="the skin's main.png preview, for real tile frames on the sheet")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    pictures = []
    for picture, name, _tid, _url, _desc, _title, top, bottom, glyph in TILES:
        img = draw_tile(top, bottom, glyph)
        # Baseline (not progressive) JPEG without chroma subsampling keeps
        # the white glyph edges clean for every decoder.
        img.save(out / picture, "JPEG", quality=92, subsampling=0, optimize=False, progressive=False)
        pictures.append((name, img))
    write_list(out)
    write_pages(out)
    if args.sheet:
        write_sheet(pictures, args.sheet, args.skin_preview)
    return 0


if __name__ == "__main__":
    sys.exit(main())
