#!/usr/bin/python3
"""Draws docs/sky.png: the sky box's six pictures as the camera at the box's centre sees them.

The faces are unfolded around the one straight ahead at the fly camera's start (-z): left, ahead,
right and behind in a row, the sky above and the ground below the face ahead. Each face shows
its file name written into the picture and a mark at the picture file's top-left pixel, placed
exactly as ID3D::SkyRender maps it, so a mirrored name means the file must hold a mirrored view.
Run: /usr/bin/python3 docs/sky.py docs/sky.png (Debian's python3-pil)
"""
import sys

from PIL import Image, ImageDraw, ImageFont

CELL = 150
# file name: where the face lies, and how the picture appears from inside: (mirrored left-right,
# upside down). Derived from the texture coordinates of the sky box's corners (engine/scene/d3d.cpp).
FACES = {
    "back.jpg": ("z = -150, ahead", (True, False)),
    "front.jpg": ("z = +150, behind", (True, False)),
    "left.jpg": ("x = -150, left", (True, False)),
    "rigth.jpg": ("x = +150, right", (True, False)),
    "up.jpg": ("y = +150, above", (True, False)),
    "down.jpg": ("y = -150, below", (False, True)),
}
# Column and row of each face in the unfolded cross.
PLACE = {"left.jpg": (0, 1), "back.jpg": (1, 1), "rigth.jpg": (2, 1), "front.jpg": (3, 1),
         "up.jpg": (1, 0), "down.jpg": (1, 2)}


def font(size):
    for name in ("DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"):
        try:
            return ImageFont.truetype(name, size)
        except OSError:
            pass
    return ImageFont.load_default()


def picture(name):
    """The picture file as a painter sees it: its name upright and a mark at its top-left pixel."""
    img = Image.new("RGB", (CELL, CELL), (200, 222, 240))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, CELL - 1, CELL - 1], outline=(40, 60, 90), width=2)
    d.polygon([(2, 2), (40, 2), (2, 40)], fill=(210, 40, 40))
    d.text((CELL // 2, CELL // 2), name, font=font(20), fill=(20, 30, 60), anchor="mm")
    d.text((CELL // 2, 16), "top", font=font(13), fill=(20, 30, 60), anchor="mm")
    return img


def main(out):
    sheet = Image.new("RGB", (4 * CELL + 20, 3 * CELL + 70), (255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for name, (where, (mirror, upside)) in FACES.items():
        img = picture(name)
        if mirror:
            img = img.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        if upside:
            img = img.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        col, row = PLACE[name]
        x, y = 10 + col * CELL, 10 + row * CELL
        sheet.paste(img, (x, y))
        d.text((x + CELL // 2, y + CELL // 2 + 30), where, font=font(12), fill=(0, 0, 0), anchor="mm")
    d.text((10, 3 * CELL + 22), "Seen from the camera inside the box (the start view looks along -z, +x right,",
           font=font(13), fill=(0, 0, 0))
    d.text((10, 3 * CELL + 42), "+y up). Red corner: the file's first pixel. Every face shows its file mirrored.",
           font=font(13), fill=(0, 0, 0))
    sheet.save(out, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sky.png")
