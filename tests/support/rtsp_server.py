#!/usr/bin/python3
"""A live RTSP test server on 127.0.0.1 (GStreamer's RTSP server).

Serves a moving test pattern encoded as H.264 or H.265 (with --tone HZ also a
sine tone as G.711 A-law, 8 kHz mono, the way cameras send it) at rtsp://127.0.0.1:PORT/MOUNT,
over UDP and TCP (interleaved), or with --udp-only over UDP alone. Prints "READY rtsp://127.0.0.1:PORT/MOUNT" once it
listens, then runs until it is killed. Start it with Debian's /usr/bin/python3,
which has python3-gi.
"""
import argparse
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

ENCODERS = {
    "h264": "x264enc tune=zerolatency speed-preset=ultrafast key-int-max={gop} ! h264parse "
            "! rtph264pay name=pay0 pt=96 config-interval=1",
    "h265": "x265enc tune=zerolatency speed-preset=ultrafast key-int-max={gop} ! h265parse "
            "! rtph265pay name=pay0 pt=96 config-interval=1",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--codec", choices=sorted(ENCODERS), default="h264")
    parser.add_argument("--mount", default="/stream")
    parser.add_argument("--fps", type=int, default=25)
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--file", help="serve this H.264 MP4 recording (finite, from its start for each client) "
                        "instead of the live pattern")
    parser.add_argument("--udp-only", action="store_true",
                        help="offer RTP over UDP only: a TCP SETUP gets 461 Unsupported transport")
    parser.add_argument("--tone", type=int, help="also a live sine tone of this frequency as G.711 A-law")
    args = parser.parse_args()

    Gst.init(None)
    width, height = args.size.split("x")
    launch = (
        "( videotestsrc is-live=true pattern=ball ! video/x-raw,width={w},height={h},framerate={fps}/1 "
        "! " + ENCODERS[args.codec] + "{audio} )"
    ).format(w=int(width), h=int(height), fps=args.fps, gop=args.fps,
             audio=(" audiotestsrc is-live=true wave=sine volume=0.25 freq={f} ! audioconvert ! audioresample "
                    "! audio/x-raw,rate=8000,channels=1 ! alawenc ! rtppcmapay name=pay1 pt=8".format(f=args.tone))
             if args.tone else "")

    if args.file:
        launch = ("( filesrc location=\"{f}\" ! qtdemux ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1 )"
                  .format(f=args.file))

    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    factory.set_shared(not args.file)
    if args.udp_only:
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP)
    server.get_mount_points().add_factory(args.mount, factory)
    if server.attach(None) == 0:
        print("FAILED to listen on port %d" % args.port, flush=True)
        return 1

    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("READY rtsp://127.0.0.1:%d%s" % (args.port, args.mount), flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
