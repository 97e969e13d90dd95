"""Small PNG pictures made from a seed: the stand-in world's modpack
thumbnails and Modrinth icons. The same seed always gives the same bytes."""

import hashlib
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(seed, size=64):
    """A square in two colours from the seed, split by a diagonal band."""
    h = hashlib.sha256(seed.encode("utf-8")).digest()
    back = (h[0] // 3 + 20, h[1] // 3 + 20, h[2] // 3 + 40)
    front = (h[3] // 2 + 110, h[4] // 2 + 110, h[5] // 2 + 110)
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            band = abs(x - y) < size // 5 or (x // 8 + y // 8) % 5 == h[6] % 5
            rows.extend(front if band else back)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _chunk(b"IHDR", header)
        + _chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        + _chunk(b"IEND", b"")
    )
