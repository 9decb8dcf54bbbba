#!/usr/bin/env python3
"""Draws the program's icon and the splitter pointer (run once; the results
are committed under generator/res/)."""
import struct, sys, os

def ico_image(pixels, size):
    """pixels: function (x, y) -> (r, g, b, a); returns BMP-in-ICO bytes."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):
        row = b''
        for x in range(size):
            r, g, b, a = pixels(x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = []
    for y in range(size - 1, -1, -1):
        bits = 0
        out = bytearray(mask_row_bytes)
        for x in range(size):
            if pixels(x, y)[3] == 0:
                out[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(out))
    return header + b''.join(rows) + b''.join(mask)

def write_container(path, kind, images, hotspots=None):
    count = len(images)
    data = struct.pack('<HHH', 0, kind, count)
    offset = 6 + 16 * count
    blobs = []
    for i, (size, blob) in enumerate(images):
        if kind == 1:
            p1, p2 = 1, 32
        else:
            p1, p2 = hotspots[i]
        data += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, p1, p2, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    with open(path, 'wb') as f:
        f.write(data + b''.join(blobs))

def app_icon(size):
    s = size / 32.0
    def px(x, y):
        X, Y = x / s, y / s
        # rounded dark-blue tile
        r = 5
        cx = min(max(X, r), 31 - r); cy = min(max(Y, r), 31 - r)
        if (X - cx) ** 2 + (Y - cy) ** 2 > r * r:
            return (0, 0, 0, 0)
        color = (28, 62, 122, 255)
        # white page
        if 6 <= X <= 22 and 4 <= Y <= 27:
            color = (250, 250, 245, 255)
            # code lines
            for ly, lx in ((8, 19), (12, 16), (16, 19), (20, 14), (24, 18)):
                if ly <= Y < ly + 1.6 and 9 <= X <= lx:
                    color = (60, 110, 190, 255)
        # golden quill from lower left to upper right
        d = abs((X - 10) - (27 - Y) * 0.9 - 0) / 1.35
        t = (X + (31 - Y)) / 2
        if d < 1.6 and 10 <= X <= 29 and 3 <= Y <= 29:
            color = (232, 170, 40, 255)
        if d < 0.6 and 10 <= X <= 29 and 3 <= Y <= 29:
            color = (150, 90, 10, 255)
        return color
    return px

def split_cursor(x, y):
    black, white, clear = (0, 0, 0, 255), (255, 255, 255, 255), (0, 0, 0, 0)
    cx = 15
    # horizontal bar
    if 14 <= y <= 17 and 3 <= x <= 28:
        return black if 15 <= y <= 16 and 4 <= x <= 27 else white
    # arrows up and down
    for tip, direction in ((3, 1), (28, -1)):
        dy = (y - tip) * direction
        if 0 <= dy <= 5 and abs(x - cx - 0.5) <= dy + 0.5:
            return black if abs(x - cx - 0.5) <= dy - 0.5 or dy == 0 else white
        if 5 < dy <= 10 and 14 <= x <= 17:
            return black if 15 <= x <= 16 else white
    return clear

out = sys.argv[1] if len(sys.argv) > 1 else 'generator/res'
os.makedirs(out, exist_ok=True)
write_container(os.path.join(out, 'Quillora.ico'), 1,
                [(32, ico_image(app_icon(32), 32)), (16, ico_image(app_icon(16), 16)),
                 (48, ico_image(app_icon(48), 48))])
write_container(os.path.join(out, 'Splitter.cur'), 2, [(32, ico_image(split_cursor, 32))], [(16, 16)])
