#!/usr/bin/env python3
"""A Quillet view driven from Python through ctypes: an offscreen view plays
a URL and the script counts its pictures until the clip ends.

    python3 offscreen.py URL [path/to/libquillet_embed.so]
"""
import ctypes, select, sys

lib = ctypes.CDLL(sys.argv[2] if len(sys.argv) > 2 else "libquillet_embed.so")
lib.quillet_view_create_offscreen.restype = ctypes.c_void_p
lib.quillet_last_error.restype = ctypes.c_char_p
FRAME = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_ubyte), *[ctypes.c_int] * 7)
EVENT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_long, ctypes.c_long, ctypes.c_char_p)
pictures, ended = [0], [False]
on_frame = FRAME(lambda user, bgra, stride, w, h, *dirty: pictures.__setitem__(0, pictures[0] + 1))
on_event = EVENT(lambda user, kind, value, desc: (print("event", kind, value, desc.decode()), ended.__setitem__(0, ended[0] or kind in (0, 2))))

view = ctypes.c_void_p(lib.quillet_view_create_offscreen(320, 180, on_frame, None))
if not view: sys.exit("no view: " + lib.quillet_last_error().decode())
lib.quillet_view_set_event_callback(view, on_event, None)
args = (ctypes.c_char_p * 2)(b"url", sys.argv[1].encode())
lib.quillet_view_call(view, b"PushParameter", 2, args, None)
if lib.quillet_view_call(view, b"PlayVod", 0, None, None) != 0: sys.exit(lib.quillet_last_error().decode())
while not ended[0]:
    select.select([lib.quillet_wakeup_fd()], [], [])
    lib.quillet_dispatch()
print("pictures", pictures[0])
lib.quillet_view_destroy(view)
