"""What the page keeps in the browser's storage and what it says of it, its bounded log and the
worlds it describes, in Debian's Chromium against the native programs.

Usage: page_keeping_test.py --site DIR --server PATH --render PATH --modcheck PATH [TEST...]
Ends with a line 'web-keeping: N passed, N failed'; exits non-zero when a test failed.
"""
import json
import os
import re
import sys
import tarfile
import time

sys.dont_write_bytecode = True
import page_test  # noqa: E402
from page_test import BUNDLED, BUNDLED_MOD, CLOCK, game_folder, lines_of, run_native, text_chunks  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

STORAGE_KEY = "fernwickvale.mods"
# The lines of its log that the page keeps, as it says in its note.
LOG_LIMIT = 5000


def browser():
    return page_test.browser


def notes():
    return browser().js("const n = document.getElementById('storage-notes'); return n.hidden ? '' : n.textContent")


def type_into_editor(text):
    """The editor's text replaced as the user's typing would, in one input event."""
    browser().js("const e = document.getElementById('editor'); e.value = arguments[0];"
                 " e.dispatchEvent(new Event('input', {bubbles: true}));", text)


def settled():
    """Waits for the typing's refresh to have run (it comes a moment after the last key)."""
    browser().wait_for("return fernwickvale.mods[fernwickvale.shown] === document.getElementById('editor').value")
    time.sleep(0.3)


def stored():
    text = browser().js("return localStorage.getItem(arguments[0])", STORAGE_KEY)
    return None if text is None else json.loads(text)


def downloaded(name, seconds=20):
    path = os.path.join(browser().downloads, name)
    end = time.monotonic() + seconds
    while not os.path.exists(path) and time.monotonic() < end:
        time.sleep(0.05)
    return path


def clear_downloads():
    for name in os.listdir(browser().downloads):
        os.remove(os.path.join(browser().downloads, name))


def tar_files(path):
    with tarfile.open(path) as archive:
        return {member.name: archive.extractfile(member).read().decode("utf-8") for member in archive.getmembers()}


def without_escapes(line):
    return re.sub("\x1b\\[[0-9;?]*[A-Za-z]", "", line)


class KeepingTest(page_test.PageTest):
    def test_an_edit_the_storage_cannot_hold_is_said_kept_in_the_editor_and_offered_as_a_download(self):
        b = browser()
        # A name longer than a tar header holds, in bytes of UTF-8.
        long_name = "mods/" + "\u00e4" * 60
        b.open()
        b.js("localStorage.setItem(arguments[0], arguments[1])", STORAGE_KEY, json.dumps({**BUNDLED, long_name: "x #010203\n"}))
        b.open()
        kept = BUNDLED_MOD + "rock #FF0000\n"
        b.js("document.getElementById('file-choice').value = 'mods/fernwickvale';"
             " document.getElementById('file-choice').dispatchEvent(new Event('change'))")
        type_into_editor(kept)
        b.wait_for("return (localStorage.getItem('fernwickvale.mods') || '').includes('rock #FF0000')")
        self.assertEqual(notes(), "")
        # Over Chromium's 10 MiB for an origin, however it counts the characters.
        huge = kept + "#" * 11_000_000 + "\n"
        type_into_editor(huge)
        b.wait_for("return document.getElementById('storage-notes').textContent.includes('could not be kept')")
        self.assertIn("storage for this page is full", notes())
        self.assertEqual(b.js("return document.getElementById('editor').value.length"), len(huge))
        self.assertEqual(stored()["mods/fernwickvale"], kept)
        clear_downloads()
        b.driver.find_element(By.ID, "download-mods").click()
        self.assertEqual(tar_files(downloaded("fernwickvale-mods.tar")),
                         {"game/mods": BUNDLED["game/mods"], "mods/fernwickvale": huge, long_name: "x #010203\n"})
        # A further edit that cannot be kept leaves the note and its button as they were, the focus on it.
        b.driver.find_element(By.ID, "download-mods").send_keys(Keys.SHIFT)
        type_into_editor(huge + "x\n")
        settled()
        self.assertEqual(b.js("return document.activeElement.id"), "download-mods")
        self.assertIn("could not be kept", notes())
        # What a reload brings back is what the page said it kept.
        b.open()
        self.assertEqual(b.js("return fernwickvale.mods['mods/fernwickvale']"), kept)
        self.assertEqual(notes(), "")

    def test_a_name_taken_again_by_add_file_keeps_that_files_text(self):
        b = browser()
        b.open()
        for name in ["fernwickvale", "fernwickvale"]:
            b.driver.find_element(By.ID, "new-name").send_keys(name, Keys.ENTER)
            self.assertEqual(b.js("return fernwickvale.shown"), "mods/fernwickvale")
            self.assertEqual(b.js("return document.getElementById('editor').value"), BUNDLED_MOD)
        self.assertEqual(b.js("return fernwickvale.mods"), BUNDLED)
        self.assertEqual(stored(), BUNDLED)
        b.open()
        self.assertEqual(b.js("return fernwickvale.mods"), BUNDLED)

    def test_storage_that_holds_anything_starts_the_page_with_what_is_mods_and_a_note_of_the_rest(self):
        mine = "rock #FF0000\n"
        # What the storage holds -> the mods the page takes, and the names its note gives.
        cases = {
            "not JSON": ("{", BUNDLED, ["not a set of mods"]),
            "a list": ("[1, 2]", BUNDLED, ["not a set of mods"]),
            "a number": ("7", BUNDLED, ["not a set of mods"]),
            "null": ("null", BUNDLED, ["not a set of mods"]),
            "values that are not text": (json.dumps({"game/mods": 5, "mods/fernwickvale": ["x"], "mods/mine": None}),
                                         BUNDLED, ['"game/mods"', '"mods/fernwickvale"', '"mods/mine"']),
            "names that lead out of mods/ or are no plain name": (
                json.dumps({**BUNDLED, "../bundle/mods/fernwickvale": "x #000000\n", "mods/../game/mods": "x\n",
                            "mods/": "", "mods/.": "", "mods/..": "", "": "", "world": "", "world/seed": "1",
                            "/etc/passwd": "", "mods/a/b": "", "mods/mine": mine}),
                {**BUNDLED, "mods/mine": mine},
                ['"../bundle/mods/fernwickvale"', '"mods/../game/mods"', '"mods/"', '"mods/."', '"mods/.."',
                 "and 5 more"]),
            "mod files without a mod list": (json.dumps({"mods/fernwickvale": BUNDLED_MOD, "mods/mine": mine}),
                                             {**BUNDLED, "mods/mine": mine}, ["have no game/mods"]),
        }
        b = browser()
        b.open()
        for name, (value, mods, noted) in cases.items():
            with self.subTest(name):
                b.js("localStorage.setItem(arguments[0], arguments[1])", STORAGE_KEY, value)
                b.open()
                self.assertEqual(b.js("return fernwickvale.mods"), mods)
                self.assertEqual(b.js("return document.getElementById('editor').value"), mods["game/mods"])
                for words in noted:
                    self.assertIn(words, notes())
                # Nothing of the page's own was written over: the bundled mod it puts back is the one it ships.
                b.driver.find_element(By.ID, "bundled").click()
                self.assertEqual(b.js("return fernwickvale.mods"), BUNDLED)
                self.assertEqual(stored(), BUNDLED)
                self.assertEqual(b.js("return fernwickvale.module.FS.readFile('/bundle/mods/fernwickvale',"
                                      " {encoding: 'utf8'})"), BUNDLED_MOD)
                b.js("localStorage.clear()")

    def test_a_browser_that_refuses_storage_shows_the_page_and_checks_every_edit(self):
        refusing = page_test.Browser(prefs={"profile.default_content_setting_values.cookies": 2})
        try:
            refusing.open()
            self.assertIn("refuses the page its storage", refusing.js(
                "return document.getElementById('storage-notes').textContent"))
            self.assertEqual(refusing.js("return fernwickvale.mods"), BUNDLED)
            refusing.js("const e = document.getElementById('editor'); e.value = 'fernwickvlae\\n';"
                        " e.dispatchEvent(new Event('input', {bubbles: true}));")
            refusing.wait_for("return document.getElementById('storage-notes').textContent.includes('could not be kept')")
            folder = game_folder(refusing.work, {**BUNDLED, "game/mods": "fernwickvlae\n"})
            expected = lines_of(run_native([page_test.options.modcheck, "--quiet", "--color=never"], folder).stdout)
            refusing.wait_for("return fernwickvale.findings.length > 0")
            self.assertEqual(refusing.js("return fernwickvale.findings.map((f) => f.line)"), expected)
            self.assertEqual(refusing.js("return document.getElementById('summary').textContent"),
                             "1 error, 0 warnings, 1 note.")
            self.assertEqual(refusing.console_errors(), [])
        finally:
            refusing.close()

    def test_the_summary_counts_each_severity_in_its_number(self):
        cases = {
            "fernwickvlae\n": "1 error, 0 warnings, 1 note.",
            "fernwickvale\nfernwickvale\n": "0 errors, 1 warning, 1 note.",
            "fernwickvale\nmissing\nalso\n": "2 errors, 0 warnings, 0 notes.",
            "fernwickvale\n": "No findings: the programs read these mods as they read.",
        }
        b = browser()
        b.open()
        for mod_list, summary in cases.items():
            with self.subTest(mod_list):
                b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "game/mods": mod_list})
                self.assertEqual(b.js("return document.getElementById('summary').textContent"), summary)
        b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "mods/fernwickvale": BUNDLED_MOD + "lava  #FF0000\nx\t#000000\n"})
        self.assertEqual(b.js("return document.getElementById('summary').textContent"), "1 error, 1 warning, 0 notes.")

    def test_the_log_keeps_its_last_lines_and_says_how_many_it_left_out(self):
        cases = {
            "a mod listed 100,000 times": {"game/mods": "fernwickvale\n" * 100_000},
            "5 MB of lines that are no node": {"mods/fernwickvale": BUNDLED_MOD + "no colour here at all\n" * 240_000},
        }
        b = browser()
        b.open()
        for name, change in cases.items():
            with self.subTest(name):
                mods = {**BUNDLED, **change}
                before = b.js("return fernwickvale.leftOut + document.querySelectorAll('#log .line:not(.left-out)').length")
                b.js("fernwickvale.useMods(arguments[0])", mods)
                # The client logs what the server does up to its start, then its own two lines.
                native = game_folder(b.work, mods)
                server = lines_of(run_native([page_test.options.server], native, CLOCK).stdout)
                starting = server.index("[SERVER]: Starting\x1b[0m") + 1
                client = [line.replace("[SERVER]", "[CLIENT]") for line in server[:starting]]
                client += ["[CLIENT]: Loading Map\x1b[0m", "[CLIENT]: Starting Graphics\x1b[0m"]
                self.assertGreater(len(client), LOG_LIMIT)
                self.assert_lines(b.js("return fernwickvale.logLines"), client[-LOG_LIMIT:])
                rows = b.js("return [...document.querySelectorAll('#log .line')].map((r) => r.textContent)")
                self.assertEqual(len(rows), LOG_LIMIT + 1)
                left_out = before + len(client) - LOG_LIMIT
                self.assertEqual(rows[0], f"{left_out} earlier lines left out: the log keeps the last {LOG_LIMIT}.")
                self.assertEqual(rows[-1], without_escapes(client[-1]))
                self.assertEqual(rows[1], without_escapes(client[-LOG_LIMIT]))
                b.js("fernwickvale.useMods(arguments[0])", BUNDLED)


# Cases of the client's reader (the loader's tests) where a reading of
# its own would count other cells: the map's text, and what it is.
READER_CASES = {
    "ids past the registry and negative ones": "799 800 999 -3 -0 0 \n",
    "letters after digits, signs and tabs": "abc 12x +7 \t9 \n",
    "empty tokens": " 5  6 \n",
    "tokens after the 50th of a line": "3 " * 50 + "4 4 \n5 \n",
    "lines after the 50th": "\n" * 50 + "6 " * 50 + "\n",
    "a token carried across a line end": "1 7\n12 \n",
    "a token without a space at the end": "1 2",
    "CR LF line ends": "1 2 \r\n3 4 \r\n567 8 \r\n",
    "overlong tokens": "0012999 1 007\n12 ",
    "NUL bytes": "1\0002 \000\n3 ",
    "a full map of more than 50 lines": ("7 " * 50 + "\n") * 60,
}


class DescribedTest(page_test.PageTest):
    def test_an_opened_map_is_described_as_the_client_reads_it(self):
        """The counts of the canvas's text alternative are those of render's picture, cell by cell."""
        # 799 nodes, each of a colour of its own and none black, so that each cell's colour in
        # render's picture names its node; black is the unknown node or a cell the map leaves empty.
        colours = {i: (i * 40503 + 0x102030) & 0xFFFFFF for i in range(1, 800)}
        self.assertEqual(len(set(colours.values())), 799)
        self.assertNotIn(0, colours.values())
        mods = {"game/mods": "many\n", "mods/many": "".join(f"n{i} #{colours[i]:06X}\n" for i in range(1, 800))}
        names = {colour: f"many:n{i}" for i, colour in colours.items()}
        b = browser()
        b.open()
        b.js("fernwickvale.useMods(arguments[0])", mods)
        for name, text in READER_CASES.items():
            with self.subTest(name):
                folder = game_folder(b.work, mods)
                opened = os.path.join(folder, "world", "map")
                with open(opened, "wb") as file:
                    file.write(text.encode())
                b.js("fernwickvale.described = null")
                b.driver.find_element(By.ID, "map-file").send_keys(opened)
                described = b.wait_for("return fernwickvale.described")
                _, _, picture = page_test.decode_png(self.native_picture(mods, {"map": text}))
                expected = {}
                for x in range(50):
                    for y in range(50):
                        pixel = picture[y * 15 + 7][(x * 15 + 7) * 3:(x * 15 + 7) * 3 + 3]
                        colour = int.from_bytes(pixel, "big")
                        key = names.get(colour, "black" if colour == 0 else f"#{colour:06X}")
                        expected[key] = expected.get(key, 0) + 1
                match = re.fullmatch(r"The world with no seed \(a map opened from a file\): (.*)\.", described)
                self.assertIsNotNone(match, described)
                shown = {}
                for part in match.group(1).split(", "):
                    count, what = re.fullmatch(r"([0-9]+) (.+)", part).groups()
                    key = "black" if what in ["unknown (black)", "not in the map (black)"] else what
                    shown[key] = shown.get(key, 0) + int(count)
                self.assertEqual(shown, expected, described)

    def test_an_opened_map_after_new_worlds_is_shown_saved_and_downloaded_without_a_seed(self):
        b = browser()
        b.open()
        for _ in range(2):
            b.driver.find_element(By.ID, "new-world").click()
            b.driver.find_element(By.ID, "save-picture").click()
        other = game_folder(b.work, BUNDLED)
        self.assertEqual(run_native([page_test.options.server], other, 1234567890).returncode, 0)
        opened = os.path.join(other, "world", "map")
        with open(opened, encoding="utf-8") as file:
            map_text = file.read()
        b.js("fernwickvale.described = null")
        b.driver.find_element(By.ID, "map-file").send_keys(opened)
        b.wait_for("return fernwickvale.described")
        self.assertTrue(b.js("return fernwickvale.described").startswith("The world with no seed"))
        # Nothing of the worlds before is left anywhere in the game folder's world/.
        self.assertEqual(b.js("return fernwickvale.module.FS.readdir('/play/world')"), [".", "..", "map"])
        clear_downloads()
        b.driver.find_element(By.ID, "save-picture").click()
        b.driver.find_element(By.ID, "download-world").click()
        with open(downloaded("fernwickvale-no-seed.png"), "rb") as file:
            picture = file.read()
        self.assertEqual(picture, self.native_picture(BUNDLED, {"map": map_text}))
        self.assertNotIn("Seed", text_chunks(picture))
        self.assertEqual(tar_files(downloaded("fernwickvale-world-no-seed.tar")), {"world/map": map_text})
        # A change of mods draws the opened map again, still without a seed.
        b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "mods/fernwickvale": BUNDLED_MOD + "x #000000\n"})
        self.assertEqual(b.js("return fernwickvale.module.FS.readdir('/play/world')"), [".", "..", "map"])
        self.assertTrue(b.js("return fernwickvale.described").startswith("The world with no seed"))


if __name__ == "__main__":
    sys.exit(page_test.main([KeepingTest, DescribedTest], "web-keeping"))
