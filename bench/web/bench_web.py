#!/usr/bin/env python3
"""The browser game's page in headless chromium beside an anchor page that
only puts a 1024 x 768 picture on a canvas every animation frame, measured in
the same run, rounds interleaved:

  main-thread processor time per frame (chromium's ThreadTime), goal at most
  2 x the anchor's; frames per second, goal 62.5 +- 1 %; time from navigation
  to the first frame on the canvas; and the site's size gzip-compressed,
  goal under 600 KB.

bench_web.py SITE_DIR [SECONDS] [ROUNDS]   (default 10 s, 3 rounds)"""

import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def metrics(browser):
    return {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}


def measure(browser, url, frame_count, first_frame, seconds, hold_up=False):
    """(processor ms per frame, frames per second, ms to the first frame)."""
    browser.navigate(url)
    browser.wait_until("(%s) !== undefined" % first_frame, what="a first frame")
    first = browser.evaluate(first_frame)
    if hold_up:
        browser.key("ArrowUp", True)
    time.sleep(1.0)  # past start-up, into the steady rhythm
    before, frames_before = metrics(browser), browser.evaluate(frame_count)
    time.sleep(seconds)
    after, frames_after = metrics(browser), browser.evaluate(frame_count)
    frames = frames_after - frames_before
    cpu_ms = (after["ThreadTime"] - before["ThreadTime"]) * 1000.0
    wall = after["Timestamp"] - before["Timestamp"]
    return cpu_ms / frames, frames / wall, first


def site_size_gzip(site):
    total = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    return total


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__, file=sys.stderr)
        return 2
    site = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    served = tempfile.mkdtemp(prefix="skorva-bench-web-")
    try:
        shutil.copytree(site, os.path.join(served, "site"))
        shutil.copy(os.path.join(HERE, "anchor.html"), served)
        server = Server(served)
        results = {"game": [], "anchor": []}
        with Browser() as browser:
            browser.call("Performance.enable")
            for _ in range(rounds):
                # The game rides with Up held, so the scene moves every frame.
                results["game"].append(measure(browser, server.url + "site/index.html",
                                               "Module.calledRun ? Module._skorva_frame_count() : 0",
                                               "Module.firstFrameAt", seconds, hold_up=True))
                results["anchor"].append(measure(browser, server.url + "anchor.html", "anchorFrames()",
                                                 "window.firstFrameAt", seconds))
        server.close()
    finally:
        shutil.rmtree(served, ignore_errors=True)

    def median(name, i):
        return statistics.median(r[i] for r in results[name])

    for name in ("game", "anchor"):
        print("%-6s main-thread CPU %.3f ms/frame, %.2f frames/s, first frame %.0f ms after navigation"
              " (medians of %d rounds of %g s)" % (name, median(name, 0), median(name, 1), median(name, 2),
                                                     rounds, seconds))
    ratio = median("game", 0) / median("anchor", 0)
    fps = median("game", 1)
    size = site_size_gzip(site)
    print("ratio game / anchor (CPU per frame): %.2f (goal at most 2)" % ratio)
    print("game frames per second: %.2f (goal 62.5 +- 1 %%: %s)" % (fps, "met" if abs(fps - 62.5) <= 0.625 else "missed"))
    print("site size gzip-compressed: %d bytes (goal under 600 KB: %s)" % (size, "met" if size < 600 * 1000 else "missed"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
