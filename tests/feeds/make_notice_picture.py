#!/usr/bin/python3
"""Writes the notice tests' picture: a 156 x 136 evening landscape (sky,
sun, two hills) as notice.jpg, and the same as notice.bmp, in OUT.

    make_notice_picture.py OUT

The notice shows it pressed into 78 x 68; its left half is sky, so a pixel
high in the picture box is blue-ish and one low down is green-ish.
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw

W, H = 156, 136


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    big = 4
    img = Image.new("RGB", (W * big, H * big))
    d = ImageDraw.Draw(img)
    sky_top, sky_bottom = (40, 90, 170), (250, 180, 120)
    for y in range(H * big):
        d.line([(0, y), (W * big, y)], fill=mix(sky_top, sky_bottom, y / (H * big * 0.7)) if y < H * big * 0.7
               else sky_bottom)
    d.ellipse([100 * big, 40 * big, 132 * big, 72 * big], fill=(255, 226, 140))
    d.polygon([(0, 92 * big), (60 * big, 70 * big), (120 * big, 96 * big), (W * big, 88 * big),
               (W * big, H * big), (0, H * big)], fill=(52, 110, 70))
    d.polygon([(0, 112 * big), (80 * big, 96 * big), (W * big, 118 * big), (W * big, H * big), (0, H * big)],
              fill=(34, 84, 52))
    img = img.resize((W, H), Image.LANCZOS)
    img.save(out / "notice.jpg", quality=92)
    img.save(out / "notice.bmp")


if __name__ == "__main__":
    main()
