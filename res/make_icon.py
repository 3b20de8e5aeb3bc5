#!/usr/bin/env python3
"""Draws the installer's icon (a white cloud over a downward arrow on a rounded blue tile) and writes
it as a Windows icon file with 16, 32 and 48 pixel images. Usage: make_icon.py OUT.ico"""
import struct
import sys


def inside_tile(x, y, n):
    r = n * 0.22
    cx = min(max(x, r), n - r)
    cy = min(max(y, r), n - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_cloud(x, y, n):
    circles = [(0.36, 0.50, 0.17), (0.55, 0.42, 0.21), (0.70, 0.55, 0.14)]
    for cx, cy, r in circles:
        if (x - cx * n) ** 2 + (y - cy * n) ** 2 <= (r * n) ** 2:
            return True
    return 0.36 * n <= x <= 0.70 * n and 0.50 * n <= y <= 0.69 * n


def inside_arrow(x, y, n):
    u, v = x / n, y / n
    if 0.46 <= u <= 0.54 and 0.40 <= v <= 0.60:
        return True
    return 0.60 <= v <= 0.74 and abs(u - 0.5) <= (0.74 - v) * 1.1


def pixel(x, y, n):
    """BGRA of one pixel, 4x4 supersampled for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            if not inside_tile(px, py, n):
                continue
            t = py / n  # vertical gradient from light to deep blue
            col = (235 - 60 * t, 150 - 70 * t, 40 - 20 * t)
            if inside_cloud(px, py, n):
                col = (255, 255, 255)
                if inside_arrow(px, py, n):
                    col = (225 - 40 * t, 140 - 40 * t, 30)
            acc[0] += col[0]; acc[1] += col[1]; acc[2] += col[2]; acc[3] += 255
    return tuple(int(round(c / 16)) for c in acc)


def image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up, as bitmaps are stored
        rows.append(b"".join(struct.pack("BBBB", *pixel(x, y, n)) for x in range(n)))
    mask_row = b"\0" * (((n + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * n


def main():
    sizes = [16, 32, 48]
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
