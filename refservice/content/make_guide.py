#!/usr/bin/env python3
"""Makes the sample channels' programme guide (XMLTV) around the current time: from the start
of yesterday (UTC) to eight days ahead, programmes of 20 to 45 minutes for every entry of the
playlist with a tvg-id. Run at every build, so the guide fits the day the build is used.
usage: make_guide.py PLAYLIST OUTFILE"""
import datetime
import os
import re
import sys
from xml.sax.saxutils import escape

SHOWS = ["早间新闻", "午间剧场", "纪录片：山川湖海", "综艺快车", "电影时光", "音乐现场", "体育天地", "晚间新闻",
         "Morning Show", "Classic Movie", "Live Concert", "Late Night Talk"]
MINUTES = [30, 20, 45, 30, 25, 40]


def channels(playlist):
    for line in open(playlist, encoding="utf-8"):
        m = re.match(r'#EXTINF:[^,]*tvg-id="([^"]+)"[^,]*,(.*)$', line.strip())
        if m:
            yield m.group(1), m.group(2)


def stamp(t):
    return t.strftime("%Y%m%d%H%M%S +0000")


def main(playlist, out):
    now = datetime.datetime.now(datetime.timezone.utc)
    begin = now.replace(hour=0, minute=0, second=0, microsecond=0) - datetime.timedelta(days=1)
    end = begin + datetime.timedelta(days=9)
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<tv generator-info-name="jc sample guide">\n']
    found = list(channels(playlist))
    for cid, name in found:
        parts.append('<channel id="%s"><display-name>%s</display-name></channel>\n' % (escape(cid), escape(name)))
    for n, (cid, name) in enumerate(found):
        t, k = begin, n
        while t < end:
            length = datetime.timedelta(minutes=MINUTES[k % len(MINUTES)])
            show = SHOWS[(k * 7 + n) % len(SHOWS)]
            parts.append('<programme start="%s" stop="%s" channel="%s"><title lang="zh">%s 第%d期</title>'
                         '<desc lang="zh">%s · %s</desc></programme>\n'
                         % (stamp(t), stamp(t + length), escape(cid), escape(show), k, escape(name), escape(show)))
            t += length
            k += 1
    parts.append("</tv>\n")
    tmp = out + ".part"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("".join(parts))
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
