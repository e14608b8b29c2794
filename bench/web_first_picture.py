"""The page against the native client: the time from navigation to the first
correct picture in headless Chromium, and from start to the first paint of the
client's window on this display (bench/compare's picture mode), and the size
of the site, raw and compressed. Prints the README's table of the web build.

Usage: web_first_picture.py --site DIR --server PATH --render PATH --compare PATH --client PATH
                            --baseline-client PATH [--runs N]
Needs DISPLAY (tools/bench starts a private X server) for the native client.
"""
import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import page_test  # noqa: E402  (its browser, server and PNG reader)

CLOCK = page_test.CLOCK


def site_size(folder):
    raw = compressed = 0
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            data = file.read()
        raw += len(data)
        compressed += len(gzip.compress(data, compresslevel=9, mtime=0))
    return raw, compressed


def first_picture(browser, picture_rows):
    """Milliseconds from navigation to the frame after the first drawing; the canvas is then checked."""
    browser.driver.get("about:blank")
    browser.driver.get(f"{browser.origin}/?clock={CLOCK}")
    at = browser.wait_for("return window.fernwickvale && fernwickvale.pictureAt")
    _, _, shown = browser.canvas_pixels()
    if shown != picture_rows:
        raise SystemExit("the page's first picture is not render's picture of its world")
    return at


def native_first_paint(options, work, runs):
    """The client's median first paint on this display, and the minimal GLUT program's, from bench/compare."""
    bundle = page_test.game_folder(work, page_test.BUNDLED)
    baseline = page_test.game_folder(work, {})
    if page_test.run_native([options.server], bundle, CLOCK).returncode != 0:
        raise SystemExit("the server failed")
    row = subprocess.run([options.compare, str(runs), "picture", "client", bundle, options.client,
                          "minimal GLUT program", baseline, options.baseline_client],
                         capture_output=True, text=True, check=True).stdout
    cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
    return float(cells[1].split()[0]), float(cells[4].split()[0])


def main():
    parser = argparse.ArgumentParser()
    for name in ["site", "server", "render", "compare", "client", "baseline-client"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--runs", type=int, default=20)
    options = parser.parse_args()
    options.site = os.path.abspath(options.site)
    # The test module's browser and programs, pointed at this site.
    page_test.options = argparse.Namespace(site=options.site, server=options.server, render=options.render,
                                           modcheck=None, screenshot=None)
    work = tempfile.mkdtemp(prefix="fernwickvale-web-bench-")
    try:
        measure(options, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rendered_rows(options, work):
    """The rows of render's picture of the world that the page makes for CLOCK."""
    folder = page_test.game_folder(work, page_test.BUNDLED)
    if page_test.run_native([options.server], folder, CLOCK).returncode != 0 or \
            page_test.run_native([options.render, "picture.png"], folder).returncode != 0:
        raise SystemExit("the server or render failed")
    with open(os.path.join(folder, "picture.png"), "rb") as file:
        return page_test.decode_png(file.read())[2]


def measure(options, work):
    client_ms, glut_ms = native_first_paint(options, work, options.runs)
    rows = rendered_rows(options, work)

    # A first visit: each run in a new browser with an empty profile (its
    # start is not timed). Then visits again in one browser, its cache warm.
    # Without a GPU side too: a new browser with one waits for it to start
    # at the first drawing, as a machine without a GPU does not.
    cold, cold_without_gpu = [], []
    for _ in range(max(3, options.runs // 2)):
        for gpu, times in [(True, cold), (False, cold_without_gpu)]:
            browser = page_test.Browser(log_requests=False, gpu=gpu)
            try:
                times.append(first_picture(browser, rows))
            finally:
                browser.close()
    browser = page_test.Browser(log_requests=False, gpu=True)
    try:
        first_picture(browser, rows)
        warm = [first_picture(browser, rows) for _ in range(options.runs)]
    finally:
        browser.close()

    raw, compressed = site_size(options.site)
    cold_ms, warm_ms = statistics.median(cold), statistics.median(warm)
    print(f"| first correct picture | median | ratio to the native client ({client_ms:.1f} ms) |")
    print("|---|---|---|")
    print(f"| page, first visit (empty profile, {len(cold)} runs) | {cold_ms:.1f} ms | {cold_ms / client_ms:.2f} |")
    bare_ms = statistics.median(cold_without_gpu)
    print(f"| page, first visit, the browser without a GPU side ({len(cold_without_gpu)} runs) | {bare_ms:.1f} ms | "
          f"{bare_ms / client_ms:.2f} |")
    print(f"| page, visited again ({len(warm)} runs) | {warm_ms:.1f} ms | {warm_ms / client_ms:.2f} |")
    print(f"| native client on this display ({options.runs} runs) | {client_ms:.1f} ms | 1.00 |")
    print(f"| minimal GLUT program on this display | {glut_ms:.1f} ms | {glut_ms / client_ms:.2f} |")
    print()
    print("| site | bytes |")
    print("|---|---|")
    print(f"| files | {raw} |")
    print(f"| each file compressed (gzip -9) | {compressed} |")
    print()
    print("Goals: the page's first picture within 2× the native client's; under 1 MB of files, "
          "under 400 KB compressed.")


if __name__ == "__main__":
    main()
