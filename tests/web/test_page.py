#!/usr/bin/env python3
"""The browser game's page in headless chromium: rides made with keys are
checked on the desktop, a held key is one press, desktop rides replay to the
desktop's pixels (from the page's file input and from a share link), a level
given through the page is ridden from the next reload, a course of the pack
chosen on the page is ridden and the best on it raced, rides survive a
reload of the page, and the desktop's default videos play in the browser
with the lines' colours.

test_page.py --site BUILD-WEB/site --bin BUILD/bin [TEST-NAME-PART...]
Ends with the line "web: N passed, N failed"."""

import argparse
import base64
import hashlib
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError, Server  # noqa: E402

OPTIONS = None
RIDING, REPLAYING, OVER = 0, 1, 2
RECORDING_NAME = re.compile(r"^m\d\d-\d\d-\d\d-\d\d-\d\d-\d\d(-\d+)?\.rec$")

# A level of its own for the page's level input and the desktop ride: a
# floor under the start pose, a ramp and a wall, unlike the shipped course.
OTHER_LEVEL = """\
tri -200 145 900 145 900 400
tri -200 145 900 400 -200 400
tri 300 145 500 100 500 145
tri 700 145 760 -200 760 145
"""


def run(*command):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=300)


def tool(name):
    return os.path.join(OPTIONS.bin, name)


def png_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG as bytes red, green, blue."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def first_difference(a, b, width):
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            pixel = i // 3
            return "first differing pixel (%d, %d): page %s, desktop %s" % (
                pixel % width, pixel // width, a[i:i + 3].hex(), b[i:i + 3].hex())
    return "sizes differ: %d and %d bytes" % (len(a), len(b))


class Page:
    """The game's page in one browser, with the steps the tests take."""

    def __init__(self, browser, url):
        self.browser = browser
        self.url = url

    def load(self, query=""):
        self.browser.navigate(self.url + "index.html" + query)
        self.wait_started()

    def reload(self):
        self.browser.reload()
        self.wait_started()

    def wait_started(self):
        self.browser.wait_until("typeof Module !== 'undefined' && Module.calledRun === true", what="the game to start")

    def frames(self):
        return self.browser.evaluate("Module._skorva_frame_count()")

    def mode(self):
        return self.browser.evaluate("Module._skorva_mode()")

    def wait_frames(self, count):
        """Until the game has run `count` more frames than now."""
        target = self.frames() + count
        self.browser.wait_until("Module._skorva_frame_count() >= %d" % target, what="frame %d" % target)

    def wait_mode(self, mode):
        self.browser.wait_until("Module._skorva_mode() === %d" % mode, what="mode %d" % mode)

    def press(self, code, frames=2):
        self.browser.key(code, True)
        self.wait_frames(frames)
        self.browser.key(code, False)
        self.wait_frames(2)

    def end_ride(self):
        """Esc, and the ride listed."""
        count = len(self.rides())
        self.browser.key("Escape", True)
        self.browser.key("Escape", False)
        self.wait_mode(OVER)
        self.wait_rides(count + 1)

    def rides(self):
        """[(name, {link text: (download name, url)})] of the listed rides."""
        return self.browser.evaluate(
            "[...document.querySelectorAll('#rides li.ride')].map(li => [li.firstChild.textContent,"
            " Object.fromEntries([...li.querySelectorAll('a[download]')].map(a => [a.textContent, [a.download, a.href]]))])")

    def wait_rides(self, count):
        self.browser.wait_until("document.querySelectorAll('#rides li.ride').length >= %d" % count,
                                what="%d listed rides" % count)

    def download_ride(self, folder, index=0):
        """The recording and ride log of listed ride `index`, saved in folder
        under their download names; the recording's path."""
        _, links = self.rides()[index]
        paths = {}
        for text in ("recording", "ride log"):
            name, url = links[text]
            paths[text] = os.path.join(folder, name)
            with open(paths[text], "wb") as out:
                out.write(self.browser.fetch_bytes(url))
        return paths["recording"], paths["ride log"]

    def ride_and_end(self, folder, keys):
        """Rides with keys (codes held for a few frames each), ends with Esc and
        downloads the ride."""
        self.wait_frames(20)
        for code in keys:
            self.press(code, frames=30)
        self.end_ride()
        return self.download_ride(folder)

    def choose_course(self, number):
        """Chooses a course of the pack on the page; the ride in progress is
        listed and a new one starts."""
        count = len(self.rides())
        self.browser.evaluate("(() => { const s = document.getElementById('course'); s.value = '%d';"
                              " s.dispatchEvent(new Event('change')); })()" % number)
        self.wait_rides(count + 1)
        self.wait_mode(RIDING)

    def download_new_ride(self, folder, known):
        """Downloads the one listed ride whose name is not among known."""
        names = [name for name, _ in self.rides()]
        fresh = [i for i, name in enumerate(names) if name.split(" ")[0] not in known]
        assert len(fresh) == 1, (names, known)
        return self.download_ride(folder, fresh[0])

    def ride_names(self):
        return {name.split(" ")[0] for name, _ in self.rides()}

    def canvas_rgb(self):
        return self.browser.canvas_rgb()


class PageCase(unittest.TestCase):
    """A fresh browser profile (empty storage) and the site served for each test."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skorva-web-test-")
        self.server = Server(OPTIONS.site)
        self.browser = Browser()
        self.page = Page(self.browser, self.server.url)

    def tearDown(self):
        self.browser.close()
        self.server.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def build_other_level(self):
        source = self.path("other.level")
        with open(source, "w") as out:
            out.write(OTHER_LEVEL)
        result = run(tool("skorva-level"), "build", source, "-o", self.path("other.lev"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path("other.lev")

    def check_on_desktop(self, recording):
        result = run(tool("skorva-ride"), "check", recording)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("reproduced bit for bit", result.stdout)
        return result.stdout

    def info(self, recording):
        result = run(tool("skorva-ride"), "info", recording)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout


class PageTest(PageCase):
    def test_a_ride_with_keys_is_named_as_on_the_desktop_and_checks_bit_for_bit(self):
        self.page.load()
        self.assertEqual(self.page.mode(), RIDING)
        recording, log = self.page.ride_and_end(self.folder, ["ArrowUp", "KeyQ", "Space", "ArrowUp", "Enter"])
        self.assertRegex(os.path.basename(recording), RECORDING_NAME)
        self.assertEqual(os.path.basename(log), os.path.basename(recording) + ".ride")
        self.check_on_desktop(recording)
        info = self.info(recording)
        self.assertIn("ended: Esc", info)
        self.assertRegex(info, r"key presses: .*Up 2")

    def test_a_held_key_is_one_press(self):
        self.page.load()
        self.page.wait_frames(10)
        self.browser.key("Space", True)
        for _ in range(5):  # the browser's auto-repeat while Space is held
            self.page.wait_frames(3)
            self.browser.key("Space", True, repeat=True)
        self.page.wait_frames(3)
        self.browser.key("Space", False)
        self.page.end_ride()
        recording, _ = self.page.download_ride(self.folder)
        self.assertRegex(self.info(recording), r"key presses: .*Space 1\b")
        self.check_on_desktop(recording)

    def test_a_level_given_through_the_page_is_ridden_from_the_next_reload(self):
        level = self.build_other_level()
        self.page.load()
        self.page.wait_frames(5)
        self.browser.set_files("#level-file", [level])
        self.browser.wait_until("Module._skorva_frame_count() > 1010", timeout=300, what="the reload at frame 1000")
        self.browser.evaluate("document.getElementById('canvas').focus()")
        self.page.end_ride()
        recording, _ = self.page.download_ride(self.folder)
        info = self.info(recording)
        self.assertIn("levels: 2", info)
        self.assertRegex(info, r"from frame 1000: 4 triangles")
        self.check_on_desktop(recording)

    def test_a_ride_survives_a_reload_of_the_page(self):
        self.page.load()
        self.page.wait_frames(130)  # past two writes of the ride, one a second
        kept = self.browser.evaluate("Module.ridesKept")
        self.browser.wait_until("Module.ridesKept >= %d" % (kept + 2), what="the rides kept in IndexedDB")
        self.page.reload()
        self.page.wait_rides(1)
        (name, links), = self.page.rides()
        frames = int(re.search(r"\((\d+) frames\)", name).group(1))
        self.assertGreaterEqual(frames, 120)
        self.assertEqual(frames % 60, 0)  # whole writes, each of 60 frames
        recording, _ = self.page.download_ride(self.folder)
        self.check_on_desktop(recording)
        self.assertIn("ended: not logged", self.info(recording))


    def console_text(self):
        return "\n".join(" ".join(str(a.get("value", "")) for a in e["params"]["args"])
                         for e in self.browser.events if e["method"] == "Runtime.consoleAPICalled")

    def test_a_ride_chosen_as_ghost_is_raced_by_a_new_ride(self):
        self.page.load()
        first, _ = self.page.ride_and_end(self.folder, ["ArrowUp", "Space"])
        self.browser.set_files("#ghost-file", [first, first + ".ride"])
        self.page.wait_mode(RIDING)
        self.page.wait_frames(60)
        self.assertNotIn("without a ghost", self.console_text())
        self.page.end_ride()
        self.assertEqual(len(self.page.rides()), 2)
        raced, _ = self.page.download_ride(self.folder, 0)  # newest first
        self.assertNotEqual(os.path.basename(raced), os.path.basename(first))
        self.check_on_desktop(raced)

    def course_file(self, name):
        return os.path.join(OPTIONS.bin, "..", "courses", name)

    def test_a_course_chosen_on_the_page_is_ridden_and_listed_as_the_desktop_lists_it(self):
        self.page.load()
        options = self.browser.evaluate("[...document.querySelectorAll('#course option:not([disabled])')]"
                                        ".map(o => o.textContent)")
        self.assertEqual(len(options), 6)
        self.assertRegex(options[1], r"^course 2: par [0-9.]+ s, no best yet$")
        self.assertEqual(self.browser.evaluate("document.getElementById('course').value"), "1")
        self.page.wait_frames(10)
        self.page.choose_course(2)
        before = self.page.ride_names()  # with the ride on the shipped course, ended by the choice
        self.page.wait_frames(30)
        self.page.end_ride()
        recording, _ = self.page.download_new_ride(self.folder, before)
        level = self.path("first.lev")
        result = run(tool("skorva-ride"), "level", recording, "--frame", 0, "-o", level)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(level, "rb") as ridden, open(self.course_file("2.lev"), "rb") as course:
            self.assertTrue(ridden.read() == course.read(), "the ride is on course 2")
        self.check_on_desktop(recording)

    def put_best(self, course):
        """The course's par ride put in the page's storage as the player's
        best on it, where the game keeps its bests."""
        key = hashlib.sha256(open(self.course_file("%d.lev" % course), "rb").read()).hexdigest()[:16]
        script = ["for (const d of ['/game/.data', '/game/.data/skorva', '/game/.data/skorva/best'])"
                  " { try { FS.mkdir(d); } catch (e) {} }"]
        for suffix in (".rec", ".rec.ride"):
            data = base64.b64encode(open(self.course_file("%d%s" % (course, suffix)), "rb").read()).decode()
            script.append("FS.writeFile('/game/.data/skorva/best/%s%s', Uint8Array.from(atob('%s'), c => c.charCodeAt(0)));"
                          % (key, suffix, data))
        script.append("listCourses();")
        self.browser.evaluate("(() => { %s })()" % "\n".join(script))

    def test_the_best_on_the_chosen_course_is_raced_unless_unchecked(self):
        self.page.load()
        self.put_best(2)
        label = self.browser.evaluate("document.querySelector('#course option[value=\"2\"]').textContent")
        self.assertRegex(label, r"^course 2: par ([0-9.]+ s), best \1 \(")
        self.assertNotIn("racing your best", self.console_text())
        self.page.choose_course(2)
        self.page.wait_frames(10)
        self.assertEqual(self.console_text().count("racing your best on this course"), 1)
        self.browser.evaluate("document.getElementById('race-best').click()")
        self.page.wait_frames(30)
        self.assertEqual(self.console_text().count("racing your best on this course"), 1)
        self.page.end_ride()
        recording, _ = self.page.download_ride(self.folder)
        self.check_on_desktop(recording)

    def test_a_share_link_to_another_site_is_not_fetched(self):
        elsewhere = Server(OPTIONS.site)  # another port: another origin
        try:
            self.page.load("?replay=" + elsewhere.url + "skorva.data")
        finally:
            elsewhere.close()
        self.assertEqual(self.page.mode(), RIDING)
        self.assertIn("must be on this site", self.browser.evaluate("document.getElementById('notice').textContent"))


class DesktopRideTest(PageCase):
    """A ride made by the desktop programs on a level the page never had,
    replayed in the page, ends on the desktop's last picture."""

    def make_desktop_ride(self):
        self.page.load()
        web_recording, _ = self.page.ride_and_end(self.folder, ["ArrowUp", "Space", "ArrowUp"])
        level = self.build_other_level()
        desktop = self.path("desk.rec")
        result = run(tool("skorva-ride"), "rerun", web_recording, "--level", level, "-o", desktop)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        records = os.path.getsize(desktop) // 64
        picture = self.path("last.png")
        result = run(tool("skorva-ride"), "video", desktop, "-o", picture, "--frame", records - 1, "--quiet")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        width, height, pixels = png_rgb(picture)
        self.assertEqual((width, height), (1024, 768))
        lit = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\0\0\0")
        self.assertGreater(lit, 1000, "the last picture shows the level and the vehicle")
        return desktop, pixels

    def assert_ends_on(self, pixels):
        self.page.wait_mode(OVER)
        shown = self.page.canvas_rgb()
        self.assertTrue(shown == pixels, first_difference(shown, pixels, 1024))

    def test_a_desktop_ride_chosen_on_the_page_replays_to_the_same_last_picture(self):
        desktop, pixels = self.make_desktop_ride()
        self.browser.set_files("#replay-file", [desktop, desktop + ".ride"])
        self.page.wait_mode(REPLAYING)
        self.assert_ends_on(pixels)

    def test_a_share_link_replays_the_ride(self):
        desktop, pixels = self.make_desktop_ride()
        # The site with the ride beside it, as a friend's server would hold it.
        shared = self.path("site")
        shutil.copytree(OPTIONS.site, shared)
        os.makedirs(os.path.join(shared, "rides"))
        for suffix in ("", ".ride"):
            shutil.copy(desktop + suffix, os.path.join(shared, "rides", "desk.rec" + suffix))
        server = Server(shared)
        try:
            Page(self.browser, server.url).load("?replay=rides/desk.rec")
            self.assertEqual(self.page.mode(), REPLAYING)
            self.assert_ends_on(pixels)
        finally:
            server.close()


def line_psnr(exact, width, height, shown, scale):
    """PSNR of shown (scale times the size) against exact over the pixels exact
    draws on (not black), each against its scale x scale block."""
    squared = samples = 0
    for y in range(height):
        for x in range(width):
            p = exact[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if p == b"\0\0\0":
                continue
            for dy in range(scale):
                for dx in range(scale):
                    i = ((y * scale + dy) * width * scale + x * scale + dx) * 3
                    squared += sum((a - b) ** 2 for a, b in zip(p, shown[i:i + 3]))
                    samples += 3
    return 10 * math.log10(255 * 255 * samples / max(squared, 1e-9))


class VideoInBrowserTest(PageCase):
    """The default .mp4 and .webm of skorva-ride video, played by chromium,
    are twice the game's size and show its lines in their colours."""

    def test_the_default_videos_play_with_the_lines_colours(self):
        self.page.load()
        recording, _ = self.page.ride_and_end(self.folder, ["ArrowUp", "Space"])
        frame = os.path.getsize(recording) // 64 - 10  # amid the ride: the vehicle and the course
        picture = self.path("frame.png")
        result = run(tool("skorva-ride"), "video", recording, "-o", picture, "--frame", frame, "--quiet")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        width, height, exact = png_rgb(picture)
        with open(self.path("index.html"), "w") as out:
            out.write("<!doctype html><title>videos</title><body></body>\n")
        server = Server(self.folder)
        try:
            self.browser.navigate(server.url + "index.html")
            for extension in (".mp4", ".webm"):
                video = self.path("ride" + extension)
                result = run(tool("skorva-ride"), "video", recording, "-o", video, "--from", frame, "--to", frame + 5,
                             "--quiet")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                # The first frame, once loaded, on a canvas (headless chromium
                # paints no frame after a seek).
                shown = self.browser.evaluate("""new Promise(done => {
                    const v = document.createElement('video');
                    v.muted = true;
                    v.onerror = () => done('error ' + (v.error && v.error.code));
                    v.onloadeddata = () => {
                        const c = document.createElement('canvas');
                        c.id = 'shown'; c.width = v.videoWidth; c.height = v.videoHeight;
                        document.body.replaceChildren(c);
                        c.getContext('2d').drawImage(v, 0, 0);
                        done([v.videoWidth, v.videoHeight]);
                    };
                    v.src = %s;
                })""" % json.dumps(os.path.basename(video)), await_promise=True)
                self.assertEqual(shown, [2 * width, 2 * height], extension)
                psnr = line_psnr(exact, width, height, self.browser.canvas_rgb("#shown"), 2)
                self.assertGreater(psnr, 33, extension)
        finally:
            server.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("tests", nargs="*", help="test names (unittest's -k patterns)")
    OPTIONS = parser.parse_args()
    if not os.path.exists(os.path.join(OPTIONS.site, "index.html")):
        print("web: no site in %s (make web builds it)" % OPTIONS.site, file=sys.stderr)
        print("web: 0 passed, 1 failed")
        return 1
    loader = unittest.TestLoader()
    if OPTIONS.tests:
        loader.testNamePatterns = ["*%s*" % t for t in OPTIONS.tests]
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(PageTest), loader.loadTestsFromTestCase(DesktopRideTest),
                                loader.loadTestsFromTestCase(VideoInBrowserTest)])
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    except BrowserError as error:
        print("web: %s" % error, file=sys.stderr)
        print("web: 0 passed, 1 failed")
        return 1
    bad = len(result.failures) + len(result.errors)
    print("web: %d passed, %d failed" % (result.testsRun - bad, bad))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
