#!/usr/bin/env python3
"""working-avi.py OUT: writes the splash window's animation "working.avi" to OUT: 25 frames
of 40 x 40 pixels, eight bits a pixel, uncompressed, without sound, at 12.5 frames a
second. A ring of dots on black, lit by a silver comet that goes round once per clip."""

import math
import struct
import sys

WIDTH = HEIGHT = 40
FRAMES = 25
MICROSECONDS_PER_FRAME = 80000
DOTS = 12
SHADES = 16  # palette 1..16: dim blue-grey to white; 0 is black


def palette():
    entries = [(0, 0, 0)]
    for shade in range(1, SHADES + 1):
        level = shade / SHADES
        entries.append((int(60 + 195 * level), int(50 + 205 * level), int(40 + 215 * level)))  # red, green, blue
    entries += [(0, 0, 0)] * (256 - len(entries))
    return b"".join(struct.pack("<BBBB", blue, green, red, 0) for red, green, blue in entries)


def frame(number):
    """Rows from the bottom up, each padded to four bytes (40 already is)."""
    pixels = bytearray(WIDTH * HEIGHT)
    head = number / FRAMES * DOTS
    for dot in range(DOTS):
        behind = (head - dot) % DOTS  # how far the comet's head has passed this dot
        shade = max(2, int(SHADES * (1 - behind / DOTS) ** 2))
        angle = 2 * math.pi * dot / DOTS - math.pi / 2
        cx, cy = WIDTH / 2 + 14 * math.cos(angle), HEIGHT / 2 + 14 * math.sin(angle)
        radius = 2.2 + 1.3 * shade / SHADES
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    pixels[(HEIGHT - 1 - y) * WIDTH + x] = shade
    return bytes(pixels)


def chunk(fourcc, data):
    return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def clip():
    frame_size = WIDTH * HEIGHT
    avih = struct.pack("<IIIIIIIIII16x", MICROSECONDS_PER_FRAME, frame_size * 13, 0, 0x10, FRAMES, 0, 1,
                       frame_size, WIDTH, HEIGHT)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, MICROSECONDS_PER_FRAME, 1000000, 0,
                                           FRAMES, frame_size, 0, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, frame_size, 0, 0, 256, 0) + palette()
    frames = [chunk(b"00db", frame(n)) for n in range(FRAMES)]
    index, offset = b"", 4
    for data in frames:
        index += b"00db" + struct.pack("<III", 0x10, offset, frame_size)
        offset += len(data)
    body = (riff_list(b"hdrl", chunk(b"avih", avih), riff_list(b"strl", chunk(b"strh", strh), chunk(b"strf", strf)))
            + riff_list(b"movi", *frames) + chunk(b"idx1", index))
    return chunk(b"RIFF", b"AVI " + body)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: working-avi.py OUT")
    with open(sys.argv[1], "wb") as f:
        f.write(clip())


if __name__ == "__main__":
    main()
