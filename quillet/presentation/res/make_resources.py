#!/usr/bin/env python3
"""Draws the video window's background pictures and the playback bar's
bitmaps into OUTDIR (python3 standard library only).

  bg_default.png      idle and ended: a camera on the dark backdrop
  bg_connecting.png   connecting: a ring of dots fading round like a spinner
  bg_signal_lost.png  failed: the camera struck through in red-orange
  slider_rest.bmp     204  400 x 20  grey track on the slate bar
  slider_played.bmp   205  400 x 20  teal track on the slate bar
  slider_thumb.bmp    207  40 x 12   normal and pressed knob side by side
  play.bmp            208  24 x 24   white triangle on slate
  pause.bmp           209  24 x 24   two white bars on slate
  retry.bmp           210  32 x 32   white circular arrow round a triangle on red-orange

Shapes are signed distance functions, anti-aliased by coverage
clamp(0.5 - distance, 0, 1).
"""
import math
import os
import struct
import sys
import zlib

SLATE = (133, 137, 152)
TRACK_GREY = (140, 143, 153)
TEAL = (0, 187, 185)
WHITE = (255, 255, 255)
RETRY_RED = (219, 81, 54)
ICON = (112, 119, 134)
ICON_DIM = (82, 88, 101)


# ---- image and files ---------------------------------------------------------

class Image:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width, self.height = width, height
        self.rows = [[list(colour) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0:
            return
        px = self.rows[y][x]
        if coverage >= 1.0:
            px[0], px[1], px[2] = colour
            return
        for i in range(3):
            px[i] = px[i] + (colour[i] - px[i]) * coverage

    def draw(self, sdf, colour, box=None):
        """Fills where sdf(x, y) < 0 (pixel centres at +0.5)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                if d < 0.5:
                    self.blend(x, y, colour, min(1.0, 0.5 - d))

    def byte_rows(self):
        return [bytes(max(0, min(255, int(round(c)))) for px in row for c in px) for row in self.rows]


def write_png(path, image):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in image.byte_rows())
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def write_bmp(path, image):
    """24 bits per pixel, bottom-up rows padded to 4 bytes."""
    stride = (image.width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(image.byte_rows()):
        bgr = bytearray()
        for i in range(0, len(row), 3):
            bgr += bytes((row[i + 2], row[i + 1], row[i]))
        pixels += bgr + b"\x00" * (stride - len(bgr))
    info = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


# ---- signed distances --------------------------------------------------------

def rounded_rect(cx, cy, hw, hh, r):
    def sdf(x, y):
        qx, qy = abs(x - cx) - (hw - r), abs(y - cy) - (hh - r)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sdf


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, thickness):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - thickness / 2.0


def outline(sdf, thickness):
    return lambda x, y: abs(sdf(x, y)) - thickness / 2.0


def capsule(ax, ay, bx, by, thickness):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def sdf(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - thickness / 2.0
    return sdf


def polygon(points):
    """Convex polygon, corners in clockwise order on screen (y down)."""
    edges = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        length = math.hypot(bx - ax, by - ay)
        edges.append((ax, ay, (by - ay) / length, -(bx - ax) / length))

    def sdf(x, y):
        return max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)
    return sdf


def union(*sdfs):
    return lambda x, y: min(s(x, y) for s in sdfs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def arc(cx, cy, r, thickness, start, end):
    """Ring segment from angle start to end (degrees, clockwise from 3 o'clock)."""
    a0, a1 = math.radians(start), math.radians(end)
    p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))

    def sdf(x, y):
        angle = math.atan2(y - cy, x - cx) % (2 * math.pi)
        inside = (angle - a0) % (2 * math.pi) <= (a1 - a0) % (2 * math.pi)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - thickness / 2.0
        return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - thickness / 2.0
    return sdf


# ---- background pictures -----------------------------------------------------

W, H = 640, 360
CX, CY = W / 2.0, H / 2.0 - 12


def backdrop():
    """Dark blue-grey, lighter in the middle."""
    img = Image(W, H)
    for y in range(H):
        for x in range(W):
            d = math.hypot((x - W / 2.0) / W, (y - H / 2.0) / H)
            k = max(0.0, 1.0 - d * 1.6)
            img.rows[y][x] = [16 + 12 * k, 19 + 13 * k, 25 + 15 * k]
    return img


def camera(scale=1.0):
    """A video camera: rounded body with a lens, the hood on its right."""
    body = rounded_rect(CX - 14 * scale, CY, 46 * scale, 32 * scale, 9 * scale)
    lens = ring(CX - 14 * scale, CY, 15 * scale, 5 * scale)
    hood = polygon([(CX + 38 * scale, CY - 10 * scale), (CX + 64 * scale, CY - 26 * scale),
                    (CX + 64 * scale, CY + 26 * scale), (CX + 38 * scale, CY + 10 * scale)])
    return outline(body, 5 * scale), lens, hood


def draw_camera(img, colour):
    box = (CX - 70, CY - 45, CX + 70, CY + 45)
    for part in camera():
        img.draw(part, colour, box)


def draw_caption_bar(img, colour, width):
    """A short rule under the icon, a quiet cue of the state's colour."""
    img.draw(rounded_rect(CX, CY + 66, width / 2.0, 2, 2), colour, (CX - width, CY + 60, CX + width, CY + 72))


def bg_default():
    img = backdrop()
    draw_camera(img, ICON)
    draw_caption_bar(img, ICON_DIM, 60)
    return img


def bg_connecting():
    img = backdrop()
    count = 12
    for i in range(count):
        angle = math.radians(-90 + i * 360.0 / count)
        k = (i + 1) / float(count)
        colour = tuple(int(c0 + (c1 - c0) * k) for c0, c1 in zip((34, 44, 52), TEAL))
        x, y = CX + 40 * math.cos(angle), CY + 40 * math.sin(angle)
        r = 3.5 + 2.5 * k
        img.draw(circle(x, y, r), colour, (x - 8, y - 8, x + 8, y + 8))
    draw_caption_bar(img, (0, 120, 118), 60)
    return img


def bg_signal_lost():
    img = backdrop()
    draw_camera(img, ICON_DIM)
    # The strike keeps a dark gap on each side so it reads over the camera.
    strike = capsule(CX - 58, CY - 44, CX + 58, CY + 44, 7)
    gap = capsule(CX - 58, CY - 44, CX + 58, CY + 44, 15)
    img.draw(gap, (18, 21, 28), (CX - 70, CY - 56, CX + 70, CY + 56))
    img.draw(strike, RETRY_RED, (CX - 70, CY - 56, CX + 70, CY + 56))
    draw_caption_bar(img, RETRY_RED, 60)
    return img


# ---- playback bar bitmaps ----------------------------------------------------

TRACK_TOP, TRACK_BOTTOM = 5.0, 15.0  # the track inside the 20 px slider


def track(fill):
    img = Image(400, 20, SLATE)
    half = (TRACK_BOTTOM - TRACK_TOP) / 2.0
    pill = rounded_rect(200, 10, 198, half, half)
    img.draw(pill, tuple(c * 0.82 for c in SLATE))   # thin darker rim
    img.draw(rounded_rect(200, 10, 197, half - 1, half - 1), fill)
    return img


def thumb():
    """Two 20 x 12 knobs; behind each corner the track shows through."""
    img = Image(40, 12, SLATE)
    top_in_window = (20 - 12) // 2
    for frame, (c_top, c_bottom) in enumerate((((226, 226, 227), (252, 252, 252)),
                                               ((210, 211, 212), (239, 239, 239)))):
        ox = frame * 20
        for y in range(12):
            wy = y + top_in_window + 0.5
            for x in range(20):
                if TRACK_TOP + 1 <= wy <= TRACK_BOTTOM - 1:
                    img.rows[y][ox + x] = list(TEAL if x < 10 else TRACK_GREY)
        knob = rounded_rect(ox + 10, 6, 10, 6, 5)
        rim = (150, 153, 162)
        for y in range(12):
            t = y / 11.0
            colour = tuple(a + (b - a) * t for a, b in zip(c_top, c_bottom))
            for x in range(ox, ox + 20):
                d = knob(x + 0.5, y + 0.5)
                if d < 0.5:
                    img.blend(x, y, rim, min(1.0, 0.5 - d))
                    img.blend(x, y, colour, min(1.0, 0.5 - (d + 1.0)))
    return img


def play_icon():
    img = Image(24, 24, SLATE)
    img.draw(polygon([(8.5, 6), (18.5, 12), (8.5, 18)]), WHITE)
    return img


def pause_icon():
    img = Image(24, 24, SLATE)
    img.draw(rounded_rect(9, 12, 1.75, 6, 0.5), WHITE)
    img.draw(rounded_rect(15, 12, 1.75, 6, 0.5), WHITE)
    return img


def retry_icon():
    img = Image(32, 32, RETRY_RED)
    c = 16.0
    # The arrow runs clockwise from the top and stops short of it, its head
    # pointing on round the circle.
    img.draw(arc(c, c, 10.5, 2.6, -60, 240), WHITE)
    tip = math.radians(-60)
    hx, hy = c + 10.5 * math.cos(tip), c + 10.5 * math.sin(tip)
    img.draw(polygon([(hx - 4.5, hy - 3.5), (hx + 3.5, hy - 1.0), (hx - 1.5, hy + 5.5)]), WHITE)
    img.draw(polygon([(13.5, 11.5), (20.5, 16), (13.5, 20.5)]), WHITE)
    return img


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_resources.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "bg_default.png"), bg_default())
    write_png(os.path.join(out, "bg_connecting.png"), bg_connecting())
    write_png(os.path.join(out, "bg_signal_lost.png"), bg_signal_lost())
    write_bmp(os.path.join(out, "slider_rest.bmp"), track(TRACK_GREY))
    write_bmp(os.path.join(out, "slider_played.bmp"), track(TEAL))
    write_bmp(os.path.join(out, "slider_thumb.bmp"), thumb())
    write_bmp(os.path.join(out, "play.bmp"), play_icon())
    write_bmp(os.path.join(out, "pause.bmp"), pause_icon())
    write_bmp(os.path.join(out, "retry.bmp"), retry_icon())


if __name__ == "__main__":
    main()
