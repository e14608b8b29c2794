"""The page's fix buttons in Debian's Chromium: one for every finding whose fix the checker gives, each
making that fix as modcheck --fix makes it, whatever bytes the names hold.

Usage: page_fixes_test.py --site DIR --server PATH --render PATH --modcheck PATH [TEST...]
Ends with a line 'web-fixes: N passed, N failed'; exits non-zero when a test failed.
"""
import os
import sys

sys.dont_write_bytecode = True
import page_test  # noqa: E402
from page_test import BUNDLED, BUNDLED_MOD, game_folder, run_native  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def browser():
    return page_test.browser


def buttons():
    """The fix buttons as the page shows them: (label as its text holds it, whether --fix makes it too)."""
    return [tuple(button) for button in browser().js(
        "return [...document.querySelectorAll('#findings button')].map((b) => [b.textContent, b.dataset.safe === 'true'])")]


def click(label):
    labels = [shown for shown, _ in buttons()]
    if label not in labels:
        raise AssertionError(f"no button {label!r} among {buttons()}")
    browser().driver.find_elements(By.CSS_SELECTOR, "#findings button")[labels.index(label)].click()


def findings():
    """The page's findings as (path, line, rule)."""
    return [(f["path"], f["lineNumber"], f["rule"])
            for f in browser().js("return fernwickvale.findings") if f.get("rule")]


def fixed_natively(mods):
    """The mods as modcheck --fix leaves them in a game folder of these files."""
    folder = game_folder(browser().work, mods)
    run_native([page_test.options.modcheck, "--fix"], folder)
    files = {}
    for parent in ["game", "mods"]:
        for name in sorted(os.listdir(os.path.join(folder, parent))):
            with open(os.path.join(folder, parent, name), "rb") as file:
                files[parent + "/" + name] = file.read().decode("utf-8", "surrogateescape")
    return files


class FixesTest(page_test.PageTest):
    def test_every_fix_has_a_button_and_the_safe_ones_make_what_fix_makes(self):
        b = browser()
        mods = {"game/mods": "fernwickvale\n\nfernwickvale\n",
                "mods/fernwickvale": BUNDLED_MOD + "lava #F00\n\nember #FF0000;hot\n# my colours\nrock #123456 \n"}
        b.open()
        b.js("fernwickvale.useMods(arguments[0])", mods)
        with_fix = [f for f in b.js("return fernwickvale.fixes") if f["fix"] is not None]
        self.assertEqual(len(buttons()), len(with_fix))
        self.assertEqual(sorted(buttons()), sorted([
            ('Write "#FF0000"', True), ("Remove it", True), ("Remove it", True), ("Remove the line", True),
            ("Remove it", True), ("Remove the line", True), ("Remove the space", False)]))
        # One safe fix after the other, as the page offers them, to the last.
        while any(safe for _, safe in buttons()):
            click(next(label for label, safe in buttons() if safe))
        self.assertEqual(b.js("return fernwickvale.mods"), fixed_natively(mods))
        self.assertEqual([rule for _, _, rule in findings()], ["space-after-colour"])

    def test_an_extension_rename_renames_the_file_and_mends_the_list_in_one_step(self):
        b = browser()
        b.open()
        # The extension listed too; then the file alone saved with it.
        for mods, label in [({"game/mods": "fernwickvale.txt\n", "mods/fernwickvale.txt": BUNDLED_MOD},
                             "Rename to mods/fernwickvale and list it"),
                            ({"game/mods": "fernwickvale\n", "mods/fernwickvale.txt": BUNDLED_MOD},
                             "Rename to mods/fernwickvale")]:
            b.js("fernwickvale.useMods(arguments[0])", mods)
            self.assertEqual(buttons(), [(label, False)])
            click(label)
            self.assertEqual(b.js("return fernwickvale.mods"), BUNDLED)
            self.assertEqual(findings(), [])
            self.assertEqual(sorted(b.js("return fernwickvale.module.FS.readdir('/play/mods')")),
                             [".", "..", "fernwickvale"])

    def test_fix_buttons_write_the_real_name_whatever_bytes_it_has(self):
        b = browser()
        b.open()
        # The mods, the button, what the fix makes of the file, and the finding that must go.
        cases = [
            ({"game/mods": "fernwickvale\ncave\n", "mods/ca\\ve": "x #010203\n"},
             'Write "ca\\ve"', ("game/mods", "fernwickvale\nca\\ve\n"), ("game/mods", 2, "mod-missing")),
            ({"game/mods": "fernwickvale\ncave\n", "mods/cave\t": "x #010203\n"},
             'Write "cave\t"', ("game/mods", "fernwickvale\ncave\t\n"), ("game/mods", 2, "mod-missing")),
            ({"game/mods": "fernwickvale\nca\\ve\n", "mods/ca\\ve.txt": "x #010203\n"},
             "Rename to mods/ca\\ve", ("mods/ca\\ve", "x #010203\n"), ("game/mods", 2, "mod-missing")),
            ({"game/mods": "fernwickvlae\n"},
             'Write "fernwickvale"', ("game/mods", "fernwickvale\n"), ("game/mods", 1, "mod-missing")),
        ]
        for mods, label, (path, text), finding in cases:
            b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, **mods})
            self.assertIn(finding, findings(), label)
            click(label)
            self.assertEqual(b.js("return fernwickvale.mods[arguments[0]]", path), text, label)
            self.assertNotIn(finding, findings(), label)


if __name__ == "__main__":
    sys.exit(page_test.main([FixesTest], "web-fixes"))
