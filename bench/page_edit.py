"""The page on big mods: how long an edit takes (the mods kept, checked and drawn again), how long
New world takes, and how many rows the log holds afterwards, in headless Chromium. Prints the
README's table of big mods in the page.

Usage: page_edit.py --site DIR [--runs N]
"""
import argparse
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.dont_write_bytecode = True
import page_test  # noqa: E402  (its browser and the bundled mods)

CASES = {
    "a mod list naming the mod 100,000 times": {"game/mods": "fernwickvale\n" * 100_000},
    "5 MB of lines that are no node": {"mods/fernwickvale": page_test.BUNDLED_MOD + "no colour here at all\n" * 240_000},
    "the bundled mod": {},
}


def milliseconds(browser, script, *arguments):
    return browser.js("const start = performance.now();" + script + "; return performance.now() - start", *arguments)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=5)
    page_test.options = parser.parse_args()
    browser = page_test.Browser()
    try:
        browser.open()
        print("| mods | an edit (median) | New world (median) | log rows | lines the last New world logged |")
        print("|---|---|---|---|---|")
        for name, change in CASES.items():
            browser.js("fernwickvale.useMods(arguments[0])", {**page_test.BUNDLED, **change})
            # An edit as the editor's input event ends it: the mods kept, written, checked and drawn.
            edits = [milliseconds(browser, "fernwickvale.useMods({...fernwickvale.mods})")
                     for _ in range(page_test.options.runs)]
            worlds = [milliseconds(browser, "document.getElementById('new-world').click()")
                      for _ in range(page_test.options.runs)]
            before = browser.js("return fernwickvale.leftOut + document.querySelectorAll('#log .line:not(.left-out)').length")
            browser.js("document.getElementById('new-world').click()")
            rows = browser.js("return document.querySelectorAll('#log .line:not(.left-out)').length")
            logged = browser.js("return fernwickvale.leftOut") + rows - before
            print(f"| {name} | {statistics.median(edits):.0f} ms | {statistics.median(worlds):.0f} ms | {rows} | "
                  f"{logged:,} |")
            browser.js("localStorage.clear()")
    finally:
        browser.close()


if __name__ == "__main__":
    main()
