#!/usr/bin/python3
"""Reads a PCX file with Pillow and writes its 64000 pixels and 768 palette bytes."""
import sys

from PIL import Image


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with Image.open(source) as image:
        if image.mode != "P" or image.size != (320, 200):
            print(f"unexpected image: {image.mode} {image.size}", file=sys.stderr)
            return 1
        pixels = image.tobytes()
        palette = bytes(image.getpalette()[:768])
    with open(target, "wb") as out:
        out.write(pixels + palette)
    return 0


if __name__ == "__main__":
    sys.exit(main())
