"""Writes the game's icon at the sizes that an installed web app wants, its blocks kept sharp.

Usage: site_icons.py ICON FOLDER

The icon is drawn in blocks, so each size is made by repeating its pixels
(nearest neighbour), never by blurring them: icon-192.png and icon-512.png.
"""
import os
import sys

import PIL.Image

SIZES = [192, 512]


def write_icons(icon, folder):
    with PIL.Image.open(icon) as image:
        picture = image.convert("RGB")
    for size in SIZES:
        # No date or other chunk that would differ between two builds.
        picture.resize((size, size), PIL.Image.NEAREST).save(os.path.join(folder, f"icon-{size}.png"), optimize=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    write_icons(*sys.argv[1:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
