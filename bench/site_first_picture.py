"""The site as players get it, measured: the zip's size; the first correct picture in headless
Chromium from the unzipped site opened from a folder, served by Debian's nginx at a sub-path (a
first visit in a new browser, and a visit again with the worker's copy) and offline after one visit,
each against the native client's first paint on this display (bench/compare's picture mode); and
Lighthouse's four scores for the page under nginx, with its stock settings and with compression.
Prints the README's tables.

Usage: site_first_picture.py --zip ZIP --lighthouse PATH --server PATH --render PATH --compare PATH
                             --client PATH --baseline-client PATH [--runs N]
Needs DISPLAY (tools/bench starts a private X server) for the native client.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing compiled left beside the modules imported here
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import page_test  # noqa: E402  (its browser)
import site_test  # noqa: E402  (its nginx and the zip's unpacking)
import web_first_picture  # noqa: E402  (the native client's first paint, render's picture)

CLOCK = page_test.CLOCK
# What a host turns on for text: Debian's nginx.conf has gzip on for HTML alone.
COMPRESSED = "gzip on; gzip_comp_level 6; gzip_types application/javascript text/css application/json;\n"
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]


def picture_at(browser, address, rows):
    """Milliseconds from the navigation to ADDRESS to the frame after the first drawing; the canvas checked."""
    browser.driver.get("about:blank")
    browser.driver.get(address)
    at = browser.wait_for("return window.fernwickvale && fernwickvale.pictureAt")
    if browser.canvas_pixels()[2] != rows:
        raise SystemExit(f"the first picture at {address} is not render's picture of its world")
    return at


def new_browser():
    return page_test.Browser(log_requests=False)


def visits(address, rows, runs, first_visit_also=None):
    """RUNS visits in one browser after a first one; with FIRST_VISIT_ALSO, that many first visits, each
    in a new browser with an empty profile (its start not timed)."""
    first = []
    for _ in range(first_visit_also or 0):
        browser = new_browser()
        try:
            first.append(picture_at(browser, address, rows))
        finally:
            browser.close()
    browser = new_browser()
    try:
        picture_at(browser, address, rows)
        if address.startswith("http"):
            browser.js("return navigator.serviceWorker.ready.then(() => true)")  # its copy kept
        again = [picture_at(browser, address, rows) for _ in range(runs)]
        offline = []
        if address.startswith("http"):
            browser.driver.execute_cdp_cmd("Network.enable", {})
            browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            offline = [picture_at(browser, address, rows) for _ in range(runs)]
    finally:
        browser.close()
    return first, again, offline


def lighthouse(program, address, work):
    """Lighthouse's scores (0 to 100) for the page at ADDRESS, in Debian's Chromium; None without it."""
    if not os.access(program, os.X_OK):
        return None
    report = os.path.join(work, "lighthouse.json")
    flags = "--headless=new --disable-gpu --no-first-run --disable-background-networking " \
            "--disable-component-update --disable-sync" + (" --no-sandbox" if os.geteuid() == 0 else "")
    subprocess.run([program, address, "--quiet", "--output=json", f"--output-path={report}",
                    f"--only-categories={','.join(CATEGORIES)}", f"--chrome-flags={flags}"],
                   env={**os.environ, "CHROME_PATH": page_test.CHROMIUM, "TMPDIR": work}, check=True)
    with open(report, encoding="utf-8") as file:
        categories = json.load(file)["categories"]
    return [round(categories[name]["score"] * 100) for name in CATEGORIES]


def main():
    parser = argparse.ArgumentParser()
    for name in ["zip", "lighthouse", "server", "render", "compare", "client", "baseline-client"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--runs", type=int, default=10)
    options = parser.parse_args()
    for name in ["zip", "lighthouse", "server", "render", "compare", "client", "baseline_client"]:
        setattr(options, name, os.path.abspath(getattr(options, name)))
    work = tempfile.mkdtemp(prefix="fernwickvale-site-bench-")
    try:
        measure(options, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(options, work):
    client_ms, _ = web_first_picture.native_first_paint(options, work, options.runs * 2)
    rows = web_first_picture.rendered_rows(options, work)

    site = site_test.unzip_site(options.zip, os.path.join(work, "folder"))
    site_test.unzip_site(options.zip, os.path.join(work, "www", site_test.SUB_PATH.strip("/")))
    page_test.options = argparse.Namespace(site=site)
    _, from_folder, _ = visits(f"file://{site}/index.html?clock={CLOCK}", rows, options.runs)
    nginx = site_test.Nginx(work)
    try:
        served = f"{nginx.origin}{site_test.SUB_PATH}"
        first, again, offline = visits(f"{served}?clock={CLOCK}", rows, options.runs, first_visit_also=options.runs)
        stock = lighthouse(options.lighthouse, served, work)
    finally:
        nginx.stop()
    nginx = site_test.Nginx(os.path.join(work, "compressed"), COMPRESSED)
    try:
        shutil.copytree(os.path.join(work, "www"), nginx.root, dirs_exist_ok=True)
        compressed = lighthouse(options.lighthouse, f"{nginx.origin}{site_test.SUB_PATH}", work)
    finally:
        nginx.stop()

    print(f"| first correct picture (no GPU side) | median | ratio to the native client ({client_ms:.1f} ms) |")
    print("|---|---|---|")
    for title, times in [("from a folder (file:)", from_folder),
                         ("nginx at a sub-path, first visit (empty profile)", first),
                         ("nginx at a sub-path, visited again (the worker's copy)", again),
                         ("offline after one visit", offline)]:
        median = statistics.median(times)
        print(f"| {title}, {len(times)} runs | {median:.1f} ms | {median / client_ms:.2f} |")
    print(f"| native client on this display ({options.runs * 2} runs) | {client_ms:.1f} ms | 1.00 |")
    print()
    print(f"| zip | {os.path.getsize(options.zip):,} bytes |")
    print("|---|---|")
    print()
    if stock is None or compressed is None:
        print(f"Lighthouse's scores left out: {options.lighthouse} is missing (tools/setup bench installs it).")
    else:
        print("| Lighthouse, nginx at a sub-path | " + " | ".join(CATEGORIES) + " |")
        print("|---|" + "---|" * len(CATEGORIES))
        print("| stock settings | " + " | ".join(map(str, stock)) + " |")
        print("| gzip for scripts, styles and JSON | " + " | ".join(map(str, compressed)) + " |")
    print()
    print("Goals: a zip of at most 400 KB; each first picture within 1.0x the native client's; "
          "100 in each of Lighthouse's scores.")


if __name__ == "__main__":
    main()
