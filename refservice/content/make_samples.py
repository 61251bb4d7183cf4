#!/usr/bin/env python3
"""Makes the portal's sample content from the sample playlist: for each entry a test pattern
with a tone and the channel's name burned in (H.264 baseline + AAC, a few seconds), as MP4 or
as HLS segments as its address says, and a logo. usage: make_samples.py PLAYLIST OUTDIR"""
import os
import re
import shutil
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SECONDS = 6
FPS = 25


def entries(playlist):
    name = logo = None
    for line in open(playlist, encoding="utf-8"):
        line = line.strip()
        if line.startswith("#EXTINF:"):
            name = line.rsplit(",", 1)[1] if "," in line else "?"
            m = re.search(r'tvg-logo="([^"]*)"', line)
            logo = m.group(1) if m else None
        elif line and not line.startswith("#") and name:
            yield name, line, logo
            name = logo = None


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", *args], check=True)


def main(playlist, out):
    os.makedirs(os.path.join(out, "logos"), exist_ok=True)
    shutil.copyfile(playlist, os.path.join(out, os.path.basename(playlist)))
    for i, (name, url, logo) in enumerate(entries(playlist)):
        text = os.path.join(out, ".name%d.txt" % i)
        with open(text, "w", encoding="utf-8") as f:
            f.write(name)
        draw = ("drawtext=fontfile=%s:textfile=%s:fontsize=44:fontcolor=white:box=1:boxcolor=black@0.6:"
                "boxborderw=10:x=(w-tw)/2:y=h-th-40" % (FONT, text))
        mp4 = os.path.join(out, url if url.endswith(".mp4") else ".stream%d.mp4" % i)
        # A keyframe every two seconds so that HLS segments cut cleanly.
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=640x360:rate=%d:duration=%d" % (FPS, SECONDS),
               "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=44100:duration=%d" % (330 + 110 * i, SECONDS),
               "-vf", "hue=h=%d,%s" % (i * 40, draw), "-c:v", "libx264", "-profile:v", "baseline", "-level", "3.0",
               "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-g", str(2 * FPS), "-keyint_min", str(2 * FPS),
               "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", "-ac", "2", "-movflags", "+faststart", mp4)
        if url.endswith(".m3u8"):
            folder = os.path.join(out, os.path.dirname(url))
            os.makedirs(folder, exist_ok=True)
            ffmpeg("-i", mp4, "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                   "-hls_segment_filename", os.path.join(folder, "seg%02d.ts"), os.path.join(out, url))
            os.remove(mp4)
        if logo:
            ffmpeg("-f", "lavfi", "-i", "color=c=0x%06x:s=96x96" % ((0x3050A0 + i * 0x251307) & 0xFFFFFF),
                   "-vf", "drawtext=fontfile=%s:textfile=%s:fontsize=22:fontcolor=white:x=(w-tw)/2:y=(h-th)/2"
                   % (FONT, text), "-frames:v", "1", os.path.join(out, logo))
        os.remove(text)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
