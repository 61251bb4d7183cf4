#!/usr/bin/python3
"""The portal's pages in a real browser (Debian's Chromium, headless, through chromedriver),
served by the real service on loopback with the sample channels made at build time.

usage: portal_pages.py SERVICE_BINARY MEDIA_FOLDER SCREENSHOT_FOLDER
The service listens on $JC_REFSERVICE_HOST (127.0.0.1 when unset) on ports the system picks."""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SERVICE, MEDIA, SHOTS = sys.argv[1:4]
HOST = os.environ.get("JC_REFSERVICE_HOST", "127.0.0.1")
PLAYER_PATHS = ["/cmp.swf", "/dy/cmp.swf", "/yy/cmp.swf", "/zy/cmp.swf", "/56/cmp.swf", "/av/av.swf"]
PLAYER_TITLES = ["经典电视剧", "影视在线", "音乐视听", "综艺在线", "美女直播", "十八禁片"]
BROKEN = "坏掉的频道"


def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG, as the browser writes them."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def colours(png, box=None):
    """The distinct colours in a region (x0, y0, x1, y1) of a screenshot, sampled every 4 pixels."""
    w, h, bpp, rows = png_pixels(png)
    x0, y0, x1, y1 = box or (0, 0, w, h)
    seen = set()
    for y in range(max(0, y0), min(h, y1), 4):
        row = rows[y]
        for x in range(max(0, x0), min(w, x1), 4):
            seen.add(row[x * bpp:x * bpp + 3])
    return seen


class Portal(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="jc-portal-browser.")
        cls.playlist = os.path.join(cls.tmp, "channels.m3u8")  # written later: first it is missing
        cls.proc = subprocess.Popen(
            [SERVICE, "--host", HOST, "--session-port", "0", "--submit-port", "0", "--http-port", "0",
             "--control-port", "0", "--data", os.path.join(cls.tmp, "data"), "--playlist", cls.playlist],
            stdout=subprocess.PIPE, stderr=open(os.path.join(cls.tmp, "service.log"), "wb"), text=True)
        ready = cls.proc.stdout.readline()
        ports = dict(re.findall(r"(\w+)=(\d+)", ready))
        assert "http" in ports, "service did not start: " + ready
        cls.http, cls.control = int(ports["http"]), int(ports["control"])
        cls.base = "http://%s:%d" % (HOST, cls.http)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--mute-audio",
                     "--autoplay-policy=no-user-gesture-required", "--window-size=1064,724",
                     "--user-data-dir=" + os.path.join(cls.tmp, "profile")):
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.set_script_timeout(30)
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.proc.terminate()
        cls.proc.wait(10)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    # ------------------------------------------------------------------ helpers
    def ctl(self, *words):
        out = subprocess.run([SERVICE, "ctl", "--control-port", str(self.control)] + list(words),
                             capture_output=True, text=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return out.stdout

    def write_playlist(self):
        """The sample playlist with absolute addresses, and one channel whose stream is missing."""
        with open(os.path.join(MEDIA, "sample.m3u8"), encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r'tvg-logo="([^"]+)"', lambda m: 'tvg-logo="%s/media/%s"' % (self.base, m.group(1)), text)
        text = re.sub(r"(?m)^(?!#)(\S+)$", lambda m: "%s/media/%s" % (self.base, m.group(1)), text)
        # The sample guide, fetched by the service from its own media folder over HTTP.
        text = text.replace('url-tvg="guide.xml"', 'url-tvg="%s/media/guide.xml"' % self.base)
        text += '#EXTINF:-1 group-title="故障",%s\n%s/media/no-such-stream.mp4\n' % (BROKEN, self.base)
        with open(self.playlist, "w", encoding="utf-8") as f:
            f.write(text)

    def open_page(self, path, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.driver.get(self.base + path)

    def wait(self, what, condition, timeout=20):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: condition(), what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def items(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#list li.ch")

    @staticmethod
    def name_of(li):
        """A list item's channel name (without its star and its programmes)."""
        return li.find_element(By.CSS_SELECTOR, ".name").text.strip()

    def names(self):
        return [self.name_of(li) for li in self.items()]

    def selected_name(self):
        return self.js("var s = document.querySelector('#list li.ch.selected .name');"
                       "return s ? s.textContent.trim() : null;")

    def wait_playing(self, label):
        """The video's currentTime advances (twice, so a single stray update does not count)."""
        first = self.wait(label + ": playback starts",
                          lambda: (self.js("return document.getElementById('video').currentTime;") or 0) > 0 or None)
        self.wait(label + ": playback advances",
                  lambda: self.js("return document.getElementById('video').currentTime;") > first + 0.2)

    def shot(self, name):
        data = self.driver.get_screenshot_as_png()
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(data)
        return data

    def video_box(self):
        r = self.js("var r = document.getElementById('video').getBoundingClientRect();"
                    "return [r.left, r.top, r.right, r.bottom];")
        return tuple(int(v) for v in r)

    def api(self, target):
        with urllib.request.urlopen(self.base + target, timeout=10) as r:
            return json.loads(r.read().decode("utf-8"))

    # ------------------------------------------------------------------ tests, in order
    def test_1_missing_playlist_is_told_on_the_page_then_reload_brings_channels(self):
        self.open_page("/tv/?s", 1063, 724)
        self.wait("the empty notice", lambda: self.js(
            "var e = document.getElementById('empty'); return e.style.display === 'block' && e.textContent;"))
        self.assertIn("播放列表无法读取", self.js("return document.getElementById('empty').textContent;"))
        self.assertEqual(self.items(), [])
        self.write_playlist()
        reply = self.ctl("RELOAD")
        self.assertIn("10 channels", reply)
        self.assertEqual(len(self.api("/api/channels")), 10)

    def test_2_live_page_lists_channels_with_logos_and_plays_the_first(self):
        self.driver.execute_script("window.localStorage.clear();")
        self.open_page("/tv/?s", 1063, 724)
        self.wait("ten channels listed", lambda: len(self.items()) == 10)
        names = self.names()
        expected = [c["name"] for c in self.api("/api/channels")]
        self.assertEqual(names, expected)
        # Every logo arrived and decoded.
        self.wait("logos loaded", lambda: self.js(
            "var imgs = document.querySelectorAll('#list li.ch img'); if (imgs.length !== 9) return false;"
            "for (var i = 0; i < imgs.length; i++) if (!imgs[i].complete || imgs[i].naturalWidth !== 96) return false;"
            "return true;"))
        self.assertEqual(self.js("return window.Hls && window.Hls.version;"), "1.1.5")
        self.wait_playing("first channel (HLS)")
        self.assertEqual(self.selected_name(), expected[0])
        # Laid out for the pane: no scroll bars, nothing of the list or video under the masked top strip.
        self.assertTrue(self.js("var d = document.documentElement;"
                                "return d.scrollHeight <= innerHeight && d.scrollWidth <= innerWidth;"))
        self.assertGreaterEqual(self.js("return document.getElementById('side').getBoundingClientRect().top;"), 74)
        png = self.shot("portal-live.png")
        x0, y0, x1, y1 = self.video_box()
        self.assertGreater(len(colours(png, (x0 + 4, y0 + 4, x1 - 4, y1 - 4))), 8,
                           "the video area is one colour: no frame was drawn")

    def test_3_switching_channel_plays_the_new_stream_within_a_measured_time(self):
        # Time from the pointer press to the first currentTime that advances on the new stream.
        self.js("""
            var v = document.getElementById('video'); window.__switch = {t0: 0, t1: 0, armed: false};
            document.addEventListener('mousedown', function () {
              window.__switch = {t0: performance.now(), t1: 0, armed: false}; }, true);
            v.addEventListener('loadstart', function () { window.__switch.armed = true; });
            v.addEventListener('timeupdate', function () {
              var s = window.__switch; if (s.armed && !s.t1 && v.currentTime > 0) s.t1 = performance.now(); });""")
        for index, kind, source in ((1, "MP4", "/media/drama2.mp4"), (3, "HLS", "blob:")):
            with self.subTest(kind=kind):
                target = self.items()[index]
                name = self.name_of(target)
                target.click()
                self.wait("switch measured", lambda: self.js("return window.__switch.t1 > 0;"))
                ms = self.js("return window.__switch.t1 - window.__switch.t0;")
                print("channel_switch_time %.0f ms (%s, %s, loopback)" % (ms, name, kind), flush=True)
                self.assertEqual(self.selected_name(), name)
                self.assertIn(name, self.js("return document.getElementById('caption').textContent;"))
                src = self.js("return document.getElementById('video').currentSrc;")
                self.assertTrue(src.endswith(source) if kind == "MP4" else src.startswith(source), src)
                self.wait_playing(name)
        # Back on the second channel for the keyboard test that follows.
        self.items()[1].click()
        self.wait_playing("second channel again")

    def test_4_keyboard_search_favourites_and_remembered_selection(self):
        names = [c["name"] for c in self.api("/api/channels")]
        body = self.driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.ARROW_DOWN)
        self.wait("down moves to the third channel", lambda: self.selected_name() == names[2])
        body.send_keys(Keys.ARROW_UP)
        self.wait("up moves back", lambda: self.selected_name() == names[1])
        self.wait_playing("channel chosen by keyboard")
        self.driver.refresh()
        self.wait("selection remembered", lambda: self.selected_name() == names[1])
        box = self.driver.find_element(By.ID, "search")
        for typed, want in (("MUSIC", ["Music Live"]), ("霁川", [n for n in names if "霁川" in n]), ("", names)):
            box.clear()
            if typed:
                box.send_keys(typed)
            else:
                box.send_keys("x", Keys.BACKSPACE)
            self.wait("search '%s'" % typed,
                      lambda: self.names() == want)
        star = self.items()[8].find_element(By.CSS_SELECTOR, ".star")
        star.click()
        self.wait("favourite listed first", lambda: self.name_of(self.items()[0]) == names[8])
        self.driver.refresh()
        self.wait("favourite kept", lambda: len(self.items()) == 10 and self.name_of(self.items()[0]) == names[8])
        self.assertEqual(self.js("return document.querySelector('#list li.group').textContent;"), "收藏")

    def test_5_a_stream_that_fails_says_why_and_offers_the_next(self):
        broken = [li for li in self.items() if self.name_of(li) == BROKEN][0]
        broken.click()
        self.wait("failure message", lambda: self.js(
            "var m = document.getElementById('message'); return m.style.display === 'block';"))
        text = self.js("return document.getElementById('message').textContent;")
        self.assertIn("无法播放「%s」" % BROKEN, text)
        self.assertIn("地址无法访问或格式不受支持", text)
        self.shot("portal-failed-stream.png")
        self.driver.find_element(By.ID, "next").click()
        self.wait_playing("the channel after the failed one")

    def test_6_each_player_path_plays_its_category(self):
        groups = self.api("/api/status")["groups"]
        for i, path in enumerate(PLAYER_PATHS):
            with self.subTest(path=path):
                want = [c["name"] for c in self.api("/api/channels?category=" + path)]
                self.assertTrue(want and all(c["group"] == groups[i] for c in self.api("/api/channels?category=" + path)))
                self.open_page(path, 1064, 660)
                self.wait(path + " lists its channels", lambda: self.names() == want)
                self.wait_playing(path)
                self.assertEqual(self.driver.title, PLAYER_TITLES[i])
                self.assertTrue(self.js("var d = document.documentElement;"
                                        "return d.scrollHeight <= innerHeight && d.scrollWidth <= innerWidth;"))
                if i == 1:
                    png = self.shot("portal-player.png")
                    x0, y0, x1, y1 = self.video_box()
                    self.assertGreater(len(colours(png, (x0 + 4, y0 + 4, x1 - 4, y1 - 4))), 8)

    def test_7_parking_page_is_blank(self):
        self.open_page("/cs.htm", 1064, 660)
        self.assertEqual(self.js("return document.body.children.length;"), 0)
        self.assertEqual(self.js("return document.body.textContent.trim();"), "")
        self.assertEqual(len(colours(self.shot("portal-parking.png"))), 1)

    def move_clock(self, seconds):
        """Moves the page's clock (Date) forward; the page itself is not reloaded."""
        self.js("""
            var Real = window.__RealDate || Date, shift = (window.__clockShift || 0) + arguments[0] * 1000;
            window.__RealDate = Real; window.__clockShift = shift;
            function Moved(a, b, c, d, e, f, g) {
              if (!arguments.length) return new Real(Real.now() + shift);
              return new (Function.prototype.bind.apply(Real, [null].concat([].slice.call(arguments))))();
            }
            Moved.now = function () { return Real.now() + shift; };
            Moved.UTC = Real.UTC; Moved.parse = Real.parse; Moved.prototype = Real.prototype;
            window.Date = Moved;""", seconds)

    def page_now(self):
        return self.js("return Math.floor(Date.now() / 1000);")

    def epg_of(self, name):
        """(now title, bar width in percent, next line) under a channel of the list."""
        return self.js("""
            var items = document.querySelectorAll('#list li.ch');
            for (var i = 0; i < items.length; i++) {
              if (items[i].querySelector('.name').textContent !== arguments[0]) continue;
              var now = items[i].querySelector('.epg .now'), fill = items[i].querySelector('.epg .fill'),
                  next = items[i].querySelector('.epg .next');
              return [now ? now.textContent : null, fill ? parseFloat(fill.style.width) : null,
                      next ? next.textContent : null];
            }
            return null;""", name)

    def test_8_guide_now_next_progress_and_the_minute_update(self):
        self.wait("the sample guide loaded", lambda: self.api("/api/status")["guide"]["state"] == "ready", 60)
        channels = self.api("/api/channels")
        guided = [c for c in channels if c["tvgId"]]
        self.open_page("/tv/?s", 1063, 724)
        self.wait("channels listed", lambda: len(self.items()) == 10)
        self.js("window.__notReloaded = true;")

        def expected(at):
            rows = {r["id"]: r for r in self.api("/api/now?at=%d" % at)}
            return {c["name"]: rows.get(c["id"]) for c in guided}

        def check_all(label):
            at = self.page_now()
            want = expected(at)
            for c in guided:
                row = want[c["name"]]
                self.assertIsNotNone(row, c["name"] + " has a guide")
                self.wait("%s: now/next of %s" % (label, c["name"]),
                          lambda: (self.epg_of(c["name"]) or [None])[0] == row["now"]["title"])
                title, width, nxt = self.epg_of(c["name"])
                part = 100.0 * (self.page_now() - row["now"]["start"]) / (row["now"]["stop"] - row["now"]["start"])
                self.assertAlmostEqual(width, part, delta=100.0 * 90 / (row["now"]["stop"] - row["now"]["start"]))
                self.assertTrue(nxt.endswith(row["next"]["title"]), nxt)
            # The broken channel has no tvg-id: no guide lines under it.
            self.assertIsNone(self.epg_of(BROKEN)[0])
            return want

        want = check_all("at load")
        first = guided[0]["name"]
        bar = self.js("var f = document.querySelector('#list li.ch .epg .bar');"
                      "var r = f.getBoundingClientRect(); return [r.width, r.height];")
        self.assertGreater(bar[0], 100)
        self.assertLessEqual(bar[1], 4)  # a thin bar
        self.shot("portal-guide.png")
        # The playing channel lists the rest of today: from the current programme to midnight.
        playing = self.selected_name()
        pid = [c["id"] for c in channels if c["name"] == playing][0]
        at = self.page_now()
        midnight = self.js("var d = new Date(arguments[0] * 1000); d.setHours(24, 0, 0, 0);"
                           "return Math.floor(d.getTime() / 1000);", at)
        today = self.api("/api/guide?channel=%s&from=%d&to=%d" % (pid, at, midnight))
        self.wait("today's schedule", lambda: self.js(
            "return document.querySelectorAll('#schedule .prog').length;") == len(today))
        self.assertTrue(today)
        self.assertIn(today[0]["title"], self.js("return document.querySelector('#schedule .prog.on').textContent;"))

        # A minute later (the page's clock moved, not waited for) the bar has moved on.
        before = self.epg_of(first)[1]
        self.move_clock(61)
        row = expected(self.page_now())[first]
        if row["now"]["title"] == want[first]["now"]["title"]:
            self.wait("the bar moves after a minute", lambda: self.epg_of(first)[1] > before)
        # Past the end of the current programme: the next one is now on, its bar near the start.
        self.move_clock(want[first]["now"]["stop"] - self.page_now() + 5)
        self.wait("the next programme is now on", lambda: self.epg_of(first)[0] == want[first]["next"]["title"])
        self.assertLess(self.epg_of(first)[1], 100.0 * 90 / (want[first]["next"]["stop"] - want[first]["next"]["start"]))
        self.assertTrue(self.js("return window.__notReloaded === true;"))
        check_all("after the clock moved")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
