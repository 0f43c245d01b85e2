"""Draws the launcher's icon (16, 32 and 48 pixels): a rounded dark-blue
tile with a light play triangle and a thin gold underline, written as an
.ico file to the path given."""
import sys

from PIL import Image, ImageDraw


def draw(size):
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    r = big // 5
    d.rounded_rectangle([0, 0, big - 1, big - 1], radius=r, fill=(18, 46, 92, 255), outline=(70, 120, 190, 255),
                        width=max(scale, big // 24))
    m = big * 0.30
    d.polygon([(m, big * 0.24), (m, big * 0.70), (big * 0.74, big * 0.47)], fill=(236, 242, 250, 255))
    d.rectangle([big * 0.24, big * 0.78, big * 0.76, big * 0.84], fill=(254, 212, 74, 255))
    return img.resize((size, size), Image.LANCZOS)


icons = [draw(s) for s in (48, 32, 16)]
icons[0].save(sys.argv[1], sizes=[(48, 48), (32, 32), (16, 16)], append_images=icons[1:])
