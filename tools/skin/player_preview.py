"""Previews of the live player's skin: the pieces put together the way the
player paints them (the window at any size, the channel panel with its
list), and the check that the buttons stand on plain ground.
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_skin as D  # noqa: E402
import player_layout as PL  # noqa: E402
from draw_skin import fill, gradient_image, mix  # noqa: E402
from player_pictures import bar_column, look_rect, title_column  # noqa: E402

P = PL.PALETTE
R = PL.PLAYERSKIN["rects"]
C = PL.CHANNELBAR


def check_button_surroundings(skin):
    """The title bar and the control bar hold the buttons' normal looks a
    pixel or two away from where the buttons stand; around every button the
    window must show plain ground, not the edge of a glyph."""
    w, h = PL.PLAYER_WINDOW["size"]
    out = compose_player(skin, (w, h))
    title, bar = title_column(), bar_column()
    for name, (_, (bw, bh), _, _, _, pos) in PL.PLAYER_BUTTONS.items():
        x0, y0 = PL.place(pos, w, h)
        for y in range(y0 - 2, y0 + bh + 2):
            for x in range(x0 - 2, x0 + bw + 2):
                if x0 <= x < x0 + bw and y0 <= y < y0 + bh:
                    continue
                want = title.getpixel((0, y)) if y < 26 else bar.getpixel((0, y - (h - 44)))
                assert out.getpixel((x, y)) == want, (name, x, y)


def font(size, bold=False):
    names = (["DejaVuSansCondensed-Bold.ttf", "DejaVuSans-Bold.ttf"] if bold
             else ["DejaVuSansCondensed.ttf", "DejaVuSans.ttf"])
    for name in names:
        try:
            return ImageFont.truetype("/usr/share/fonts/truetype/dejavu/" + name, size)
        except OSError:
            pass
    return ImageFont.load_default()


def video_placeholder(size):
    """The idle video area: dark, with the emblem faintly in the middle."""
    w, h = size
    img = gradient_image(size, P["video_top"], P["video_bottom"])
    D.radial_glow(img, (w / 2, h / 2), (w * 0.6, h * 0.7), P["accent_deep"], 0.10, (0, 0, w, h))
    e = max(16, min(w, h) // 5)
    ex, ey = (w - e) // 2, (h - e) // 2
    sub = img.crop((ex, ey, ex + e, ey + e))
    D.emblem(sub, (0, 0, e, e), mix(P["accent"], P["video_top"], 0.62), mix(P["accent_deep"], P["video_top"], 0.7),
             mix(P["wordmark"], P["accent"], 0.5))
    img.paste(sub, (ex, ey))
    return img


def compose_player(skin, size, mini=False, states=(), volume=50, buffer=67, panel_rail=False):
    """The player window as the program paints it: the well colour, the frame
    pieces in order, the title, the video, then the buttons, the volume
    slider and the buffer indicator on top."""
    w, h = size
    out = Image.new("RGB", size, skin.getpixel(PL.PLAYERSKIN["well_pixel"]))
    for name, dest in PL.player_frame(w, h):
        piece = skin.crop(R[name])
        dw, dh = dest[2] - dest[0], dest[3] - dest[1]
        if piece.size != (dw, dh):
            piece = piece.resize((dw, dh), Image.NEAREST)
        out.paste(piece, dest[:2])

    W = PL.PLAYER_WINDOW
    text = W["title"][0].replace("%s", W["title"][1]) if w > 349 else W["title"][2]
    ImageDraw.Draw(out).text((W["title_text"][0], W["title_text"][1] + 1), text, fill=W["title_colour"],
                             font=font(13, bold=True))

    v = PL.video_rect(w, h, mini)
    out.paste(video_placeholder((v[2] - v[0], v[3] - v[1])), v[:2])

    looks = {name: (b[1], b[2]) for name, b in PL.PLAYER_BUTTONS.items()}
    for state in states:
        button, normal, _, _ = PL.PLAYER_BUTTON_STATES[state]
        looks[button] = (looks[button][0], normal)
    for name, b in PL.PLAYER_BUTTONS.items():
        size_, point = looks[name]
        out.paste(skin.crop(look_rect(point, size_)), PL.place(b[5], w, h))

    if w > 300:
        vx, vy = PL.place(W["volume"], w, h)
        vw, vh = W["volume_size"]
        track = skin.crop(R["volume_track"])
        out.paste(track, (vx, vy))
        thumb_w = R["volume_thumb"][2] - R["volume_thumb"][0]
        tx = round((volume - 1) * (vw - thumb_w) / 99)
        filled = skin.crop(R["volume_fill"]).crop((0, 0, tx + thumb_w // 2, vh))
        out.paste(filled, (vx, vy))
        out.paste(skin.crop(R["volume_thumb"]), (vx + tx, vy))

    bx, by = PL.place(W["buffer"], w, h)
    out.paste(skin.crop(R["buffer_empty"]), (bx, by))
    lit = ((buffer * 6 + 50) // 100) * 4 + 2
    out.paste(skin.crop(R["buffer_full"]).crop((0, 0, lit, 15)), (bx, by))

    if panel_rail:
        # the closed channel panel: its last 11 rows, centred, 55 pixels
        # above the window's bottom edge
        panel = compose_panel(skin, None, None, open_=False)
        PW, PH = PL.PANEL["size"]
        out.paste(panel.crop((0, PH - 11, PW, PH)), ((w - PW) // 2, h - 55))
    return out


def channel_picture(size, hue, label):
    w, h = size
    img = gradient_image(size, mix(hue, (255, 255, 255), 0.25), mix(hue, (0, 0, 0), 0.35))
    d = ImageDraw.Draw(img)
    d.text((4, 2), label, fill=(255, 255, 255), font=font(11, bold=True))
    return img


def compose_row(bar, selected, hover, playing, picture, name, chat_on=False):
    """One row as the channel list paints it, with its two buttons."""
    Rc = C["rects"]
    row = bar.crop(Rc["row_hot"] if selected or hover else Rc["row"])
    px0, py0, px1, py1 = C["picture"]
    row.paste(picture.resize((px1 - px0, py1 - py0), Image.LANCZOS), (px0, py0))
    colour = C["name_colour_selected"] if selected else C["name_colour"]
    d = ImageDraw.Draw(row)
    f = font(11)
    nx0, ny0, nx1, ny1 = C["name"]
    tw = d.textlength(name, font=f)
    d.text((nx0 + (nx1 - nx0 - tw) / 2, ny0 + 1), name, fill=colour, font=f)
    if playing:
        mark = bar.crop(Rc["playing"]).resize((12, 12), Image.LANCZOS)
        row.paste(mark, C["mark"][:2])
    else:
        look = Rc["play_hover"] if hover else Rc["play"]
        row.paste(bar.crop(look).crop((0, 0, 14, 12)), C["play_button"][:2])
    look = Rc["chat_on"] if chat_on else Rc["chat"]
    row.paste(bar.crop(look).crop((0, 0, 14, 12)), C["chat_button"][:2])
    return row


def compose_panel(skin, bar, scroll, open_=True, selected=1003, hover=1005):
    """The channel panel (506 x 180) as it paints itself, with its tabs, a
    page placeholder and a channel list of three rows."""
    PN = PL.PANEL
    W, H = PN["size"]
    out = Image.new("RGB", (W, H), skin.getpixel(PN["ground_pixel"]))
    line = skin.getpixel(PN["line_pixel"])
    lines, pieces = PL.panel_frame(W, H)
    for rect in lines:
        fill(out, rect, line)
    for name, dest in pieces:
        piece = skin.crop(R[name])
        dw, dh = dest[2] - dest[0], dest[3] - dest[1]
        if piece.size != (dw, dh):
            piece = piece.resize((dw, dh), Image.NEAREST)
        out.paste(piece, dest[:2])
    tw, th = PN["tab_size"]
    for tab_id, normal, hover_pt, pressed, pos in PN["tabs"]:
        point = pressed if tab_id == selected else hover_pt if tab_id == hover else normal
        out.paste(skin.crop(look_rect(point, (tw, th))), pos)
    out.paste(skin.crop(look_rect(PN["filler"][1], (tw, th))), PN["filler"][2])
    toggle_look = R["toggle_open"] if open_ else R["toggle_closed"]
    out.paste(skin.crop(toggle_look), PL.toggle_place(W, H))
    if bar is None:
        return out

    # the page: a light placeholder
    hx, hy = PN["html"]
    page = Image.new("RGB", (W - 171, H - 20), (246, 248, 252))
    d = ImageDraw.Draw(page)
    d.rectangle([0, 0, page.size[0], 22], fill=(226, 234, 246))
    d.text((8, 5), "Hot news", fill=(30, 50, 90), font=font(12, bold=True))
    for i in range(6):
        y = 34 + i * 20
        d.rectangle([8, y, 8 + 36, y + 14], fill=(200, 212, 232))
        d.rectangle([52, y + 2, 52 + (230 - (i * 37) % 90), y + 5], fill=(170, 180, 196))
        d.rectangle([52, y + 9, 52 + (150 + (i * 53) % 110), y + 11], fill=(210, 216, 226))
    out.paste(page, (hx, hy))

    # the channel list: a bordered frame, rows at the left, the scroll bar
    lx0, ly0, lx1, ly1 = PN["list"]
    fill(out, (lx0, ly0, lx1, ly1), skin.getpixel(PN["ground_pixel"]))
    ImageDraw.Draw(out).rectangle([lx0, ly0, lx1 - 1, ly1 - 1], outline=P["outline"])
    channels = [((196, 60, 60), "SPT", "Sports", True, True), ((60, 140, 90), "NWS", "News", False, False),
                ((150, 100, 40), "MOV", "Movies", False, False)]
    for i, (hue, label, name, sel, playing) in enumerate(channels):
        pic = channel_picture((73, 17), hue, label)
        row = compose_row(bar, sel, i == 1, playing, pic, name, chat_on=sel)
        out.paste(row, (lx0 + 1, ly0 + 1 + i * C["row_height"]))
    s = scroll.size[0] // 9
    sx = lx1 - 1 - s
    cells = {k: scroll.crop((c * s, 0, c * s + s, s)) for k, c in (("up", 0), ("down", 1), ("track", 3))}
    out.paste(cells["up"], (sx, ly0 + 1))
    for y in range(ly0 + 1 + s, ly1 - 1 - s, s):
        out.paste(cells["track"].crop((0, 0, s, min(s, ly1 - 1 - s - y))), (sx, y))
    out.paste(cells["down"], (sx, ly1 - 1 - s))
    return out
