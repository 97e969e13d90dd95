"""The looping video of the main page's alternate logo.

    GET /media/logo.mp4    a two-second MP4 (VP9), made once with ffmpeg

The clip is made on the first request (ffmpeg from the machine's PATH) and
kept for the world's run. Without ffmpeg the answer is 404 and the page
shows an empty video box.
"""

import os
import shutil
import subprocess
import tempfile
import threading

from worldlib import bytes_response, text_response

PREFIX = "/media"

_lock = threading.Lock()
_clip = {}


def make_clip():
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        return None
    folder = tempfile.mkdtemp(prefix="world-media-")
    out = os.path.join(folder, "logo.mp4")
    # A golden gradient that turns. VP9 in MP4 plays in Chromium and in
    # WebKitGTK's GStreamer (qtdemux, vpx) without patent-bound decoders.
    sources = [
        "gradients=s=320x320:c0=0xfde047:c1=0xb45309:c2=0x1a1200:n=3:speed=0.05:d=2:r=15",
        "color=c=0xf59e0b:s=320x320:d=2:r=15",
    ]
    try:
        for source in sources:
            done = subprocess.run(
                [
                    ffmpeg,
                    "-loglevel",
                    "error",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    source,
                    "-c:v",
                    "libvpx-vp9",
                    "-crf",
                    "40",
                    "-b:v",
                    "0",
                    "-deadline",
                    "realtime",
                    "-pix_fmt",
                    "yuv420p",
                    "-movflags",
                    "+faststart",
                    out,
                ],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                timeout=60,
            )
            if done.returncode == 0 and os.path.getsize(out) > 0:
                with open(out, "rb") as f:
                    return f.read()
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def handle(req, world):
    if req.method != "GET" or req.path != "/logo.mp4":
        return None
    with _lock:
        if "mp4" not in _clip:
            _clip["mp4"] = make_clip()
    if _clip["mp4"] is None:
        return text_response("ffmpeg is not available to make the clip", 404)
    return bytes_response(_clip["mp4"], content_type="video/mp4")
