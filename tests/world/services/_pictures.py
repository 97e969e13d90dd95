"""Small PNG pictures drawn on the fly for the page's stand-in services
(avatars, skins, the advertisement banner). Standard library only."""

import struct
import zlib


def png(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); an RGBA PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", head)
        + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        + chunk(b"IEND", b"")
    )


def shade(colour, seed):
    """A colour moved a little by a seed, so each name or skin looks its own."""
    return tuple(max(0, min(255, c + ((seed >> (i * 3)) % 40) - 20)) for i, c in enumerate(colour))


def face(seed, size=8):
    """A blocky face on an 8 x 8 grid: (x, y) -> RGBA."""
    skin = shade((198, 150, 110), seed)
    hair = shade((70, 45, 25), seed >> 5)
    eye = shade((60, 90, 200), seed >> 9)

    def at(x, y):
        if y < 2 or (y == 2 and x in (0, 7)):
            return hair + (255,)
        if y == 4 and x in (1, 2):
            return (255, 255, 255, 255) if x == 1 else eye + (255,)
        if y == 4 and x in (5, 6):
            return eye + (255,) if x == 5 else (255, 255, 255, 255)
        if y == 6 and 2 <= x <= 5:
            return (110, 60, 50, 255)
        return skin + (255,)

    return at


def seed_of(text):
    return zlib.crc32(text.encode("utf-8"))
