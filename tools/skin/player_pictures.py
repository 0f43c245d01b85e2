"""The live player's pictures: "playerskin.bmp" and "channelbar.bmp", drawn
from the tables of player_layout.py with the launcher's palette and drawing
helpers (draw_skin.py). Each picture is checked against the rules its cuts
depend on before it is stored.
"""
import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_skin as D  # noqa: E402
import player_layout as PL  # noqa: E402

from draw_skin import Mask, fill, gradient_image, hline_faded, mix, paint, put, span, vgradient  # noqa: E402

P = PL.PALETTE
R = PL.PLAYERSKIN["rects"]
C = PL.CHANNELBAR

# ---------------------------------------------------------------------------
# Grounds: the title bar, the control bar and the band change only from top
# to bottom (away from their ends), so each is one column of colours. Looks
# that sit on them take the rows they are shown on.


def title_column():
    col = Image.new("RGB", (1, 26))
    px = col.load()
    top, bottom = P["strip_top"], P["strip_bottom"]
    px[0, 0] = P["outline"]
    for y in range(1, 25):
        px[0, y] = mix(top, bottom, (y - 1) / 23)
    px[0, 1] = mix(px[0, 1], P["strip_light"], 0.75)
    px[0, 25] = P["strip_shadow"]
    return col


def bar_column():
    """Rows 0-1: a dark seam under the video; 2: a light line; then the
    gradient; rows 38-43 are one flat colour, so the bottom corners (cut
    from rows 39-40 of the end pieces) can stand for rows 42-43, and the
    play button's look, which lies a row above its place, ends on it too."""
    col = Image.new("RGB", (1, 44))
    px = col.load()
    px[0, 0] = P["strip_shadow"]
    px[0, 1] = P["outline"]
    for y in range(2, 39):
        px[0, y] = mix(P["bar_top"], P["bar_base"], (y - 2) / 36)
    px[0, 2] = mix(P["bar_top"], P["strip_light"], 0.7)
    px[0, 3] = mix(P["bar_top"], P["strip_light"], 0.2)
    for y in range(39, 44):
        px[0, y] = P["bar_base"]
    return col


def band_column():
    col = Image.new("RGB", (1, 10))
    px = col.load()
    px[0, 0] = P["outline"]
    for y in range(1, 10):
        px[0, y] = mix(P["band_top"], P["band_bottom"], (y - 1) / 8)
    px[0, 1] = mix(P["band_top"], P["frame_light"], 0.35)
    return col


def border_row(right=False, width=8):
    """One row of a side border, outside to inside: outline, light line,
    body, shadow, and the dark rim beside the video."""
    body = P["border_body"]
    colours = [P["outline"], mix(body, P["frame_light"], 0.55 if not right else 0.3)]
    colours += [mix(P["border_outer"], body, i / max(width - 5, 1)) for i in range(width - 4)]
    colours += [mix(body, P["strip_shadow"], 0.45), P["strip_shadow"]]
    row = Image.new("RGB", (width, 1))
    for i, c in enumerate(colours):
        row.putpixel((width - 1 - i if right else i, 0), c)
    return row


def bar_end(right=False):
    """The 8 columns beside the control bar: the bar reaching the outline."""
    col = bar_column()
    img = col.resize((8, 44))
    px = img.load()
    edge = 7 if right else 0
    light = 6 if right else 1
    for y in range(44):
        px[edge, y] = P["outline"]
        if 3 <= y < 39:
            px[light, y] = mix(px[light, y], P["frame_light"], 0.35 if not right else 0.18)
    return img


def strip_of(col, rows, width):
    """The column's rows stretched to `width` columns."""
    piece = col.crop((0, rows[0], 1, rows[1]))
    return piece.resize((width, rows[1] - rows[0]))


def ground(img, rect, col, first_row):
    """Fills rect with the column's rows from first_row on."""
    x0, y0, x1, y1 = rect
    img.paste(strip_of(col, (first_row, first_row + y1 - y0), x1 - x0), (x0, y0))


def look_rect(point, size):
    return (point[0], point[1], point[0] + size[0], point[1] + size[1])


# ---------------------------------------------------------------------------
# Glyphs


def title_glyph(img, kind, box, colour):
    """The title-bar glyphs in an 18 x 18 box, pixel by pixel."""
    x0, y0 = box[0], box[1]
    if kind == "min":
        put(img, span(x0 + 5, x0 + 12, y0 + 11) + span(x0 + 5, x0 + 12, y0 + 12), colour)
    elif kind == "max":
        pix = span(x0 + 4, x0 + 12, y0 + 4) + span(x0 + 4, x0 + 12, y0 + 5) + span(x0 + 4, x0 + 12, y0 + 12)
        pix += [(x0 + 4, y) for y in range(y0 + 6, y0 + 12)] + [(x0 + 12, y) for y in range(y0 + 6, y0 + 12)]
        put(img, pix, colour)
    elif kind == "restore":
        # the window behind: its top and right edges show
        back = span(x0 + 7, x0 + 13, y0 + 3) + [(x0 + 13, y) for y in range(y0 + 4, y0 + 10)]
        back += [(x0 + 7, y0 + 4), (x0 + 12, y0 + 9)]
        put(img, back, colour)
        front = span(x0 + 4, x0 + 10, y0 + 6) + span(x0 + 4, x0 + 10, y0 + 7) + span(x0 + 4, x0 + 10, y0 + 13)
        front += [(x0 + 4, y) for y in range(y0 + 8, y0 + 13)] + [(x0 + 10, y) for y in range(y0 + 8, y0 + 13)]
        put(img, front, colour)
    elif kind == "close":
        px = img.load()
        left, top = x0 + 4, y0 + 4
        for y in range(9):
            for x in range(9):
                d = min(abs(x - y), abs(x + y - 8))
                a = 1.0 if d == 0 else 0.32 if d == 1 else 0.0
                if a:
                    px[left + x, top + y] = mix(px[left + x, top + y], colour, a)
    elif kind in ("pin", "pin_in"):
        pushed = kind == "pin_in"
        cx = x0 + 9
        top = y0 + (4 if pushed else 3)
        pix = span(cx - 2, cx + 2, top)
        for y in range(top + 1, top + 5):
            pix += [(cx - 2, y), (cx + 2, y)]
        pix += span(cx - 4, cx + 4, top + 5)
        needle_end = top + 8 if pushed else top + 11
        pix += [(cx, y) for y in range(top + 6, needle_end + 1)]
        put(img, pix, colour)
        inside = [(x, y) for x in range(cx - 1, cx + 2) for y in range(top + 1, top + 5)]
        put(img, inside, colour, 1.0 if pushed else 0.28)


def bar_glyph(img, kind, box, colour, dy=0):
    """The control-bar glyphs in a 21 x 21 box, drawn as shapes."""
    x0, y0 = box[0], box[1] + dy
    m = Mask(img.size)
    if kind == "stop":
        m.rrect((x0 + 6.5, y0 + 6.5, x0 + 14.5, y0 + 14.5), 1.2)
    elif kind in ("mute", "muted"):
        m.rect((x0 + 4, y0 + 8, x0 + 7.5, y0 + 13))
        m.polygon([(x0 + 7, y0 + 8), (x0 + 11.5, y0 + 4), (x0 + 11.5, y0 + 17), (x0 + 7, y0 + 13)])
        if kind == "mute":
            cx, cy = x0 + 11.5, y0 + 10.5
            for r in (3.6, 6.6):
                m.arc((cx - r, cy - r, cx + r, cy + r), -48, 48, 1.4)
        else:
            m.line((x0 + 13.5, y0 + 8), (x0 + 18, y0 + 12.5), 1.6)
            m.line((x0 + 13.5, y0 + 12.5), (x0 + 18, y0 + 8), 1.6)
    elif kind == "fullscreen":
        l, t, r, b = x0 + 4.5, y0 + 5.5, x0 + 16.5, y0 + 15.5
        arm, wd = 4, 1.6
        for cx, sx in ((l, 1), (r, -1)):
            for cy, sy in ((t, 1), (b, -1)):
                m.rect((min(cx, cx + sx * arm), min(cy, cy + sy * wd), max(cx, cx + sx * arm), max(cy, cy + sy * wd)))
                m.rect((min(cx, cx + sx * wd), min(cy, cy + sy * arm), max(cx, cx + sx * wd), max(cy, cy + sy * arm)))
    elif kind == "mini":
        m.rrect((x0 + 4, y0 + 5, x0 + 17, y0 + 16), 1.5)
        m.rrect((x0 + 5.3, y0 + 6.3, x0 + 15.7, y0 + 14.7), 0.8, 0)
        m.rrect((x0 + 9.5, y0 + 10, x0 + 15, y0 + 14), 0.6)
    paint(img, m, colour)


def round_plate(img, rect, face, edge, sunken=False):
    """A round plate behind a control-bar glyph."""
    paint(img, Mask(img.size).ellipse(rect), edge)
    x0, y0, x1, y1 = rect
    inner = (x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    if sunken:
        src = gradient_image(img.size, mix(face, (0, 0, 0), 0.4), face, inner)
    else:
        src = gradient_image(img.size, mix(face, (255, 255, 255), 0.14), face, inner)
    paint(img, Mask(img.size).ellipse(inner), src)


def play_button(img, box, state):
    """The big round play button in a 34 x 34 box. The circle leaves the
    last column and the first row free: the normal look lies in the control
    bar, one pixel off the button's place, so those show beside the button."""
    x0, y0 = box[0], box[1]
    circle = (x0 + 2, y0 + 2, x0 + 32, y0 + 32)
    top, bottom = P["play_top"], P["play_bottom"]
    if state == "hover":
        glow = (x0 + 0.5, y0 + 0.5, x0 + 33.5, y0 + 33.5)
        paint(img, Mask(img.size).ellipse(glow), P["accent"], 0.30)
        top, bottom = mix(top, (255, 255, 255), 0.22), mix(bottom, P["accent"], 0.35)
    elif state == "pressed":
        top, bottom = mix(bottom, (0, 0, 0), 0.25), mix(top, bottom, 0.35)
    paint(img, Mask(img.size).ellipse(circle), P["play_edge"])
    inner = (circle[0] + 1, circle[1] + 1, circle[2] - 1, circle[3] - 1)
    paint(img, Mask(img.size).ellipse(inner), gradient_image(img.size, top, bottom, inner))
    if state != "pressed":
        # a soft gloss over the upper half
        gloss = Mask(img.size).ellipse((x0 + 7, y0 + 4, x0 + 27, y0 + 17))
        paint(img, gloss, (255, 255, 255), 0.16)
    dy = 1 if state == "pressed" else 0
    tri = [(x0 + 13.5, y0 + 10 + dy), (x0 + 24.5, y0 + 17 + dy), (x0 + 13.5, y0 + 24 + dy)]
    if state != "pressed":
        shadow = [(x, y + 1) for x, y in tri]
        paint(img, Mask(img.size).polygon(shadow), P["play_edge"], 0.45)
    paint(img, Mask(img.size).polygon(tri), (255, 255, 255))


def small_button(img, kind, box, state):
    """A 21 x 21 control-bar button: glyph on the bar (normal), on a light
    plate (hover) or on a sunken plate in the accent colour (pressed; the
    pressed looks of mute and mini also stand for "muted" and "mini")."""
    plate_rect = (box[0] + 1, box[1] + 1, box[0] + 20, box[1] + 20)
    if state == "normal":
        bar_glyph(img, kind, box, P["glyph"])
    elif state == "hover":
        round_plate(img, plate_rect, P["plate_hover"], P["plate_hover_edge"])
        bar_glyph(img, kind, box, P["glyph_hover"])
    else:
        round_plate(img, plate_rect, P["plate_pressed"], P["plate_pressed_edge"], sunken=True)
        bar_glyph(img, kind, box, P["accent"], dy=0)


# ---------------------------------------------------------------------------
# playerskin.bmp


def draw_title(img):
    w = img.size[0]
    col = title_column()
    ground(img, (0, 0, w, 26), col, 0)
    # the outline down both ends, the light line fading towards them
    fill(img, (0, 0, 1, 26), P["outline"])
    fill(img, (w - 1, 0, w, 26), P["outline"])
    fill(img, (1, 1, w - 1, 2), P["strip_top"])
    hline_faded(img, 1, 1, w - 1, mix(P["strip_top"], P["strip_light"], 0.75), 24)
    D.emblem(img, R["logo"], P["accent"], P["accent_deep"], P["wordmark"])
    # the normal looks of the title buttons, in place
    glyphs = {"min": "min", "topmost": "pin", "max": "max", "close": "close"}
    for name, kind in glyphs.items():
        _, size, normal, _, _, _ = PL.PLAYER_BUTTONS[name]
        title_glyph(img, kind, look_rect(normal, size), P["glyph"])


def draw_borders(img):
    w = img.size[0]
    left, right = border_row(), border_row(right=True)
    bar_l, bar_r = bar_end(), bar_end(right=True)
    # rows 25-133 are the plain border; rows 134-177 stand beside the
    # control bar (the bottom piece ends at the window's last row + 1, so
    # row 134 is shown at h - 44, where the bar starts)
    for y in range(25, 134):
        img.paste(left, (0, y))
        img.paste(right, (w - 8, y))
    img.paste(bar_l, (0, 134))
    img.paste(bar_r, (w - 8, 134))
    # row 25 is also the title bar's last row: the rim runs along it
    fill(img, (7, 25, w - 7, 26), P["strip_shadow"])


def draw_band(img):
    b = R["band_left"]
    col = band_column()
    ground(img, (8, b[1], R["band_middle"][2], b[3]), col, 0)
    # the band's first columns repeat the border (painted after it)
    for y in range(b[1], b[3]):
        img.paste(border_row(), (0, y))
    # the right border's last rows, cut with its bottom piece
    for y in range(b[1], R["right_bottom"][3]):
        img.paste(border_row(right=True), (img.size[0] - 8, y))


def draw_bar(img):
    """The control bar across the picture (rows 131-174) with the normal
    looks of its buttons and the volume slider's pieces on it."""
    x0, y0 = 8, R["bar_left"][1]
    ground(img, (x0, y0, img.size[0] - 8, y0 + 44), bar_column(), 0)
    B = PL.PLAYER_BUTTONS
    play_button(img, look_rect(B["play"][2], B["play"][1]), "normal")
    for name in ("stop", "mute", "fullscreen", "mini"):
        small_button(img, name, look_rect(B[name][2], B[name][1]), "normal")
    draw_volume(img)


def draw_volume(img):
    t = R["volume_track"]
    groove = (t[0] + 1, t[1] + 4, t[2] - 1, t[1] + 9)
    # empty groove: sunk into the bar, a light line under it
    paint(img, Mask(img.size).rrect((groove[0], groove[1], groove[2], groove[3] + 1), 2.5),
          mix(P["bar_top"], P["frame_light"], 0.25), 0.55)
    paint(img, Mask(img.size).rrect(groove, 2.5), P["scroll_track_edge"])
    inner = (groove[0] + 1, groove[1] + 1, groove[2] - 1, groove[3])
    paint(img, Mask(img.size).rrect(inner, 2), P["scroll_track"])

    f = R["volume_fill"]
    filled = (f[0] + 1, f[1] + 4, f[2] + 4, f[1] + 9)  # runs on past the right edge: no end cap
    m = Mask(img.size).rrect((filled[0], filled[1], filled[2], filled[3] + 1), 2.5)
    m.rect((f[2], 0, img.size[0], img.size[1]), 0)
    paint(img, m, mix(P["bar_top"], P["frame_light"], 0.25), 0.55)
    m = Mask(img.size).rrect(filled, 2.5).rect((f[2], 0, img.size[0], img.size[1]), 0)
    paint(img, m, gradient_image(img.size, P["accent"], P["accent_deep"], filled))
    hline_faded(img, filled[1] + 1, filled[0] + 2, f[2], mix(P["accent"], (255, 255, 255), 0.5), 3, 0.6)

    knob(img, R["volume_thumb"], False)
    knob(img, R["volume_thumb_active"], True)


def knob(img, rect, active):
    x0, y0, x1, y1 = rect
    outer = (x0 + 0.5, y0, x1 - 0.5, y1)
    edge = P["accent_deep"] if active else P["knob_edge"]
    top = (255, 255, 255) if active else P["knob_top"]
    bottom = mix(P["accent"], (255, 255, 255), 0.45) if active else P["knob_bottom"]
    paint(img, Mask(img.size).rrect(outer, 3), edge)
    inner = (outer[0] + 1, outer[1] + 1, outer[2] - 1, outer[3] - 1)
    paint(img, Mask(img.size).rrect(inner, 2.2), gradient_image(img.size, top, bottom, inner))
    # a grip line down the middle
    put(img, [(x0 + 4, y) for y in range(y0 + 4, y1 - 4)], mix(bottom, edge, 0.45))


def draw_title_looks(img):
    """Hover and pressed looks of the title buttons, and the maximise
    button's looks while maximised; on the title bar's own rows 5-22."""
    col = title_column()
    B = PL.PLAYER_BUTTONS
    S = PL.PLAYER_BUTTON_STATES
    kinds = {"min": "min", "topmost": "pin", "max": "max", "close": "close"}
    boxes = []
    for name, kind in kinds.items():
        _, size, _, hover, pressed, _ = B[name]
        boxes.append((look_rect(hover, size), kind, "hover", name))
        boxes.append((look_rect(pressed, size), kind, "pressed", name))
    restore_normal, restore_hover, _ = S["restore"][1:]
    boxes.append((look_rect(restore_normal, (18, 18)), "restore", "normal", "max"))
    boxes.append((look_rect(restore_hover, (18, 18)), "restore", "hover", "max"))
    for rect, _, _, _ in boxes:
        ground(img, rect, col, 5)
    for rect, kind, state, name in boxes:
        plate_rect = (rect[0] + 1, rect[1] + 1, rect[2] - 1, rect[3] - 1)
        if state == "hover":
            if name == "close":
                D.plate(img, plate_rect, P["plate_close"], P["plate_close_edge"])
            else:
                D.plate(img, plate_rect, P["plate_hover"], P["plate_hover_edge"])
            title_glyph(img, kind, rect, P["glyph_hover"])
        elif state == "pressed":
            face = mix(P["plate_close"], (0, 0, 0), 0.3) if name == "close" else P["plate_pressed"]
            D.plate(img, plate_rect, face, P["plate_pressed_edge"], sunken=True)
            # the pressed always-on-top look is also its lasting "on" look
            glyph = "pin_in" if kind == "pin" else kind
            colour = P["glyph_hover"] if name == "close" else P["accent"]
            title_glyph(img, glyph, rect, colour)
        else:
            title_glyph(img, kind, rect, P["glyph"])


def draw_bar_looks(img):
    """Hover and pressed looks of the control-bar buttons, on the bar rows
    they are shown on (the play button from row 6, the others from 14)."""
    col = bar_column()
    B = PL.PLAYER_BUTTONS
    for state, index in (("hover", 3), ("pressed", 4)):
        rect = look_rect(B["play"][index], B["play"][1])
        ground(img, rect, col, 6)
        play_button(img, rect, state)
        for name in ("stop", "mute", "fullscreen", "mini"):
            rect = look_rect(B[name][index], B[name][1])
            ground(img, rect, col, 14)
            kind = "muted" if name == "mute" and state == "pressed" else name
            small_button(img, kind, rect, state)


def draw_buffer(img):
    """The buffer indicator: six signal bars, each 3 pixels wide in a step of
    4 from column 2, rising to the right; unlit and lit."""
    col = title_column()
    heights = [3, 5, 7, 9, 11, 13]
    for name, lit in (("buffer_empty", False), ("buffer_full", True)):
        x0, y0, x1, y1 = R[name]
        ground(img, R[name], col, 6)
        for i, h in enumerate(heights):
            bx = x0 + 2 + 4 * i
            top, bottom = y0 + 14 - h, y0 + 14
            if lit:
                vgradient(img, (bx, top, bx + 3, bottom), mix(P["accent"], (255, 255, 255), 0.25), P["accent_deep"])
            else:
                fill(img, (bx, top, bx + 3, bottom), P["meter_off"])
                fill(img, (bx, top, bx + 3, top + 1), mix(P["meter_off"], P["frame_light"], 0.5))


# --- the channel panel's pieces ---------------------------------------------


def panel_edge_row(right=False):
    return border_row(right=right, width=7)


def rail_image(width):
    """The panel's bottom rail, 11 rows: the rim under the content, the body,
    the outline; both ends meet the side edges."""
    img = Image.new("RGB", (width, 11), P["outline"])
    vgradient(img, (0, 1, width, 10), P["border_body"], mix(P["border_outer"], P["outline"], 0.35))
    fill(img, (6, 0, width - 6, 1), P["strip_shadow"])
    hline_faded(img, 1, 6, width - 6, P["frame_light"], 20, 0.35)
    left, right = panel_edge_row(), panel_edge_row(right=True)
    px = img.load()
    for y in range(10):
        for x in range(2):
            px[x, y] = left.getpixel((x, 0))
            px[width - 1 - x, y] = right.getpixel((6 - x, 0))
    # the edges' inner rims stop at the rail's first row
    for x in range(2, 6):
        px[x, 0] = left.getpixel((x, 0))
        px[width - 1 - x, 0] = right.getpixel((6 - x, 0))
    fill(img, (0, 10, width, 11), P["outline"])
    return img


def toggle(img, origin, down):
    """The open/close button, 124 x 9: a pull tab with a chevron (down while
    the panel is closed, up while it is open)."""
    x0, y0 = origin
    tab = (x0 + 22, y0, x0 + 102, y0 + 9)
    m = Mask(img.size).rrect((tab[0], tab[1] - 4, tab[2], tab[3]), 4)
    m.rect((0, 0, img.size[0], y0), 0)
    paint(img, m, P["plate_hover_edge"])
    inner = (tab[0] + 1, tab[1], tab[2] - 1, tab[3] - 1)
    m = Mask(img.size).rrect((inner[0], inner[1] - 4, inner[2], inner[3]), 3)
    m.rect((0, 0, img.size[0], y0), 0)
    paint(img, m, gradient_image(img.size, P["plate_hover"], P["frame_bottom"], inner))
    cx, cy = x0 + 62, y0 + 4
    pts = ([(cx - 4, cy - 1.5), (cx, cy + 2.5), (cx + 4, cy - 1.5)] if down
           else [(cx - 4, cy + 2.5), (cx, cy - 1.5), (cx + 4, cy + 2.5)])
    m = Mask(img.size).line(pts[0], pts[1], 1.5).line(pts[1], pts[2], 1.5)
    paint(img, m, P["glyph_hover"])
    # grip lines either side of the chevron
    for gx in (cx - 16, cx - 12, cx + 12, cx + 16):
        put(img, [(gx, cy - 1), (gx, cy), (gx, cy + 1)], mix(P["plate_hover"], P["glyph"], 0.45))


def tab_icon(img, kind, centre, colour):
    cx, cy = centre
    m = Mask(img.size)
    if kind == "hot":
        # a flame: a drop with its point up, a smaller one cut out of its
        # foot and a core left standing in that
        def drop(h, w, bottom):
            pts = []
            for i in range(48):
                t = 2 * math.pi * i / 48
                pts.append((cx + w * math.sin(t) * abs(math.sin(t / 2)) ** 1.3,
                            bottom - h / 2 - h / 2 * math.cos(t)))
            return pts
        m.polygon(drop(18, 7.2, cy + 8.5))
        m.polygon(drop(9, 3.6, cy + 7.2), 0)
        m.polygon(drop(5.5, 2.2, cy + 6.6))
        paint(img, m, colour)
        return
    if kind == "guide":
        # a television with a play mark
        m.rrect((cx - 8, cy - 5, cx + 8, cy + 6), 2)
        m.rrect((cx - 6.5, cy - 3.5, cx + 6.5, cy + 4.5), 1, 0)
        m.polygon([(cx - 1.8, cy - 2), (cx + 2.6, cy + 0.5), (cx - 1.8, cy + 3)])
        m.line((cx - 4, cy - 10), (cx, cy - 5.5), 1.4).line((cx + 4, cy - 10), (cx, cy - 5.5), 1.4)
        m.rect((cx - 4, cy + 7.5, cx + 4, cy + 9))
    elif kind == "chat":
        m.rrect((cx - 8.5, cy - 7, cx + 8.5, cy + 4.5), 3.5)
        m.polygon([(cx - 5, cy + 3), (cx - 6, cy + 9), (cx + 0.5, cy + 3)])
        m.rrect((cx - 7, cy - 5.5, cx + 7, cy + 3), 2.5, 0)
        for dx in (-4, 0, 4):
            m.ellipse((cx + dx - 1.3, cy - 2.6, cx + dx + 1.3, cy + 0.1))
    elif kind == "schedule":
        m.rrect((cx - 8, cy - 6, cx + 8, cy + 8), 1.8)
        m.rect((cx - 6.5, cy - 1.5, cx + 6.5, cy + 6.5), 0)
        m.rect((cx - 5.2, cy - 9, cx - 3.2, cy - 4)).rect((cx + 3.2, cy - 9, cx + 5.2, cy - 4))
        for gx in (-4.5, -0.5, 3.5):
            for gy in (0, 3.5):
                m.rect((cx + gx, cy + gy, cx + gx + 2, cy + gy + 2))
    paint(img, m, colour)


TAB_ICONS = {1003: "hot", 1004: "guide", 1005: "chat", 1006: "schedule"}


def draw_tab(img, origin, kind, state):
    """A tab button, 34 x 33. Normal and hover tabs sit in the dark side
    strip with the panel's line down their last column; the selected tab
    has the panel's ground, an outline on three sides (its first column is
    where the panel takes its line colour) and opens to the right."""
    tw, th = PL.PANEL["tab_size"]
    x0, y0 = origin
    rect = (x0, y0, x0 + tw, y0 + th)
    line = P["panel_line"]
    if state == "pressed":
        fill(img, rect, P["panel_ground"])
        vgradient(img, (x0 + 1, y0 + 1, x0 + tw, y0 + th - 1),
                  mix(P["panel_ground"], P["accent_deep"], 0.22), P["panel_ground"])
        fill(img, (x0, y0, x0 + tw, y0 + 1), line)
        fill(img, (x0, y0 + th - 1, x0 + tw, y0 + th), line)
        fill(img, (x0, y0, x0 + 1, y0 + th), line)
        fill(img, (x0 + 1, y0 + 5, x0 + 3, y0 + th - 5), P["accent"])
        colour = P["accent"]
    else:
        fill(img, rect, P["sidebar"])
        colour = mix(P["glyph"], P["sidebar"], 0.2)
        if state == "hover":
            paint(img, Mask(img.size).rrect((x0 + 3, y0 + 3, x0 + tw - 4, y0 + th - 3), 4),
                  gradient_image(img.size, mix(P["sidebar_hover"], P["frame_light"], 0.25), P["sidebar_hover"], rect))
            colour = P["glyph_hover"]
        fill(img, (x0 + tw - 1, y0, x0 + tw, y0 + th), line)
    if kind:
        tab_icon(img, kind, (x0 + 16.5 + (0.5 if state == "pressed" else 0), y0 + 16.5), colour)


def draw_panel_pieces(img):
    PN = PL.PANEL
    for tab_id, normal, hover, pressed, _ in PN["tabs"]:
        for point, state in ((normal, "normal"), (hover, "hover"), (pressed, "pressed")):
            draw_tab(img, point, TAB_ICONS[tab_id], state)
    draw_tab(img, PN["filler"][1], None, "normal")
    # side edges: one row each, repeated (the panel stretches them)
    for name, right in (("edge_left", False), ("edge_right", True)):
        x0, y0, x1, y1 = R[name]
        for y in range(y0, y1):
            img.paste(panel_edge_row(right), (x0, y))
    # the rail, from the left piece's start to the right piece's end, with
    # the closed panel's button on it
    x0, y0 = R["rail_left"][:2]
    width = R["rail_right"][2] - x0
    img.paste(rail_image(width), (x0, y0))
    toggle(img, R["toggle_closed"][:2], down=True)
    # the open panel's button, on the rail's rows
    o = R["toggle_open"]
    img.paste(rail_image(200).crop((60, 0, 60 + o[2] - o[0], o[3] - o[1])), o[:2])
    toggle(img, o[:2], down=False)
    fill(img, R["panel_ground_swatch"], P["panel_ground"])


def draw_playerskin():
    img = Image.new("RGB", PL.PLAYERSKIN["size"], P["neutral"])
    draw_title(img)
    draw_borders(img)
    draw_bar(img)
    draw_band(img)
    draw_title_looks(img)
    draw_bar_looks(img)
    draw_buffer(img)
    draw_panel_pieces(img)
    check_playerskin(img)
    return img


def check_playerskin(img):
    """The rules the cuts depend on; a drawing change that breaks one stops
    the build here rather than showing up as a seam in the program."""
    assert img.getpixel(PL.PLAYERSKIN["well_pixel"]) == P["well"]
    assert img.getpixel(PL.PANEL["ground_pixel"]) == P["panel_ground"]
    assert img.getpixel(PL.PANEL["line_pixel"]) == P["panel_line"]
    # stretched pieces are the same along the stretch
    for name, axis in (("title_middle", 0), ("bar_middle", 0), ("band_middle", 0), ("rail_middle", 0),
                       ("left_middle", 1), ("right_middle", 1), ("edge_left", 1), ("edge_right", 1)):
        piece = img.crop(R[name])
        line = piece.crop((0, 0, 1, piece.size[1]) if axis == 0 else (0, 0, piece.size[0], 1))
        assert piece == line.resize(piece.size), name
    # and meet the pieces on either side without a seam
    for before, middle, after in (("title_left", "title_middle", "title_right"), ("band_left", "band_middle", None),
                                  ("bar_left", "bar_middle", None), ("rail_left", "rail_middle", "rail_right")):
        x0, y0, x1, y1 = R[middle]
        column = img.crop((x0, y0, x0 + 1, y1))
        assert img.crop((R[before][2] - 1, y0, R[before][2], y1)) == column, before
        if after:
            assert img.crop((R[after][0], y0, R[after][0] + 1, y1)) == column, after
    for top, middle, bottom in (("left_top", "left_middle", "left_bottom"),
                                ("right_top", "right_middle", "right_bottom")):
        x0, y0, x1, y1 = R[middle]
        row = img.crop((x0, y0, x1, y0 + 1))
        assert img.crop((x0, R[top][3] - 1, x1, R[top][3])) == row, top
        assert img.crop((x0, R[bottom][1], x1, R[bottom][1] + 1)) == row, bottom
    # the bottom corners stand for the last two rows beside the control bar
    for corner, right in (("corner_bottom_left", False), ("corner_bottom_right", True)):
        assert img.crop(R[corner]) == bar_end(right).crop((0, 42, 8, 44)), corner
    # the band's first columns are the border it is painted over
    band = img.crop((0, R["band_left"][1], 8, R["band_left"][3]))
    assert band == img.crop((0, 100, 8, 101)).resize(band.size)
    for rect in R.values():
        assert 0 <= rect[0] < rect[2] <= img.size[0] and 0 <= rect[1] < rect[3] <= img.size[1], rect


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_looks_on_ground(skin):
    """Every button look, the buffer indicator and the volume track are shown
    on the title bar or the control bar at a known row; their outer ring
    must be that ground (within a step of the gradient: the normal looks of
    the control bar lie a row above the place they are shown at)."""
    title, bar = title_column(), bar_column()

    def ring_on(rect, col, first_row):
        x0, y0, x1, y1 = rect
        for y in range(y0, y1):
            for x in range(x0, x1):
                if x0 < x < x1 - 1 and y0 < y < y1 - 1:
                    continue
                want = col.getpixel((0, first_row + y - y0))
                assert near(skin.getpixel((x, y)), want), (rect, x, y, skin.getpixel((x, y)), want)

    for name, (_, size, normal, hover, pressed, pos) in PL.PLAYER_BUTTONS.items():
        looks = [normal, hover, pressed]
        looks += [p for button, *alt in PL.PLAYER_BUTTON_STATES.values() if button == name for p in alt]
        on_title = pos[1] >= 0
        for point in looks:
            if name == "play" and point == hover:
                continue  # the hover look glows out to its edge
            ring_on(look_rect(point, size), title if on_title else bar, pos[1] if on_title else pos[1] + 44)
    for name in ("buffer_empty", "buffer_full"):
        ring_on(R[name], title, PL.PLAYER_WINDOW["buffer"][1])
    ring_on(R["volume_track"], bar, PL.PLAYER_WINDOW["volume"][1] + 44)


# ---------------------------------------------------------------------------
# channelbar.bmp


def draw_row(img, rect, hot):
    x0, y0, x1, y1 = rect
    fill(img, rect, P["panel_ground"])
    card = (x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    if hot:
        paint(img, Mask(img.size).rrect(card, 4), P["accent"])
        inner = (card[0] + 1, card[1] + 1, card[2] - 1, card[3] - 1)
        paint(img, Mask(img.size).rrect(inner, 3),
              gradient_image(img.size, P["row_hot_top"], P["row_hot_bottom"], inner))
    else:
        paint(img, Mask(img.size).rrect(card, 4), P["row_edge"])
        inner = (card[0] + 1, card[1] + 1, card[2] - 1, card[3] - 1)
        paint(img, Mask(img.size).rrect(inner, 3),
              gradient_image(img.size, P["row_fill_top"], P["row_fill_bottom"], inner))
    hline_faded(img, y0 + 2, x0 + 5, x1 - 5, mix(P["frame_light"], (255, 255, 255), 0.2 if hot else 0), 8,
                0.7 if hot else 0.4)
    # the picture's frame: the row draws the channel picture inside it
    px0, py0, px1, py1 = C["picture"]
    ImageDraw.Draw(img).rectangle([x0 + px0 - 1, y0 + py0 - 1, x0 + px1, y0 + py1], outline=P["outline"])
    fill(img, (x0 + px0, y0 + py0, x0 + px1, y0 + py1), P["well"])
    # a hairline between the picture and the name
    hline_faded(img, y0 + 24, x0 + 8, x1 - 8, P["accent"] if hot else P["row_edge"], 14, 0.5 if hot else 0.8)


def row_button(img, rect, kind, state):
    """The row's buttons (14 x 12 used of 13 rows): square plates, because
    they stand on the channel picture's corner as well as on the row."""
    x0, y0, x1, _ = rect
    body = (x0, y0, x1, y0 + 12)
    face = {"normal": P["outline"], "hover": P["accent_deep"], "on": P["accent"]}[state]
    edge = {"normal": P["row_edge"], "hover": P["accent"], "on": mix(P["accent"], (255, 255, 255), 0.4)}[state]
    fill(img, rect, P["panel_ground"])
    fill(img, body, edge)
    fill(img, (x0 + 1, y0 + 1, x1 - 1, y0 + 11), face)
    colour = P["glyph"] if state == "normal" else (255, 255, 255)
    if state == "on":
        colour = P["outline"]
    m = Mask(img.size)
    if kind == "play":
        m.polygon([(x0 + 5, y0 + 3), (x0 + 10, y0 + 6), (x0 + 5, y0 + 9)])
    else:
        m.rrect((x0 + 2.5, y0 + 2.5, x0 + 11.5, y0 + 8), 2)
        m.polygon([(x0 + 4, y0 + 7.5), (x0 + 3.5, y0 + 10.5), (x0 + 7, y0 + 7.5)])
    paint(img, m, colour)


def playing_mark(img, rect):
    """Three level bars on a cyan plate; the row stretches it to 12 x 12."""
    x0, y0, x1, y1 = rect
    fill(img, rect, P["accent_deep"])
    ImageDraw.Draw(img).rectangle([x0, y0, x1 - 1, y1 - 1], outline=mix(P["accent"], (255, 255, 255), 0.3))
    for i, h in enumerate((5, 9, 7)):
        bx = x0 + 3 + i * 3
        fill(img, (bx, y1 - 2 - h, bx + 2, y1 - 2), (255, 255, 255))


def draw_channelbar():
    img = Image.new("RGB", C["size"], P["panel_ground"])
    Rc = C["rects"]
    draw_row(img, Rc["row_hot"], hot=True)
    draw_row(img, Rc["row"], hot=False)
    row_button(img, Rc["play"], "play", "normal")
    row_button(img, Rc["play_hover"], "play", "hover")
    row_button(img, Rc["chat"], "chat", "normal")
    row_button(img, Rc["chat_hover"], "chat", "hover")
    row_button(img, Rc["chat_on"], "chat", "on")
    playing_mark(img, Rc["playing"])
    return img
