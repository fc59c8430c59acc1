#!/usr/bin/env python3
"""Writes the module resources of the COM surface into a folder:

    toolbox.bmp   the toolbox bitmap (16 x 16 pixels, 16 colours, 4 bpp)
    dialog.bin    the control's dialog template (never shown)
    version.bin   the version resource (VS_VERSIONINFO)

    make_resources.py OUTPUT_FOLDER
"""
import os
import struct
import sys

FILE_VERSION = (1, 0, 10, 908)
VERSION_TEXT = "1.0.10.20200908"

# The 16 standard VGA colours (R, G, B), written as B, G, R, 0 palette entries.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]


def toolbox_bitmap():
    """A small video camera: a dark body with a blue lens on grey."""
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            colour = 7  # light grey background
            if 4 <= y <= 11 and 1 <= x <= 10:
                colour = 8  # body
            if 5 <= y <= 10 and 11 <= x <= 14 and abs(y - 7.5) <= (x - 10) * 0.9:
                colour = 8  # the cone of the lens
            if (x - 5) ** 2 + (y - 7.5) ** 2 <= 5:
                colour = 12  # lens
            row.append(colour)
        rows.append(row)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for x in range(0, 16, 2):
            pixels.append((row[x] << 4) | row[x + 1])
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def dialog_template():
    """DLGTEMPLATE: a child dialog of 186 x 95 units without controls."""
    ws_child = 0x40000000
    return struct.pack("<IIHhhhh", ws_child, 0, 0, 0, 0, 186, 95) + struct.pack("<HHH", 0, 0, 0)


def utf16z(text):
    return (text + "\0").encode("utf-16-le")


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def block(key, value, children=b"", text=False):
    """One version block: length, value length, type, key, value, children."""
    head = struct.pack("<HHH", 0, (len(value) // 2) if text else len(value), 1 if text else 0) + utf16z(key)
    body = pad(head) + pad(value) + children
    return struct.pack("<H", len(body)) + body[2:]


def version_resource():
    ms = (FILE_VERSION[0] << 16) | FILE_VERSION[1]
    ls = (FILE_VERSION[2] << 16) | FILE_VERSION[3]
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0)
    strings = [("FileDescription", "Quillet"), ("FileVersion", VERSION_TEXT), ("InternalName", "Quillet.dll"),
               ("OriginalFilename", "Quillet.dll"), ("ProductName", "Quillet"), ("ProductVersion", VERSION_TEXT)]
    table = b"".join(pad(block(k, utf16z(v), text=True)) for k, v in strings)
    string_info = block("StringFileInfo", b"", pad(block("080404b0", b"", table, text=True)), text=True)
    var_info = block("VarFileInfo", b"", pad(block("Translation", struct.pack("<HH", 0x0804, 1200))), text=True)
    return block("VS_VERSION_INFO", fixed, pad(string_info) + pad(var_info))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("toolbox.bmp", toolbox_bitmap()), ("dialog.bin", dialog_template()),
                       ("version.bin", version_resource())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
