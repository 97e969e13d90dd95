"""Small PNG pictures drawn on the fly for the page's stand-in services
(avatars, skins, the advertisement banner, modpack thumbnails and Modrinth
icons). Standard library only; the same seed always gives the same bytes."""

import hashlib
import struct
import zlib


def png(width, height, pixel):
    """pixel(x, y) -> (r, g, b) or (r, g, b, a); an RGB or RGBA PNG, as the pixels are."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if len(pixel(0, 0)) == 4 else 2
    head = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", head)
        + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        + chunk(b"IEND", b"")
    )


def seeded_png(seed, size=64):
    """A square in two colours from the seed, split by a diagonal band."""
    h = hashlib.sha256(seed.encode("utf-8")).digest()
    back = (h[0] // 3 + 20, h[1] // 3 + 20, h[2] // 3 + 40)
    front = (h[3] // 2 + 110, h[4] // 2 + 110, h[5] // 2 + 110)

    def at(x, y):
        band = abs(x - y) < size // 5 or (x // 8 + y // 8) % 5 == h[6] % 5
        return front if band else back

    return png(size, size, at)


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
