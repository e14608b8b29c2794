"""The web page in Debian's Chromium, driven by Selenium, against the native programs.

Usage: page_test.py --site DIR --server PATH --render PATH --modcheck PATH [--screenshot PNG]
Ends with a line 'web: N passed, N failed'; exits non-zero when a test failed.
"""
import argparse
import glob
import io
import json
import re
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import unittest
import urllib.request

try:
    import PIL.Image
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError as error:
    # Not a skip: without the driver the page goes untested, and that is a failure.
    print(f"web: the browser driver or the picture reader is missing ({error}); tools/setup test installs "
          "python3-selenium and python3-pil", file=sys.stderr)
    print("web: 0 passed, 1 failed")
    sys.exit(1)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "web"))
# The tests leave no compiled copy of the site's server in the tree.
sys.dont_write_bytecode = True
import serve  # noqa: E402


def folder_files(folder):
    """The files of a game folder's game/ and mods/ (path -> text)."""
    files = {}
    for part in ["game", "mods"]:
        for name in sorted(os.listdir(os.path.join(folder, part))):
            with open(os.path.join(folder, part, name), encoding="utf-8") as file:
                files[f"{part}/{name}"] = file.read()
    return files


# What the site embeds and what ships: bundle/'s game/ and mods/ (tools/play
# plays in a copy of its own).
BUNDLED = folder_files(os.path.join(ROOT, "bundle"))
SHIPPED = BUNDLED
BUNDLED_MOD = SHIPPED["mods/fernwickvale"]
CLOCK = 1700000000
DOCS_PICTURE = os.path.join(ROOT, "docs", "web-page.png")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
options = None  # the command line's


def decode_png(data):
    """(width, height, rows of RGB bytes) of a PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    image = PIL.Image.open(io.BytesIO(data)).convert("RGB")
    width, height = image.size
    pixels = image.tobytes()
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def shows_at_some_place(picture, part):
    """Whether the rows of part are those of picture at some one place (RGB rows, whole pixels)."""
    for top in range(len(picture) - len(part) + 1):
        at = picture[top].find(part[0])
        while at >= 0:
            if at % 3 == 0 and all(picture[top + y][at:at + len(row)] == row for y, row in enumerate(part)):
                return True
            at = picture[top].find(part[0], at + 1)
    return False


def text_chunks(data):
    found, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"tEXt":
            key, _, value = data[at + 8:at + 8 + length].partition(b"\0")
            found[key.decode()] = value.decode()
        at += 12 + length
    return found


def game_folder(parent, mods):
    """A game folder under parent with these files (path -> text), and an empty world/."""
    folder = tempfile.mkdtemp(dir=parent)
    for path in ["game", "mods", "world"]:
        os.makedirs(os.path.join(folder, path), exist_ok=True)
    for path, text in mods.items():
        with open(os.path.join(folder, path), "wb") as file:
            file.write(text.encode("utf-8", "surrogateescape"))
    return folder


# The clock library preloaded on its own: the faketime wrapper's shared
# memory is not needed by a run without children.
FAKETIME_LIBRARY = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + ["libfaketime.so.1"])[0]


def run_native(argv, folder, clock=None):
    environment = {**os.environ, "TZ": "UTC"}
    if clock is not None:
        environment.update(LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME="@" + time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(clock)))
    for name in ["COLORTERM", "NO_COLOR"]:
        environment.pop(name, None)
    return subprocess.run(argv, cwd=folder, capture_output=True, env=environment, check=False)


def lines_of(data):
    return data.decode("utf-8", "surrogateescape").split("\n")[:-1]


class Browser:
    """One Chromium for the whole run, in a profile and temporary folder of its own, removed afterwards."""

    def __init__(self, log_requests=True, gpu=False, prefs=None):
        self.work = tempfile.mkdtemp(prefix="fernwickvale-web-")
        self.downloads = os.path.join(self.work, "downloads")
        os.makedirs(self.downloads)
        self.site = serve.serve(options.site, quiet=True)
        threading.Thread(target=self.site.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.site.server_address[1]}"
        chrome = webdriver.ChromeOptions()
        chrome.binary_location = CHROMIUM
        arguments = ["--headless=new", f"--user-data-dir={self.work}/profile", "--force-device-scale-factor=1",
                     "--window-size=1280,1600", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-default-apps"]
        # The page draws on a 2D canvas, whole-pixel rectangles that software
        # draws as a GPU does; a GPU side in software (SwiftShader), as the
        # benchmark also measures, would take two thirds of these tests' time
        # on two cores.
        arguments += ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"] if gpu else ["--disable-gpu"]
        # Chromium's sandbox refuses to start as root.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        for argument in arguments:
            chrome.add_argument(argument)
        chrome.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                 "download.prompt_for_download": False, **(prefs or {})})
        # The request log is the tests'; the benchmark times the page without it.
        chrome.set_capability("goog:loggingPrefs", {"browser": "ALL", **({"performance": "ALL"} if log_requests else {})})
        environment = {**os.environ, "TMPDIR": self.work}
        try:
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER, env=environment), options=chrome)
        except BaseException:
            # A browser that did not start leaves no folder and no server behind.
            self.site.shutdown()
            self.site.server_close()
            shutil.rmtree(self.work, ignore_errors=True)
            raise
        self.requests = []

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.site.shutdown()
            self.site.server_close()
            shutil.rmtree(self.work, ignore_errors=True)

    def collect_requests(self):
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # Those of the page's documents: the browser's own pages ask for their own things.
            if message["method"] == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL", "").startswith(self.origin + "/"):
                self.requests.append(message["params"]["request"]["url"])

    def open(self, query=f"?clock={CLOCK}", width=1280):
        self.driver.set_window_size(width, 1600)
        self.driver.get(self.origin + "/" + query)
        self.wait_for("return document.body.dataset.ready === 'true'")
        self.collect_requests()

    def wait_for(self, script, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = self.driver.execute_script(script)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("the page never came to: " + script)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def world_file(self, name):
        return self.js("const p = '/play/world/' + arguments[0];"
                       "return fernwickvale.module.FS.analyzePath(p).exists ?"
                       " fernwickvale.module.FS.readFile(p, {encoding: 'utf8'}) : null;", name)

    def canvas_pixels(self):
        return decode_png(self.driver.find_element(By.ID, "window").screenshot_as_png)

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]


browser = None


class PageTest(unittest.TestCase):
    def assert_lines(self, shown, expected):
        """Long lists of lines told by their first difference (difflib takes minutes on them)."""
        for number, (a, b) in enumerate(zip(shown, expected)):
            self.assertEqual(a, b, f"line {number + 1}")
        self.assertEqual(len(shown), len(expected), "lines")

    def setUp(self):
        browser.console_errors()  # what an earlier test left is its own

    def tearDown(self):
        errors = browser.console_errors()
        browser.js("localStorage.clear()")
        self.assertEqual(errors, [], "the console shows errors")

    def native_picture(self, mods, world):
        folder = game_folder(browser.work, mods)
        for name, text in world.items():
            if text is not None:
                with open(os.path.join(folder, "world", name), "w", encoding="utf-8") as file:
                    file.write(text)
        result = run_native([options.render, "picture.png"], folder)
        self.assertEqual(result.returncode, 0, result.stdout)
        with open(os.path.join(folder, "picture.png"), "rb") as file:
            return file.read()

    def assert_canvas_shows(self, picture):
        width, height, canvas = browser.canvas_pixels()
        self.assertEqual((width, height), (750, 750))
        _, _, expected = decode_png(picture)
        for y in range(750):
            if canvas[y] != expected[y]:
                x = next(i for i in range(0, 750 * 3, 3) if canvas[y][i:i + 3] != expected[y][i:i + 3])
                self.fail(f"pixel {x // 3},{y}: {tuple(canvas[y][x:x + 3])} for {tuple(expected[y][x:x + 3])}")

    def test_the_canvas_shows_renders_picture_of_the_world_under_the_windows_title(self):
        browser.open()
        self.assertEqual(browser.js("return document.getElementById('window-title').textContent"), "Fernwickvale")
        self.assertEqual(browser.js("return document.title"), "Fernwickvale")
        picture = self.native_picture(BUNDLED, {"seed": browser.world_file("seed"), "map": browser.world_file("map")})
        self.assert_canvas_shows(picture)
        text = browser.js("return document.getElementById('window').getAttribute('aria-label')")
        self.assertEqual(text, f"The world with seed {CLOCK}: 1087 fernwickvale:air, 50 fernwickvale:grass, "
                               "200 fernwickvale:dirt, 1079 fernwickvale:stone, 84 fernwickvale:bedrock.")
        # The README's picture of the page: made here with --screenshot (tools/screenshot --web-docs),
        # checked otherwise. Wherever the layout put it, it shows this world as render draws it.
        if options.screenshot:
            browser.driver.set_window_size(1280, 1300)
            browser.driver.save_screenshot(options.screenshot)
        with open(options.screenshot or DOCS_PICTURE, "rb") as file:
            width, _, shot = decode_png(file.read())
        self.assertEqual(width, 1280, "the page's picture is not of a 1280-pixel window")
        # The README's picture shows the bundled mod as it ships.
        shipped = self.native_picture(SHIPPED, {"seed": browser.world_file("seed"), "map": browser.world_file("map")})
        _, _, expected = decode_png(shipped)
        self.assertTrue(shows_at_some_place(shot, expected),
                        f"{DOCS_PICTURE} does not show the world of seed {CLOCK} with the bundled mod: make it again with "
                        "tools/screenshot --web-docs (or both pictures of the docs with tools/screenshot --all-docs)")

    def test_a_clocks_world_is_the_native_servers_at_that_clock(self):
        for clock in [CLOCK, 1234567890]:
            with self.subTest(clock=clock):
                browser.open(f"?clock={clock}")
                native = game_folder(browser.work, BUNDLED)
                result = run_native([options.server], native, clock)
                self.assertEqual(result.returncode, 0)
                for name in ["seed", "map"]:
                    with open(os.path.join(native, "world", name), encoding="utf-8") as file:
                        self.assertEqual(browser.world_file(name), file.read(), name)
                self.assert_lines(browser.js("return fernwickvale.logLines")[:len(lines_of(result.stdout))],
                                  lines_of(result.stdout))

    def test_the_checkers_findings_are_the_command_lines(self):
        long_word = "w" * 120
        cases = {
            "a typo in the list": {"game/mods": "fernwickvlae\n"},
            "a mod saved with an extension": {"mods/fernwickvale": None, "mods/fernwickvale.txt": BUNDLED_MOD},
            "CR LF line ends": {"game/mods": "fernwickvale\r\n"},
            "a byte order mark and a trailing space": {"game/mods": "\ufefffernwickvale \n"},
            "a mod listed twice and one without lines": {"game/mods": "fernwickvale\nfernwickvale\nempty\n",
                                                         "mods/empty": ""},
            "two spaces, a tab and a comment": {"mods/fernwickvale": BUNDLED_MOD + "lava  #FF0000\nx\t#000000\n# c\n"},
            "colours that are not six digits": {"mods/fernwickvale": BUNDLED_MOD + "a #3FA33\nb #8B5A\nc #FFFF2Z\n"},
            "a word over 99 bytes and text after the last line feed":
                {"mods/fernwickvale": BUNDLED_MOD + long_word + " #010203\nlava #FF0000"},
            "a generator node renamed": {"mods/fernwickvale": "aier" + BUNDLED_MOD[len("air"):].replace("\n", ";sky\n", 1)},
            "the generator's mod empty": {"mods/fernwickvale": ""},
            "no mod list": {"game/mods": None},
        }
        browser.open()
        for name, change in cases.items():
            with self.subTest(name):
                mods = {path: text for path, text in {**BUNDLED, **change}.items() if text is not None}
                browser.js("fernwickvale.useMods(arguments[0])", mods)
                shown = browser.js("return fernwickvale.findings.map((f) => f.line)")
                folder = game_folder(browser.work, mods)
                result = run_native([options.modcheck, "--quiet", "--color=never"], folder)
                self.assertEqual(shown, lines_of(result.stdout))
                self.assertNotEqual(shown, [])
                items = browser.js("return [...document.querySelectorAll('#findings li')].map((i) => i.textContent)")
                self.assertEqual(len(items), len(shown))
                # Each finding shown by its parts: severity, place, message and rule.
                for line, item in zip(lines_of(result.stdout), items):
                    parts = re.fullmatch(r"(.*?):(\d+):(\d+): (error|warning|note): (.*?)( \[[a-z0-9-]+\])?", line)
                    if parts is None:
                        self.assertEqual(item, line)
                        continue
                    path, row, column, severity, message, rule = parts.groups()
                    self.assertTrue(item.startswith(f"{severity}{path}:{row}:{column}{message}{(rule or '').strip()}"),
                                    (item, line))

    def assert_described_cell_by_cell(self):
        """The canvas's text alternative names what every cell shows, the black ones too."""
        described = browser.js("return document.getElementById('window').getAttribute('aria-label')")
        counts = re.fullmatch(r"The world with seed [0-9]+: (.*)\.", described).group(1).split(", ")
        parts = [re.fullmatch(r"([0-9]+) (\S.*)", part) for part in counts]
        self.assertNotIn(None, parts, described)
        self.assertEqual(sum(int(part.group(1)) for part in parts), 2500, described)

    def test_a_broken_or_empty_mod_gives_black_cells_and_the_programs_warnings(self):
        cases = {
            "the generator's mod empty": {"mods/fernwickvale": ""},
            "a typo in the mod list": {"game/mods": "fernwickvlae\n"},
            "stone missing and grass's colour cut short":
                {"mods/fernwickvale": BUNDLED_MOD.replace("grass #", "grass #0").replace("stone", "ston")},
        }
        browser.open()
        for name, change in cases.items():
            with self.subTest(name):
                mods = {**BUNDLED, **change}
                browser.js("fernwickvale.useMods(arguments[0]); fernwickvale.logLines = [];", mods)
                # The last world drawn again with these mods: ids that they give no node.
                self.assert_described_cell_by_cell()
                browser.driver.find_element(By.ID, "new-world").click()
                logged = browser.js("return fernwickvale.logLines")
                native = game_folder(browser.work, mods)
                server = run_native([options.server], native, CLOCK)
                self.assert_lines(logged[:len(lines_of(server.stdout))], lines_of(server.stdout))
                self.assertIn("\x1b[31mWARNING[SERVER]: Node fernwickvale:stone not found\x1b[0m", logged)
                # Shown in its colour, without the escape sequences.
                colour = browser.js("const s = [...document.querySelectorAll('#log .line > span')].find((s) =>"
                                    " s.textContent === 'WARNING[SERVER]: Node fernwickvale:stone not found');"
                                    " return s ? getComputedStyle(s).color : 'not shown'")
                self.assertEqual(colour, "rgb(255, 107, 96)", "the warning's colour")
                self.assertNotIn("\x1b", browser.js("return document.getElementById('log').textContent"))
                client = logged[len(lines_of(server.stdout)):]
                starting = lines_of(server.stdout).index("[SERVER]: Starting\x1b[0m") + 1
                expected = [line.replace("[SERVER]", "[CLIENT]") for line in lines_of(server.stdout)[:starting]]
                self.assert_lines(client, expected + ["[CLIENT]: Loading Map\x1b[0m", "[CLIENT]: Starting Graphics\x1b[0m"])
                picture = self.native_picture(mods, {"seed": str(CLOCK), "map": browser.world_file("map")})
                self.assert_canvas_shows(picture)
                _, _, rows = browser.canvas_pixels()
                self.assertTrue(any(bytes(45) in row for row in rows), "no black cell")
                self.assert_described_cell_by_cell()

    def test_saved_picture_and_world_are_the_native_programs_and_an_opened_map_is_shown(self):
        browser.open()
        for name in os.listdir(browser.downloads):
            os.remove(os.path.join(browser.downloads, name))
        browser.driver.find_element(By.ID, "save-picture").click()
        browser.driver.find_element(By.ID, "download-world").click()
        picture_path = os.path.join(browser.downloads, f"fernwickvale-{CLOCK}.png")
        world_path = os.path.join(browser.downloads, f"fernwickvale-world-{CLOCK}.tar")
        end = time.monotonic() + 20
        while not (os.path.exists(picture_path) and os.path.exists(world_path)) and time.monotonic() < end:
            time.sleep(0.05)
        with open(picture_path, "rb") as file:
            picture = file.read()
        native = self.native_picture(BUNDLED, {"seed": str(CLOCK), "map": browser.world_file("map")})
        self.assertEqual(picture, native)
        self.assertEqual(text_chunks(picture).get("Seed"), str(CLOCK))
        with tarfile.open(world_path) as archive:
            self.assertEqual(archive.getnames(), ["world/seed", "world/map"])
            self.assertEqual(archive.extractfile("world/seed").read().decode(), str(CLOCK))
            self.assertEqual(archive.extractfile("world/map").read().decode(), browser.world_file("map"))

        # Another world's map, opened from a file, is drawn as the client draws it.
        other = game_folder(browser.work, BUNDLED)
        self.assertEqual(run_native([options.server], other, 1234567890).returncode, 0)
        opened = os.path.join(other, "world", "map")
        browser.driver.find_element(By.ID, "map-file").send_keys(opened)
        with open(opened, encoding="utf-8") as file:
            browser.wait_for(f"return fernwickvale.described && fernwickvale.module.FS.readFile('/play/world/map', "
                             f"{{encoding: 'utf8'}}) === {repr(file.read())}")
        self.assert_canvas_shows(self.native_picture(BUNDLED, {"map": browser.world_file("map")}))

    def test_every_byte_of_every_colour_component_is_the_native_windows(self):
        # 256 nodes whose red, green and blue each take every value, in a map
        # that shows each of them (and ids that no node has), opened as a file.
        spectrum = "".join(f"c{i} #{i:02X}{255 - i:02X}{i * 7 % 256:02X}\n" for i in range(256))
        mods = {**BUNDLED, "game/mods": "fernwickvale\nspectrum\n", "mods/spectrum": spectrum}
        world = "".join(" ".join(str((x * 50 + y) % 270) for y in range(50)) + " \n" for x in range(50))
        folder = game_folder(browser.work, mods)
        opened = os.path.join(folder, "world", "map")
        with open(opened, "w", encoding="utf-8") as file:
            file.write(world)
        browser.open()
        browser.js("fernwickvale.useMods(arguments[0])", mods)
        browser.driver.find_element(By.ID, "map-file").send_keys(opened)
        browser.wait_for(f"return fernwickvale.module.FS.readFile('/play/world/map', {{encoding: 'utf8'}}) === {world!r}"
                         " && !fernwickvale.module.FS.analyzePath('/play/world/seed').exists")
        browser.wait_for("return fernwickvale.described.startsWith('The world with no seed')")
        self.assert_canvas_shows(self.native_picture(mods, {"map": world}))

    def test_typing_checks_redraws_offers_a_fix_and_keeps_the_mods(self):
        browser.open()
        before = browser.canvas_pixels()[2]
        editor = browser.driver.find_element(By.ID, "editor")
        editor.send_keys(Keys.CONTROL, "a")
        editor.send_keys("fernwickvlae\n")
        browser.wait_for("return fernwickvale.findings.length > 0 && fernwickvale.mods['game/mods'] === 'fernwickvlae\\n'")
        time.sleep(0.3)
        self.assertTrue(any(bytes(45) in row for row in browser.canvas_pixels()[2]), "no black cell")
        fix = browser.driver.find_element(By.CSS_SELECTOR, "#findings button")
        self.assertEqual(fix.text, 'Write "fernwickvale"')
        fix.click()
        self.assertEqual(browser.js("return fernwickvale.findings.length"), 0)
        self.assertEqual(browser.canvas_pixels()[2], before)

        # A new mod file is kept between visits; the bundled mod can be put back.
        browser.driver.find_element(By.ID, "new-name").send_keys("lava", Keys.ENTER)
        browser.driver.find_element(By.ID, "editor").send_keys("rock #FF0000\n")
        browser.wait_for("return fernwickvale.mods['mods/lava'] === 'rock #FF0000\\n'")
        # Kept once the typing has settled, before the page is left.
        browser.wait_for("return (localStorage.getItem('fernwickvale.mods') || '').includes('rock #FF0000')")
        browser.open()
        self.assertEqual(browser.js("return fernwickvale.mods['mods/lava']"), "rock #FF0000\n")
        # A removed one stays removed.
        Select(browser.driver.find_element(By.ID, "file-choice")).select_by_value("mods/lava")
        browser.driver.find_element(By.ID, "remove-file").click()
        browser.open()
        self.assertNotIn("mods/lava", browser.js("return fernwickvale.mods"))
        browser.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "game/mods": "fernwickvlae\n"})
        browser.driver.find_element(By.ID, "bundled").click()
        self.assertEqual(browser.js("return fernwickvale.mods"), BUNDLED)

    def test_every_control_is_reached_by_keyboard_and_the_page_fits_400_and_1280_pixels(self):
        for width in [400, 1280]:
            with self.subTest(width=width):
                browser.open(width=width)
                overflow = browser.js("return document.documentElement.scrollWidth - document.documentElement.clientWidth")
                self.assertLessEqual(overflow, 0)
                canvas = browser.js("return document.getElementById('window').getBoundingClientRect().width")
                self.assertLessEqual(canvas, min(750, width))
        reached = []
        body = browser.driver.find_element(By.TAG_NAME, "body")
        body.click()
        for _ in range(30):
            browser.driver.switch_to.active_element.send_keys(Keys.TAB)
            reached.append(browser.js("return document.activeElement.id"))
        for control in ["new-world", "save-picture", "download-world", "open-map", "file-choice", "editor",
                        "new-name", "bundled"]:
            self.assertIn(control, reached)

    def test_the_site_is_served_on_this_machine_alone_at_the_printed_address(self):
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "web", "serve.py"), options.site],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            address = re.search(r"http://127\.0\.0\.1:[0-9]+/", server.stdout.readline())
            self.assertIsNotNone(address, "no address on 127.0.0.1 printed")
            for name, kind in [("", "text/html"), ("fernwickvale.js", "text/javascript")]:
                with urllib.request.urlopen(address.group(0) + name, timeout=10) as answer:
                    self.assertEqual(answer.headers.get_content_type(), kind)
                    with open(os.path.join(options.site, name or "index.html"), "rb") as file:
                        self.assertEqual(answer.read(), file.read())
        finally:
            server.terminate()
            server.wait()

    def test_the_page_asks_nothing_outside_its_own_site(self):
        browser.open()
        browser.driver.find_element(By.ID, "new-world").click()
        browser.collect_requests()
        self.assertTrue(browser.requests)
        outside = [url for url in browser.requests
                   if not url.startswith(browser.origin + "/") and not url.startswith(("data:", "blob:"))]
        self.assertEqual(outside, [])


def main(cases=None, label="web"):
    """Runs the tests of cases (test case classes; PageTest by default), their own and not those they inherit."""
    global options, browser
    cases = cases or [PageTest]
    parser = argparse.ArgumentParser()
    for name in ["site", "server", "render", "modcheck"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("tests", nargs="*", help="names of tests to run (all by default)")
    options = parser.parse_args()
    for name in ["site", "server", "render", "modcheck"]:
        setattr(options, name, os.path.abspath(getattr(options, name)))
    missing = [path for path in [CHROMIUM, CHROMEDRIVER] if not os.access(path, os.X_OK)]
    if missing:
        # Not a skip either: tools/setup test installs chromium and chromium-driver.
        print(f"{label}: {' and '.join(missing)} missing; tools/setup test installs chromium and chromium-driver",
              file=sys.stderr)
        print(f"{label}: 0 passed, 1 failed")
        return 1
    try:
        browser = Browser()
    except WebDriverException as error:
        print(f"{label}: Chromium did not start: {error}", file=sys.stderr)
        print(f"{label}: 0 passed, 1 failed")
        return 1
    try:
        loader = unittest.defaultTestLoader
        suite = unittest.TestSuite(case(name) for case in cases for name in loader.getTestCaseNames(case)
                                   if name in vars(case))
        if options.tests:
            suite = unittest.TestSuite(t for t in suite if any(name in t.id() for name in options.tests))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        browser.close()
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    print(f"{label}: {result.testsRun - failed} passed, {failed} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
