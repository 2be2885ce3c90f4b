#!/usr/bin/env python3
# Compares two pictures of the same size pixel by pixel, for people (not run by CI): the
# pictures OpenEditorsBench.cpp writes with ONDREL_BENCH_PICTURES, of two builds after the
# same calls, or of the ticks' repaints and a whole paint of one build.
#
#   bench/effectui/panels/compare-pictures.py <a.png> <b.png> [tolerance]
#
# Prints the largest difference of a channel (alpha included), how many pixels differ at
# all and by more than `tolerance` (2), and the box around those. Exits with 1 when any
# pixel differs by more than the tolerance. Reads the 8-bit RGB and RGBA PNG files that
# JUCE writes, with the standard library only.
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()

    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")

    pos, idat, width, height, channels = 8, b"", 0, 0, 0

    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length

        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                sys.exit(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break

    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0

    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride

        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0

            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255

        if channels == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))

        rows.append(line)
        previous = line if channels == 4 else bytearray(raw[at - stride:at])

    return width, height, rows


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: compare-pictures.py <a.png> <b.png> [tolerance]")

    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    wa, ha, a = read_png(sys.argv[1])
    wb, hb, b = read_png(sys.argv[2])

    if (wa, ha) != (wb, hb):
        print(f"sizes differ: {wa} x {ha} and {wb} x {hb}")
        return 1

    largest, differing, outside = 0, 0, 0
    box = None

    for y in range(ha):
        ra, rb = a[y], b[y]

        if ra == rb:
            continue

        for x in range(wa):
            d = max(abs(ra[4 * x + c] - rb[4 * x + c]) for c in range(4))

            if d == 0:
                continue

            differing += 1
            largest = max(largest, d)

            if d > tolerance:
                outside += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))

    print(f"largest difference {largest}, {differing} pixels differ, {outside} by more than {tolerance}"
          + (f" within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}" if box else ""))
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main())
