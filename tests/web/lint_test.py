"""The page's sources under outside validators: eslint's recommended rules on its scripts, stylelint's
standard rules on its style sheet, and html-validate and the Nu validator on the served page and on
the page's live document, as Chromium holds it once the page has shown findings, notes and a long log.
The validators are those that tools/setup test installs with npm into build/web-lint.

Usage: lint_test.py --site DIR --server PATH --render PATH --modcheck PATH [TEST...]
Ends with a line 'web-lint: N passed, N failed'; exits non-zero when a test failed.
"""
import json
import os
import subprocess
import sys
import tempfile
import urllib.request

sys.dont_write_bytecode = True
import page_test  # noqa: E402
from page_test import BUNDLED, ROOT  # noqa: E402

TOOLS = os.path.join(ROOT, "build", "web-lint")
MODULES = os.path.join(TOOLS, "node_modules")
CONFIGS = os.path.join(ROOT, "tests", "web", "lint")
VNU = os.path.join(MODULES, "vnu-jar", "build", "dist", "vnu.jar")


def run(argv, **options):
    return subprocess.run(argv, capture_output=True, text=True, check=False, cwd=ROOT, **options)


def tool(name):
    return os.path.join(MODULES, ".bin", name)


class LintTest(page_test.PageTest):
    def setUp(self):
        missing = [path for path in [tool("eslint"), tool("stylelint"), tool("html-validate"), VNU]
                   if not os.path.exists(path)]
        # Not a skip: without them the page goes unchecked.
        self.assertEqual(missing, [], "tools/setup test installs the validators into build/web-lint")
        super().setUp()

    def assert_clean(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_pages_scripts_pass_eslints_recommended_rules(self):
        self.assert_clean(run([tool("eslint"), "--no-config-lookup", "--max-warnings=0",
                               "--config", os.path.join(CONFIGS, "eslint.config.cjs"), "web/page.js", "web/window.js",
                               "web/site.js", "web/worker.js", "web/embedded.js"],
                              env={**os.environ, "NODE_PATH": MODULES}))

    def test_the_style_sheet_passes_stylelints_standard_rules(self):
        self.assert_clean(run([tool("stylelint"), "--config", os.path.join(CONFIGS, "stylelint.config.cjs"),
                               "--config-basedir", TOOLS, "--max-warnings=0", "web/page.css"]))

    def live_document(self, folder):
        """The page's document as Chromium holds it after findings with a fix, notes of its storage
        (one with a button) and a log longer than it keeps, written to a file."""
        b = page_test.browser
        b.open()
        b.js("localStorage.setItem('fernwickvale.mods', arguments[0])", json.dumps({**BUNDLED, "../x": "", "mods/": ""}))
        b.open()
        # The generator's mod empty: every cell warned of, more lines than the log keeps.
        b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "mods/fernwickvale": ""})
        for _ in range(2):
            b.driver.find_element(page_test.By.ID, "new-world").click()
        b.js("fernwickvale.useMods(arguments[0])", {**BUNDLED, "game/mods": "fernwickvlae\n"})
        b.js("fernwickvale.useMods(arguments[0])",
             {**BUNDLED, "game/mods": "fernwickvlae\n", "mods/fernwickvale": "#" * 11_000_000 + "\n"})
        shown = b.js("return [document.querySelector('#findings button') !== null,"
                     " document.getElementById('download-mods') !== null, document.querySelector('#log .left-out') !== null]")
        self.assertEqual(shown, [True, True, True], "a fix button, the storage's button and the log's note")
        path = os.path.join(folder, "live.html")
        with open(path, "w", encoding="utf-8") as file:
            file.write("<!DOCTYPE html>\n" + b.js("return document.documentElement.outerHTML"))
        return path

    def test_the_served_page_and_its_live_document_pass_html_validate_and_the_nu_validator(self):
        with tempfile.TemporaryDirectory(dir=page_test.browser.work) as folder:
            served = os.path.join(folder, "served.html")
            with urllib.request.urlopen(page_test.browser.origin + "/", timeout=10) as answer, \
                    open(served, "wb") as file:
                file.write(answer.read())
            live = self.live_document(folder)
            self.assert_clean(run([tool("html-validate"), "--config", os.path.join(CONFIGS, "htmlvalidate.config.cjs"),
                                   served, live]))
            # Read from files, whose address is no origin of the site: that the policy's 'self' does not
            # cover the style sheet and scripts there says nothing of the page (the page's tests in
            # Chromium see its policy at work). Everything else, warnings too, fails the test.
            result = run(["java", "-jar", VNU, "--also-check-css", "--format", "json",
                          "--filterpattern", "Resource violates Content Security Policy.*", served, live])
            messages = json.loads(result.stderr or result.stdout)["messages"]
            self.assertEqual(messages, [], result.stderr)
            self.assert_clean(result)


if __name__ == "__main__":
    sys.exit(page_test.main([LintTest], "web-lint"))
