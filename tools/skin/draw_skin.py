#!/usr/bin/python3
"""Draws the default skin package "default.zss".

    draw_skin.py OUT/default.zss [--preview-dir DIR]

Every picture is drawn from the tables in skin_layout.py (named rectangles
and a palette) and stored as a 24-bit BMP in a deflated ZIP archive. With
--preview-dir the pictures are also written there as PNG files, 1:1.

Flat areas and title-bar glyphs are set pixel by pixel so they stay crisp;
curved shapes (rounded plates, the emblem, the wordmark) are drawn eight
times larger and scaled down, which gives them clean edges.

Needs only Python 3 and Pillow.
"""
import argparse
import io
import sys
import zipfile
from pathlib import Path

from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import skin_layout as L  # noqa: E402

P = L.PALETTE
SS = 8  # supersampling factor for curved shapes

# A fixed time stamp keeps the archive identical from build to build.
ZIP_TIME = (2020, 1, 1, 0, 0, 0)


# ---------------------------------------------------------------------------
# Small drawing helpers


def mix(a, b, t):
    """Colour between a (t = 0) and b (t = 1)."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def fill(img, rect, colour):
    ImageDraw.Draw(img).rectangle([rect[0], rect[1], rect[2] - 1, rect[3] - 1], fill=colour)


def vgradient(img, rect, top, bottom):
    """Fills rect with a vertical gradient from top to bottom colour."""
    x0, y0, x1, y1 = (round(v) for v in rect)
    d = ImageDraw.Draw(img)
    h = max(y1 - y0 - 1, 1)
    for y in range(y0, y1):
        d.line([(x0, y), (x1 - 1, y)], fill=mix(top, bottom, (y - y0) / h))


def gradient_image(size, top, bottom, rect=None):
    """A picture of the given size holding a vertical gradient across rect."""
    img = Image.new("RGB", size, top)
    vgradient(img, rect or (0, 0) + size, top, bottom)
    return img


def hline_faded(img, y, x0, x1, colour, fade, strength=1.0):
    """A one-pixel line that fades out over `fade` pixels at both ends."""
    px = img.load()
    x0, x1 = round(x0), round(x1)
    for x in range(x0, x1):
        t = min(x - x0 + 1, x1 - x, fade) / fade * strength
        px[x, y] = mix(px[x, y], colour, t)


def put(img, pixels, colour, alpha=1.0):
    px = img.load()
    for x, y in pixels:
        px[x, y] = mix(px[x, y], colour, alpha)


def span(x0, x1, y):
    """Pixels x0..x1 (inclusive) on row y."""
    return [(x, y) for x in range(x0, x1 + 1)]


class Mask:
    """A coverage mask drawn SS times larger than the picture it goes on."""

    def __init__(self, size):
        self.size = size
        self.big = Image.new("L", (size[0] * SS, size[1] * SS), 0)
        self.d = ImageDraw.Draw(self.big)

    @staticmethod
    def _box(rect):
        x0, y0, x1, y1 = rect
        return [round(x0 * SS), round(y0 * SS), round(x1 * SS) - 1, round(y1 * SS) - 1]

    def rrect(self, rect, radius, value=255):
        self.d.rounded_rectangle(self._box(rect), radius=radius * SS, fill=value)
        return self

    def rect(self, rect, value=255):
        self.d.rectangle(self._box(rect), fill=value)
        return self

    def ellipse(self, rect, value=255):
        self.d.ellipse(self._box(rect), fill=value)
        return self

    def polygon(self, points, value=255):
        self.d.polygon([(x * SS - 0.5, y * SS - 0.5) for x, y in points], fill=value)
        return self

    def line(self, a, b, width, value=255):
        self.d.line([(a[0] * SS, a[1] * SS), (b[0] * SS, b[1] * SS)], fill=value,
                    width=round(width * SS))
        return self

    def arc(self, rect, start, end, width, value=255):
        self.d.arc(self._box(rect), start, end, fill=value, width=round(width * SS))
        return self

    def small(self):
        return self.big.resize(self.size, Image.BOX)


def paint(img, mask, source, alpha=1.0):
    """Paints a colour or a picture of img's size through the mask."""
    m = mask.small()
    if alpha < 1.0:
        m = m.point(lambda v: round(v * alpha))
    if isinstance(source, tuple):
        source = Image.new("RGB", img.size, source)
    img.paste(source, (0, 0), m)


# ---------------------------------------------------------------------------
# Emblem and wordmark, drawn as shapes


def emblem(img, rect, ground_top, ground_bottom, mark):
    """A rounded square with a play triangle in it."""
    x0, y0, x1, y1 = rect
    w = x1 - x0
    paint(img, Mask(img.size).rrect(rect, w * 0.26),
          gradient_image(img.size, ground_top, ground_bottom, rect))
    # triangle, optically centred (a little right of the middle)
    cx, cy = x0 + w * 0.54, y0 + w * 0.5
    r = w * 0.25
    tri = [(cx - r * 0.85, cy - r), (cx + r, cy), (cx - r * 0.85, cy + r)]
    paint(img, Mask(img.size).polygon(tri), mark)


def letter_shapes(x, y, h, t):
    """Polygons of the wordmark "VEXA", top-left at (x, y), letters h high
    with strokes t wide. Returns (polygons, width)."""
    polys = []
    gap = t * 0.95

    def vee(x0, w, flip):
        # a V (or, flipped, an A without its bar) of width w
        hs = t * 1.12                      # stroke width measured across a row
        slope = (w / 2 - hs / 2) / h       # outer edge, x per row
        inner_y = (w / 2 - hs) / slope     # where the inner edges meet
        pts = [(0, 0), (hs, 0), (w / 2, inner_y), (w - hs, 0), (w, 0),
               (w / 2 + hs / 2, h), (w / 2 - hs / 2, h)]
        if flip:
            pts = [(px, h - py) for px, py in pts]
        return [(x0 + px, y + py) for px, py in pts], slope, hs

    cx = x
    # V
    w_v = h * 0.92
    polys.append(vee(cx, w_v, False)[0])
    cx += w_v + gap * 0.55
    # E
    w_e = h * 0.62
    polys.append([(cx, y), (cx + w_e, y), (cx + w_e, y + t), (cx + t, y + t),
                  (cx + t, y + h / 2 - t / 2), (cx + w_e * 0.9, y + h / 2 - t / 2),
                  (cx + w_e * 0.9, y + h / 2 + t / 2), (cx + t, y + h / 2 + t / 2),
                  (cx + t, y + h - t), (cx + w_e, y + h - t), (cx + w_e, y + h), (cx, y + h)])
    cx += w_e + gap
    # X
    w_x = h * 0.86
    hs = t * 1.14
    polys.append([(cx, y), (cx + hs, y), (cx + w_x, y + h), (cx + w_x - hs, y + h)])
    polys.append([(cx + w_x - hs, y), (cx + w_x, y), (cx + hs, y + h), (cx, y + h)])
    cx += w_x + gap * 0.55
    # A
    w_a = h * 0.92
    pts, slope, hs = vee(cx, w_a, True)
    polys.append(pts)
    bar_top, bar_bottom = y + h * 0.62, y + h * 0.62 + t * 0.85
    # the bar runs between the inner edges of the two strokes
    def inner_left(yy):
        return cx + hs + (y + h - yy) * slope
    polys.append([(inner_left(bar_top) - 1, bar_top), (cx + w_a - (inner_left(bar_top) - cx) + 1, bar_top),
                  (cx + w_a - (inner_left(bar_bottom) - cx) + 1, bar_bottom),
                  (inner_left(bar_bottom) - 1, bar_bottom)])
    cx += w_a
    return polys, cx - x


def wordmark(img, x, y, h, t, top, bottom):
    polys, _ = letter_shapes(x, y, h, t)
    m = Mask(img.size)
    for p in polys:
        m.polygon(p)
    paint(img, m, gradient_image(img.size, top, bottom, (0, y, img.size[0], y + h)))


def wordmark_width(h, t):
    return letter_shapes(0, 0, h, t)[1]


# ---------------------------------------------------------------------------
# Title-bar glyphs, pixel by pixel


def glyph_min(img, rect, colour):
    x0 = rect[0]
    w = rect[2] - rect[0]
    left = x0 + (w - 8) // 2
    put(img, span(left, left + 7, 13) + span(left, left + 7, 14), colour)


def glyph_close(img, rect, colour):
    """An X of two one-pixel diagonals in a 9 x 9 box, each softened by a
    faint pixel on either side so it weighs as much as the minus."""
    w = rect[2] - rect[0]
    left = rect[0] + (w - 9) // 2 + 1
    top = 9
    px = img.load()
    for y in range(9):
        for x in range(9):
            d = min(abs(x - y), abs(x + y - 8))
            a = 1.0 if d == 0 else 0.32 if d == 1 else 0.0
            if a:
                px[left + x, top + y] = mix(px[left + x, top + y], colour, a)


def glyph_pin(img, rect, colour, pushed=False):
    """A push-pin standing upright; pushed in, its needle is shorter and its
    head filled."""
    cx = rect[0] + (rect[2] - rect[0]) // 2
    top = 8 if pushed else 7
    pix = []
    pix += span(cx - 2, cx + 2, top)                     # head, top edge
    for y in range(top + 1, top + 5):                    # head, sides
        pix += [(cx - 2, y), (cx + 2, y)]
    pix += span(cx - 4, cx + 4, top + 5)                 # collar
    needle_end = top + 8 if pushed else top + 11
    pix += [(cx, y) for y in range(top + 6, needle_end + 1)]
    put(img, pix, colour)
    # the head's inside: half-tone normally, solid when pushed in
    inside = [(x, y) for x in range(cx - 1, cx + 2) for y in range(top + 1, top + 5)]
    put(img, inside, colour, 1.0 if pushed else 0.28)


def plate(img, rect, face, edge, radius=3, sunken=False):
    """A rounded plate behind a title-bar glyph."""
    paint(img, Mask(img.size).rrect(rect, radius), edge)
    x0, y0, x1, y1 = rect
    inner = (x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    if sunken:
        # darker at the top, like a key held down
        src = gradient_image(img.size, mix(face, (0, 0, 0), 0.35), face, inner)
    else:
        src = gradient_image(img.size, mix(face, (255, 255, 255), 0.10), face, inner)
    paint(img, Mask(img.size).rrect(inner, radius - 1), src)


# ---------------------------------------------------------------------------
# main.bmp


def draw_box(img):
    R = L.MAIN["rects"]
    bx0, by0, bx1, by1 = R["box"]
    corner = L.MAIN["corner"] / 2

    # outline, then the frame inside it, rounded like the window region
    fill(img, R["box"], P["outline"])
    frame = (bx0 + 1, by0 + 1, bx1 - 1, by1 - 1)
    paint(img, Mask(img.size).rrect(frame, corner - 1),
          gradient_image(img.size, P["frame_top"], P["frame_bottom"], frame))

    # title strip: its own gradient above the content
    sx0, sy0, sx1, sy1 = R["title_strip"]
    strip = Mask(img.size).rrect(frame, corner - 1)
    strip.rect((0, sy1 - 1, img.size[0], img.size[1]), 0)
    paint(img, strip, gradient_image(img.size, P["strip_top"], P["strip_bottom"], (sx0, 1, sx1, sy1 - 1)))
    hline_faded(img, 1, bx0 + 6, bx1 - 6, P["strip_light"], 24)
    hline_faded(img, sy1 - 1, bx0 + 1, bx1 - 1, P["strip_shadow"], 4)

    # frame bevel: a light line down the left and along the bottom
    cx0, cy0, cx1, cy1 = R["content"]
    px = img.load()
    for y in range(sy1 + 2, by1 - 7):
        px[1, y] = mix(px[1, y], P["frame_light"], 0.6)
    hline_faded(img, by1 - 2, bx0 + 7, bx1 - 7, P["frame_bottom"], 1)

    # the content well: dark rim, then the content ground
    ImageDraw.Draw(img).rectangle([cx0 - 1, cy0 - 1, cx1, cy1], outline=P["strip_shadow"])
    hline_faded(img, cy1 + 1, cx0, cx1 + 1, P["frame_light"], 30, 0.55)
    for y in range(cy0, cy1 + 1):
        px[cx1 + 1, y] = mix(px[cx1 + 1, y], P["frame_light"], 0.35)
    fill(img, R["content"], P["content"])

    draw_top_panel(img, R["top_panel"])
    draw_bottom_panel(img, R["bottom_panel"])

    # small mark left of the title
    emblem(img, R["logo"], P["logo_gold"], P["logo_gold_deep"], P["strip_bottom"])

    # title-bar buttons, normal state
    glyph_min(img, R["min"], P["glyph"])
    glyph_pin(img, R["set_to_top"], P["glyph"])
    glyph_close(img, R["close"], P["glyph"])


def radial_glow(img, centre, radius, colour, strength, rect):
    """Brightens the area round centre, clipped to rect."""
    cxp, cyp = centre
    rx, ry = radius
    px = img.load()
    for y in range(rect[1], rect[3]):
        for x in range(rect[0], rect[2]):
            d = ((x + 0.5 - cxp) / rx) ** 2 + ((y + 0.5 - cyp) / ry) ** 2
            if d < 1:
                t = (1 - d) ** 2 * strength
                px[x, y] = mix(px[x, y], colour, t)


def draw_top_panel(img, rect):
    x0, y0, x1, y1 = rect
    vgradient(img, rect, P["top_panel_top"], P["top_panel_bottom"])
    w, h = x1 - x0, y1 - y0

    # the group: emblem, gap, wordmark; centred a little above the middle
    lh, lt = 30, 6.4
    ww = wordmark_width(lh, lt)
    esize = 40
    gap = 14
    total = esize + gap + ww
    gx = round(x0 + (w - total) / 2)
    gy = y0 + 46
    cy = gy + esize / 2
    radial_glow(img, (x0 + w / 2, cy + 4), (w * 0.62, h * 0.62), P["accent_deep"], 0.30, rect)

    emblem(img, (gx, gy, gx + esize, gy + esize), P["accent"], P["accent_deep"], P["wordmark"])
    wordmark(img, gx + esize + gap, cy - lh / 2, lh, lt, P["wordmark"], mix(P["wordmark"], P["accent"], 0.35))

    # a thin accent rule under the group, fading at both ends
    rule_y = gy + esize + 14
    hline_faded(img, rule_y, gx - 10, gx + total + 10, P["accent"], 60, 0.85)
    hline_faded(img, rule_y + 1, gx - 10, gx + total + 10, P["top_panel_bottom"], 60, 0.6)

    # the seam where the two shutters meet
    hline_faded(img, y1 - 1, x0, x1, P["strip_shadow"], 1, 0.7)


def draw_bottom_panel(img, rect):
    x0, y0, x1, y1 = rect
    vgradient(img, rect, P["bottom_panel_top"], P["bottom_panel_bottom"])
    # highlight along the top edge of the lower shutter
    hline_faded(img, y0, x0, x1, P["accent"], 90, 0.45)
    hline_faded(img, y0 + 1, x0, x1, P["frame_top"], 90, 0.35)

    # faint signal arcs rising from the lower left corner
    m = Mask(img.size)
    ox, oy = x0 + 6, y1 + 30
    for i, r in enumerate((38, 62, 86, 110)):
        m.arc((ox - r, oy - r, ox + r, oy + r), 270, 360, 2.2, 255 - i * 40)
    m.rect((0, 0, x0, img.size[1]), 0).rect((x0, 0, img.size[0], y0 + 2), 0)
    m.rect((x1, 0, img.size[0], img.size[1]), 0).rect((0, y1, img.size[0], img.size[1]), 0)
    paint(img, m, P["accent"], 0.10)


def draw_title_states(img):
    """Hover and latched images of the title-bar buttons. Their ground is
    the title strip itself (it changes only from top to bottom, so any
    column of it will do), so the shared column 375 fits both neighbours."""
    R = L.MAIN["rects"]
    ground = img.crop((200, 0, 201, R["title_strip"][3]))
    for name in ("min_hover", "set_to_top_hover", "close_hover", "set_to_top_on"):
        x0, y0, x1, y1 = R[name]
        img.paste(ground.resize((x1 - x0, y1 - y0)), (x0, y0))

    def plate_rect(name):
        x0, y0, x1, y1 = R[name]
        return (x0 + 2, 4, x1 - 2, 23)

    plate(img, plate_rect("min_hover"), P["plate_hover"], P["plate_hover_edge"])
    glyph_min(img, R["min_hover"], P["glyph_hover"])

    plate(img, plate_rect("set_to_top_hover"), P["plate_hover"], P["plate_hover_edge"])
    glyph_pin(img, R["set_to_top_hover"], P["glyph_hover"])

    plate(img, plate_rect("close_hover"), P["plate_close"], P["plate_close_edge"])
    glyph_close(img, R["close_hover"], P["glyph_hover"])

    plate(img, plate_rect("set_to_top_on"), P["plate_pressed"], P["plate_pressed_edge"], sunken=True)
    glyph_pin(img, R["set_to_top_on"], P["accent"], pushed=True)


def draw_tile(img, rect, hover):
    x0, y0, x1, y1 = rect
    fill(img, rect, P["tile_ground"])
    if not hover:
        outer = (x0 + 1, y0 + 1, x1 - 1, y1 - 1)
        paint(img, Mask(img.size).rrect(outer, 6), P["tile_edge"])
        inner = (x0 + 2, y0 + 2, x1 - 2, y1 - 2)
        paint(img, Mask(img.size).rrect(inner, 5),
              gradient_image(img.size, mix(P["tile_fill"], P["tile_edge"], 0.25), P["tile_fill"], inner))
        hline_faded(img, y0 + 2, x0 + 6, x1 - 6, P["tile_edge_light"], 10, 0.8)
    else:
        outer = (x0, y0, x1, y1)
        paint(img, Mask(img.size).rrect(outer, 8), P["tile_hover_edge"])
        mid = (x0 + 2, y0 + 2, x1 - 2, y1 - 2)
        paint(img, Mask(img.size).rrect(mid, 6), P["tile_hover_glow"])
        inner = (x0 + 3, y0 + 3, x1 - 3, y1 - 3)
        paint(img, Mask(img.size).rrect(inner, 5),
              gradient_image(img.size, mix(P["tile_hover_fill"], P["tile_hover_glow"], 0.45),
                             P["tile_hover_fill"], inner))


def draw_main():
    img = Image.new("RGB", L.MAIN["size"], P["neutral"])
    draw_box(img)
    draw_title_states(img)
    R = L.MAIN["rects"]
    draw_tile(img, R["tile"], hover=False)
    draw_tile(img, R["tile_hover"], hover=True)
    return img


# ---------------------------------------------------------------------------
# scrollbar.bmp


def scroll_cell_vertical(kind, state, s):
    """One cell of the vertical bar; the horizontal cells are these turned
    over the diagonal."""
    cell = Image.new("RGB", (s, s), P["scroll_track"])
    track = {"normal": P["scroll_track"],
             "hover": mix(P["scroll_track"], P["scroll_thumb"], 0.25),
             "pressed": mix(P["scroll_track"], P["scroll_thumb"], 0.45)}[state]

    def edges(img):
        # dark lines down both sides frame the bar
        put(img, [(0, y) for y in range(s)], P["scroll_track_edge"])

    if kind == "track":
        fill(cell, (0, 0, s, s), track)
        edges(cell)
    elif kind == "thumb":
        edges(cell)
        face = {"normal": P["scroll_thumb"], "hover": P["scroll_thumb_hover"],
                "pressed": P["scroll_thumb_pressed"]}[state]
        cap = L.SCROLLBAR["thumb_cap"]
        body = (2, 0, s - 2, s)
        m = Mask((s, s)).rrect(body, cap)
        paint(cell, m, face)
        # a light line down the left side of the thumb, body rows only,
        # so that the tiled middle stays seamless
        put(cell, [(3, y) for y in range(cap, s - cap)], mix(face, (255, 255, 255), 0.25))
        put(cell, [(3, 2), (3, s - 3)], mix(face, (255, 255, 255), 0.12))
    elif kind in ("up", "down"):
        edges(cell)
        face = {"normal": P["scroll_button"], "hover": P["scroll_button_hover"],
                "pressed": P["scroll_button_pressed"]}[state]
        paint(cell, Mask((s, s)).rrect((1, 1, s - 1, s - 1), 2), face)
        colour = P["scroll_arrow"] if state == "normal" else P["scroll_arrow_hover"]
        c = s // 2                    # arrow is symmetric round the line between c-1 and c
        rows = [(1, 4), (2, 5), (3, 6)] if kind == "up" else [(3, 5), (2, 6), (1, 7)]
        for half, y in rows:
            put(cell, span(c - half, c + half - 1, y), colour)
    elif kind == "corner":
        fill(cell, (0, 0, s, s), P["scroll_track"])
    return cell


def draw_scrollbar():
    s = L.SCROLLBAR["cell"]
    cols = L.SCROLLBAR["columns"]
    rows = L.SCROLLBAR["rows"]
    img = Image.new("RGB", (s * len(cols), s * len(rows)), P["scroll_track"])
    turned = {"left": "up", "right": "down", "hthumb": "thumb", "htrack": "track"}
    for r, state in enumerate(rows):
        for c, col in enumerate(cols):
            if col == "corner":
                cell = scroll_cell_vertical("corner", state, s)
                px = cell.load()
                # the dark edge lines of both bars meet in the corner:
                # row 0 sits at the bottom right, row 1 at the bottom left
                for i in range(s):
                    px[i, 0] = P["scroll_track_edge"]
                    if state == "normal":
                        px[0, i] = P["scroll_track_edge"]
                    elif state == "hover":
                        px[s - 1, i] = P["scroll_track_edge"]
            elif col in turned:
                cell = scroll_cell_vertical(turned[col], state, s).transpose(Image.Transpose.TRANSPOSE)
            else:
                cell = scroll_cell_vertical({"vthumb": "thumb", "vtrack": "track"}.get(col, col), state, s)
            img.paste(cell, (c * s, r * s))
    return img


# ---------------------------------------------------------------------------
# popmsgskin.bmp


def notice_frame():
    """The notice's frame in window coordinates (242 x 160): the title
    strip, the side frames and the bottom edge. The pieces are cut from it,
    so they meet without seams when the program puts them together."""
    N = L.POPMSG
    w, h = N["window"]
    img = Image.new("RGB", (w, h), P["outline"])
    # title strip, rows 0..26: outline, gradient with a highlight, shadow
    vgradient(img, (1, 1, w - 1, 26), P["strip_top"], P["strip_bottom"])
    hline_faded(img, 1, 1, w - 1, P["strip_light"], 24)
    fill(img, (1, 26, w - 1, 27), P["strip_shadow"])
    emblem(img, N["logo"], P["logo_gold"], P["logo_gold_deep"], P["strip_bottom"])
    # side frames, rows 27..151: the same across every row
    bx0, by0, bx1, by1 = N["body_target"]
    for x0, x1, light_at, rim_at in ((1, bx0, 1, bx0 - 1), (bx1, w - 1, w - 2, bx1)):
        fill(img, (x0, by0 - 1, x1, by1), P["frame_bottom"])
        fill(img, (light_at, by0 - 1, light_at + 1, by1), mix(P["frame_bottom"], P["frame_light"], 0.6))
        fill(img, (rim_at, by0 - 1, rim_at + 1, by1), P["strip_shadow"])
    # bottom edge, rows 153..158 between the outline rows 152 and 159
    vgradient(img, (1, by1 + 1, w - 1, h - 1), P["frame_top"], P["frame_bottom"])
    return img


def notice_body():
    """The body as the skin holds it: 226 x 151, pressed into 124 rows."""
    N = L.POPMSG
    bw = N["body_target"][2] - N["body_target"][0]
    bh = L.POPMSG["rects"]["body"][3] - L.POPMSG["rects"]["body"][1]
    img = gradient_image((bw, bh), P["notice_body_top"], P["notice_body_bottom"])
    scale = bh / (N["body_target"][3] - N["body_target"][1])

    def rows(window_y):
        return round((window_y - N["body_target"][1]) * scale)

    # the light band behind the title, with an accent rule under it
    band = N["title_band"]
    top, bottom = rows(band[1]), rows(band[3])
    vgradient(img, (0, top, bw, bottom), P["notice_band_top"], P["notice_band_bottom"])
    fill(img, (0, bottom - 1, bw, bottom), P["notice_band_edge"])
    hline_faded(img, bottom, 0, bw, P["accent"], 70, 0.9)
    hline_faded(img, bottom + 1, 0, bw, P["accent_deep"], 70, 0.5)
    # faint signal arcs in the lower right, as on the box's lower shutter
    m = Mask(img.size)
    ox, oy = bw - 4, bh + 24
    for i, r in enumerate((40, 66, 92)):
        m.arc((ox - r, oy - r, ox + r, oy + r), 180, 270, 2.4, 255 - i * 50)
    m.rect((0, 0, bw, bottom + 3), 0)
    paint(img, m, P["accent"], 0.12)
    return img


def notice_close(ground, hover):
    """A close button image (33 x 19) on a piece of the title strip."""
    img = ground.copy()
    if hover:
        plate(img, (6, 2, 27, 17), P["plate_close"], P["plate_close_edge"])
    w = img.size[0]
    left, top = (w - 9) // 2, 5
    px = img.load()
    colour = P["glyph_hover"] if hover else P["glyph"]
    for y in range(9):
        for x in range(9):
            d = min(abs(x - y), abs(x + y - 8))
            a = 1.0 if d == 0 else 0.32 if d == 1 else 0.0
            if a:
                px[left + x, top + y] = mix(px[left + x, top + y], colour, a)
    return img


def draw_popmsg():
    N = L.POPMSG
    R = N["rects"]
    w, h = N["window"]
    frame = notice_frame()
    img = Image.new("RGB", N["size"], P["neutral"])
    # the strip under everything of the top row, so the close images and
    # the corner lie on the same ground as the stretched top edge
    edge = frame.crop((29, 0, 30, 27))
    img.paste(edge.resize((N["size"][0], 27)), (0, 0))
    bx, by = N["close_button"][:2]
    ground = frame.crop((bx + 1, by, bx + 34, by + 19))
    for name, hover in (("close", False), ("close_hover", True)):
        img.paste(notice_close(ground, hover), R[name][:2])
    img.paste(frame.crop((0, 0, 29, 27)), R["top_left"][:2])
    img.paste(frame.crop((w - 9, 0, w - 1, 27)), R["top_right"][:2])
    fill(img, (R["top_right"][2], 0, N["size"][0], 27), P["outline"])
    # side edges: one row each, repeated down to the body for a clearer preview
    left = frame.crop((0, 27, 8, 28))
    right = frame.crop((w - 8, 27, w, 28))
    for y in range(27, R["body"][1]):
        img.paste(left, (0, y))
        img.paste(right, (R["right_edge"][0], y))
    img.paste(notice_body(), R["body"][:2])
    # bottom row: corners and the edge column, which runs one row past
    # the window (the program reads it, the window clips it)
    bottom = frame.crop((8, h - 8, 9, h)).resize((R["bottom_right"][0] - 8, 8))
    img.paste(bottom, (8, R["bottom_left"][1]))
    img.paste(frame.crop((0, h - 8, 8, h)), R["bottom_left"][:2])
    img.paste(frame.crop((w - 9, h - 8, w - 1, h)), R["bottom_right"][:2])
    fill(img, (0, R["bottom_left"][3], N["size"][0], N["size"][1]), P["outline"])
    fill(img, (R["bottom_right"][2], R["bottom_left"][1], N["size"][0], N["size"][1]), P["outline"])
    assert img.getpixel((0, 0)) == P["outline"]
    return img


def compose_notice(skin):
    """The notice as the program puts it together, without its texts: a
    preview of the pieces in place."""
    N = L.POPMSG
    R = N["rects"]
    w, h = N["window"]
    out = Image.new("RGB", (w, h), skin.getpixel((0, 0)))

    def piece(name):
        return skin.crop(R[name])

    out.paste(piece("top_left"), (0, 0))
    out.paste(piece("top_edge").resize((w - 38, 27)), (29, 0))
    out.paste(piece("top_right"), (w - 9, 0))
    out.paste(piece("left_edge").resize((8, h - 35)), (0, 27))
    out.paste(piece("right_edge").resize((8, h - 35)), (w - 8, 27))
    out.paste(piece("bottom_left"), (0, h - 8))
    out.paste(piece("bottom_right"), (w - 9, h - 8))
    out.paste(piece("bottom_edge").resize((w - 16, 8)), (8, h - 7))
    out.paste(piece("body").resize((226, 124), Image.LANCZOS), (8, 28))
    out.paste(piece("close"), N["close_button"][:2])
    return out


# ---------------------------------------------------------------------------

PICTURES = {
    "main.bmp": draw_main,
    "scrollbar.bmp": draw_scrollbar,
    "popmsgskin.bmp": draw_popmsg,
}


def bmp_bytes(img):
    buf = io.BytesIO()
    img.convert("RGB").save(buf, format="BMP")  # 24 bits per pixel
    return buf.getvalue()


def main():
    ap = argparse.ArgumentParser(description="Draws the default skin package.")
    ap.add_argument("output", type=Path, help="the .zss archive to write")
    ap.add_argument("--preview-dir", type=Path, help="also write PNG copies of the pictures here")
    args = ap.parse_args()

    pictures = {name: PICTURES[name]() for name in L.PACKAGE}

    args.output.parent.mkdir(parents=True, exist_ok=True)
    tmp = args.output.with_name(args.output.name + ".tmp")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, img in pictures.items():
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, bmp_bytes(img))
    tmp.replace(args.output)

    if args.preview_dir:
        args.preview_dir.mkdir(parents=True, exist_ok=True)
        for name, img in pictures.items():
            img.save(args.preview_dir / (Path(name).stem + ".png"))
        compose_notice(pictures["popmsgskin.bmp"]).save(args.preview_dir / "popmsg-composed.png")


if __name__ == "__main__":
    main()
