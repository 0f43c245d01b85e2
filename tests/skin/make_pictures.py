"""Writes the test pictures: a 40 x 30 pattern of four flat quadrants
(red, green, blue, white) as BMP, GIF and JPEG, and a 64 x 16 icon-sized
BMP with a one-pixel grid, for the skin tests."""
import sys
from pathlib import Path

from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

pattern = Image.new("RGB", (40, 30))
for x in range(40):
    for y in range(30):
        left, top = x < 20, y < 15
        colour = (255, 0, 0) if left and top else (0, 255, 0) if top else (0, 0, 255) if left else (255, 255, 255)
        pattern.putpixel((x, y), colour)
pattern.save(out / "pattern.bmp")
pattern.save(out / "pattern.gif")
pattern.save(out / "pattern.jpg", quality=95)

grid = Image.new("RGB", (64, 16))
for x in range(64):
    for y in range(16):
        grid.putpixel((x, y), (x * 4, y * 16, (x + y) % 2 * 255))
grid.save(out / "grid.bmp")
