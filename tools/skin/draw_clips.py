#!/usr/bin/python3
"""Draws the demo channels' live clips and the live channel list that the
player control and the demo server read.

    draw_clips.py OUT_DIR

Written to OUT_DIR/vexalive/:
  - "<play id>.mjpg" for every channel except the one off the air (the
    channel refused in the viewer's region gets one too; the server refuses
    it): a loop of 3 seconds at 25 frames a second (75 frames) at the
    channel's video size, as one pass of a multipart body with the boundary
    "vexaframe". Each frame is one part,
        "--vexaframe\\r\\nContent-Type: image/jpeg\\r\\nContent-Length: N\\r\\n\\r\\n"
        + the JPEG bytes + "\\r\\n",
    and "--vexaframe--\\r\\n" closes the body. The frames are baseline JPEGs.
    Each frame shows the channel's name, its glyph and the programme on now;
    a ball runs a closed figure, a marker sweeps along the bottom band and
    a frame counter counts: every motion repeats after exactly 75 frames,
    so the loop has no seam.
  - "channels.txt": UTF-8 without a BOM, LF line ends; lines starting with
    '#' are comments; one line per channel in list order: play id, a TAB,
    the state ("live", "offair" or "area"), a TAB, the channel number
    (101, 102, ... in list order).

The channels come from draw_channels.py; the glyphs from draw_tiles.py.
Needs only Python 3 and Pillow.
"""
import argparse
import io
import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_channels as C  # noqa: E402
import draw_tiles as T  # noqa: E402

BOUNDARY = "vexaframe"
FPS = 25
FRAMES = 3 * FPS
QUALITY = 80
FIRST_NUMBER = 101
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
LIVE_RED = (222, 44, 44)
# Each channel's ball runs a Lissajous figure with these whole numbers of
# turns per loop across and down (so it closes after FRAMES frames).
FIGURES = [(1, 2), (2, 3), (1, 3), (3, 2), (2, 1), (3, 4), (1, 2), (2, 3)]


def list_text():
    lines = ["# VEXA live channels: play id, state, channel number"]
    for i, (_cid, _name, _short, playid, *_rest) in enumerate(C.CHANNELS):
        lines.append("%s\t%s\t%d" % (C.tsv_field(playid), C.channel_state(playid), FIRST_NUMBER + i))
    return "\n".join(lines) + "\n"


def ball_sprite(diameter, colour):
    """A shaded ball drawn four times larger and scaled down: RGB and mask."""
    ss = 4
    big = diameter * ss
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).ellipse([0, 0, big - 1, big - 1], fill=255)
    ball = Image.new("RGB", (big, big), colour)
    d = ImageDraw.Draw(ball)
    # a soft highlight up and to the left
    for k in range(8):
        r = big * (0.34 - k * 0.035)
        cx, cy = big * 0.36, big * 0.34
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=T.mix(colour, WHITE, 0.12 + k * 0.09))
    return ball.resize((diameter, diameter), Image.LANCZOS), mask.resize((diameter, diameter), Image.LANCZOS)


def backdrop(index, w, h):
    """The still part of a channel's picture: the studio ground, the name,
    the live mark, the glyph and the band the marker sweeps along."""
    cid, name, _short, _playid, _pic, left, right, glyph, _chat = C.CHANNELS[index]
    s = h / 240
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    top, bottom = T.mix(left, BLACK, 0.15), T.mix(right, BLACK, 0.55)
    for y in range(h):
        d.line([(0, y), (w - 1, y)], fill=T.mix(top, bottom, y / (h - 1)))

    # title bar: the channel's name at the left, the live mark at the right
    bar = round(30 * s)
    d.rectangle([0, 0, w - 1, bar - 1], fill=T.mix(right, BLACK, 0.45))
    d.line([(0, bar), (w - 1, bar)], fill=T.mix(left, WHITE, 0.4))
    font = C.load_font(round(18 * s))
    d.text((round(10 * s), bar // 2), name, font=font, fill=WHITE, anchor="lm")
    live = "直播"
    lw = d.textlength(live, font=font)
    x1 = w - round(10 * s)
    x0 = x1 - lw - round(12 * s)
    d.rounded_rectangle([x0, round(6 * s), x1, bar - round(6 * s)], radius=round(4 * s), fill=LIVE_RED)
    d.text(((x0 + x1) / 2, bar // 2), live, font=font, fill=WHITE, anchor="mm")

    # the glyph in a ring at the left
    side = round(84 * s)
    gx, gy = round(22 * s), bar + (h - bar - round(34 * s) - side) // 2
    ring = round(8 * s)
    d.ellipse([gx - ring, gy - ring, gx + side + ring, gy + side + ring], fill=T.mix(right, BLACK, 0.3),
              outline=T.mix(left, WHITE, 0.3), width=max(1, round(2 * s)))
    white, accent, colour = C.glyph_icon(glyph, side)
    img.paste(WHITE, (gx, gy), white)
    if accent is not None:
        img.paste(colour, (gx, gy), accent)

    # the bottom band
    band = round(34 * s)
    d.rectangle([0, h - band, w - 1, h - 1], fill=T.mix(right, BLACK, 0.6))
    d.line([(0, h - band), (w - 1, h - band)], fill=T.mix(left, WHITE, 0.25))
    # what is on now, from the channel's programme list
    now = next(row for row in C.SCHEDULES[cid] if len(row) > 2)
    d.text((round(10 * s), h - round(9 * s)), "%s %s" % now[:2], font=C.load_font(round(14 * s)),
           fill=(230, 236, 246), anchor="ls")
    return img


def draw_frame(ground, ball, mask, figure, n, w, h):
    s = h / 240
    img = ground.copy()
    d = ImageDraw.Draw(img)
    bar, band = round(30 * s), round(34 * s)
    t = 2 * math.pi * n / FRAMES

    # the ball runs its figure over the right part of the picture
    ax, ay = figure
    d0 = ball.size[0]
    x_lo, x_hi = round(130 * s), w - round(10 * s) - d0
    y_lo, y_hi = bar + round(8 * s), h - band - round(8 * s) - d0
    bx = x_lo + (x_hi - x_lo) * (0.5 + 0.5 * math.sin(ax * t))
    by = y_lo + (y_hi - y_lo) * (0.5 + 0.5 * math.sin(ay * t + math.pi / 4))
    # its shadow on the floor line of the band
    sx = round(bx + d0 / 2)
    sw = round(d0 * (0.35 + 0.3 * (by - y_lo) / max(1, y_hi - y_lo)))
    sy = h - band - round(3 * s)
    d.ellipse([sx - sw, sy - max(1, round(2 * s)), sx + sw, sy + max(1, round(2 * s))],
              fill=T.mix(ground.getpixel((min(w - 1, sx), sy)), BLACK, 0.45))
    img.paste(ball, (round(bx), round(by)), mask)

    # the marker sweeps along the band once a loop, leaving at the right
    # edge as it comes back in at the left
    mw = round(46 * s)
    mx = round(w * n / FRAMES)
    y0, y1 = h - band + round(6 * s), h - band + round(12 * s)
    for x in (mx, mx - w):
        d.rectangle([x, y0, x + mw - 1, y1], fill=T.mix(ball.getpixel((d0 // 2, d0 // 2)), WHITE, 0.3))

    # the frame counter at the bottom right
    font = C.load_font(round(14 * s))
    d.text((w - round(10 * s), h - round(9 * s)), "%02d / %d" % (n + 1, FRAMES), font=font,
           fill=(230, 236, 246), anchor="rs")
    return img


def jpeg_bytes(img):
    out = io.BytesIO()
    img.save(out, "JPEG", quality=QUALITY, optimize=True, progressive=False)
    return out.getvalue()


def write_clip(index, path):
    playid, left = C.CHANNELS[index][3], C.CHANNELS[index][5]
    w, h = C.video_size(playid)
    ground = backdrop(index, w, h)
    ball, mask = ball_sprite(round(30 * h / 240), T.mix(left, WHITE, 0.35))
    parts = []
    for n in range(FRAMES):
        jpeg = jpeg_bytes(draw_frame(ground, ball, mask, FIGURES[index % len(FIGURES)], n, w, h))
        head = "--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % (BOUNDARY, len(jpeg))
        parts += [head.encode("ascii"), jpeg, b"\r\n"]
    parts.append(("--%s--\r\n" % BOUNDARY).encode("ascii"))
    path.write_bytes(b"".join(parts))


def main():
    parser = argparse.ArgumentParser(description="Draws the demo channels' live clips and the live channel list.")
    parser.add_argument("out", help="output folder")
    args = parser.parse_args()
    folder = Path(args.out) / "vexalive"
    folder.mkdir(parents=True, exist_ok=True)
    for index, channel in enumerate(C.CHANNELS):
        playid = channel[3]
        if C.channel_state(playid) != "offair":
            write_clip(index, folder / (playid + ".mjpg"))
    # The list last: the build takes it as the sign that the clips are done.
    with open(folder / "channels.txt", "w", encoding="utf-8", newline="\n") as f:
        f.write(list_text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
