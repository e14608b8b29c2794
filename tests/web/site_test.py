"""The built site as players get it: its zip, made again elsewhere, and the page from the zip in
Debian's Chromium, opened from a folder, served by Debian's nginx at a sub-path, and offline after one
visit, against render's picture of the same world.

Usage: site_test.py --root TREE --zip ZIP --server PATH --render PATH
Ends with a line 'site: N passed, N failed'; exits non-zero when a test failed.
"""
import argparse
import datetime
import email.utils
import getpass
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zipfile

# Nothing compiled is left beside the modules imported here.
sys.dont_write_bytecode = True
import page_test  # noqa: E402  (the browser's settings, the native programs and the PNG reader)
from page_test import CLOCK  # noqa: E402

NGINX = "/usr/sbin/nginx"
SUB_PATH = "/games/fernwickvale/"
# A copy of the site where the host sends index.html to its folder's address, as many do.
REDIRECTED = "/pretty/"
REDIRECTING = f"location = {REDIRECTED}index.html {{ if ($request_uri ~ ^{REDIRECTED}index) {{ return 301 {REDIRECTED}; }} }}"
options = None  # the command line's

# Recorded in every document the browser opens, before its own scripts run.
VIOLATIONS = """window.policyViolations = [];
document.addEventListener('securitypolicyviolation',
  (event) => window.policyViolations.push(event.violatedDirective + ' ' + event.blockedURI));"""


def tracked_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    return listed.decode().split("\0")[:-1]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Nginx:
    """Debian's nginx with its stock types, run by this user on a free port of 127.0.0.1, serving WORK/www;
    SETTINGS are more directives of its http block, SERVING of its server block."""

    def __init__(self, work, settings="", serving=""):
        self.settings, self.serving = settings, serving
        self.work = os.path.abspath(work)
        self.root = os.path.join(self.work, "www")
        os.makedirs(self.root, exist_ok=True)
        self.access_log = os.path.join(self.work, "access.log")
        for _ in range(3):
            self.port = free_port()
            if self.start():
                return
        raise AssertionError("nginx did not start: " + self.errors())

    def start(self):
        temporary = "".join(f"  {kind}_temp_path {self.work}/{kind};\n"
                            for kind in ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"])
        # As root its workers would run as nobody, who may not read this folder.
        user = f"user {getpass.getuser()};\n" if os.geteuid() == 0 else ""
        with open(os.path.join(self.work, "nginx.conf"), "w", encoding="utf-8") as file:
            file.write(f"""{user}daemon off;
worker_processes 1;
pid {self.work}/nginx.pid;
error_log {self.work}/error.log;
events {{ worker_connections 64; }}
http {{
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log {self.access_log};
{temporary}{self.settings}  server {{ listen 127.0.0.1:{self.port}; root {self.root}; {self.serving}}}
}}
""")
        self.process = subprocess.Popen([NGINX, "-p", self.work, "-c", os.path.join(self.work, "nginx.conf"),
                                         "-e", os.path.join(self.work, "error.log")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while time.monotonic() < end and self.process.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        self.stop()
        return False

    def errors(self):
        try:
            with open(os.path.join(self.work, "error.log"), encoding="utf-8", errors="replace") as file:
                return file.read()
        except OSError:
            return "(no error log)"

    def requests(self):
        """The requests that the server has answered, as its log has them."""
        with open(self.access_log, encoding="utf-8", errors="replace") as file:
            return file.readlines()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"


def unzip_site(path, folder):
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(path) as archive:
        archive.extractall(folder)
    return folder


class Browser(page_test.Browser):
    """The page test's Chromium (a profile of its own, the request log), its violations recorded."""

    def __init__(self):
        super().__init__()
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": VIOLATIONS})

    def visit(self, address):
        """Opens the page at ADDRESS and waits until it drew its world; the requests of its documents."""
        self.driver.get_log("performance")
        self.driver.get(address)
        self.wait_for("return document.body && document.body.dataset.ready === 'true'")
        return self.document_requests(address.split("?")[0])

    def document_requests(self, document):
        found = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL", "").startswith(document):
                found.append(message["params"]["request"]["url"])
        return found

    def go_offline(self, offline):
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def wait_for_worker(self):
        """Until the site's service worker is activated (its files kept, other versions' dropped): its state."""
        self.driver.set_script_timeout(20)
        # The registration is ready as soon as its worker is activating.
        return self.driver.execute_async_script("""
            const done = arguments[0];
            navigator.serviceWorker.ready.then(({ active }) => {
              if (active.state !== 'activating') return done(active.state);
              active.addEventListener('statechange', () => done(active.state));
            }).catch((error) => done('failed: ' + error));""")


browser = None
nginx = None
work = None


class SiteTest(unittest.TestCase):
    """Each way of opening the page: the world drawn as render draws it, and nothing the page should not do."""

    def setUp(self):
        browser.driver.get("about:blank")
        browser.console_errors()  # what an earlier test left is its own

    def assert_draws_its_world(self, site_address, requests):
        folder = page_test.game_folder(work, page_test.BUNDLED)
        for name in ["seed", "map"]:
            with open(os.path.join(folder, "world", name), "w", encoding="utf-8") as file:
                file.write(browser.world_file(name))
        self.assertEqual(browser.world_file("seed"), str(CLOCK))
        rendered = page_test.run_native([options.render, "picture.png"], folder)
        self.assertEqual(rendered.returncode, 0, rendered.stdout)
        with open(os.path.join(folder, "picture.png"), "rb") as file:
            _, _, expected = page_test.decode_png(file.read())
        width, height, canvas = browser.canvas_pixels()
        self.assertEqual((width, height), (750, 750))
        self.assertTrue(canvas == expected, "the canvas is not render's picture of its world")
        self.assertEqual(browser.console_errors(), [], "the console shows errors")
        self.assertEqual(browser.js("return window.policyViolations"), [], "the page broke its own policy")
        self.assertTrue(requests)
        self.assertEqual([url for url in requests if not url.startswith(site_address)], [],
                         "requests outside the site")

    def test_served_by_nginx_at_a_sub_path_it_plays_with_the_right_types_and_is_installable(self):
        site = nginx.origin + SUB_PATH
        self.assert_draws_its_world(site, browser.visit(site + f"?clock={CLOCK}"))
        # Every file of the site has a type that a stock host gives it rightly.
        types = {".html": "text/html", ".js": "application/javascript", ".css": "text/css",
                 ".json": "application/json", ".png": "image/png"}
        for name in [""] + os.listdir(os.path.join(work, "folder")):
            with self.subTest(name=name), urllib.request.urlopen(site + name, timeout=10) as answer:
                self.assertEqual(answer.headers.get_content_type(), types.get(os.path.splitext(name or "index.html")[1]))
        self.assertEqual(browser.wait_for_worker(), "activated")
        errors = browser.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        self.assertEqual(errors, [])
        self.assertEqual(browser.console_errors(), [])

    def test_opened_from_a_folder_it_plays(self):
        folder = "file://" + os.path.join(work, "folder") + "/"
        self.assert_draws_its_world(folder, browser.visit(folder + f"index.html?clock={CLOCK}"))
        # No manifest and no worker there: the browser would refuse both, saying so in the console.
        self.assertEqual(browser.js("return document.querySelectorAll('link[rel=manifest]').length"), 0)

    def test_the_page_declares_a_policy_of_its_own_site_alone_and_keeps_it_and_a_description(self):
        folder = "file://" + os.path.join(work, "folder") + "/"
        browser.visit(folder + "index.html")
        policy = browser.js("const m = document.querySelector('meta[http-equiv=Content-Security-Policy]');"
                            " return m && m.content")
        self.assertTrue(policy, "no Content-Security-Policy")
        directives = {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}
        self.assertIn("default-src", directives)
        for name, sources in directives.items():
            allowed = {"'self'", "'none'"} | ({"'wasm-unsafe-eval'"} if name == "script-src" else set())
            self.assertLessEqual(set(sources), allowed, name)
        # Kept: a script written into the page does not run, and is reported.
        ran = browser.js("const s = document.createElement('script'); s.textContent = 'window.inlineRan = true';"
                         " document.head.appendChild(s); return window.inlineRan === true")
        self.assertFalse(ran)
        self.assertEqual(browser.js("return window.policyViolations.map((v) => v.split(' ')[0])"), ["script-src-elem"])
        browser.console_errors()  # the refusal's own
        description = browser.js("const m = document.querySelector('meta[name=description]'); return m && m.content")
        self.assertGreater(len(description or ""), 50, "no description for search engines")

    def test_after_one_visit_it_plays_offline(self):
        for path in [SUB_PATH, REDIRECTED]:
            with self.subTest(path=path):
                site = nginx.origin + path
                browser.visit(site + f"?clock={CLOCK}")
                self.assertEqual(browser.wait_for_worker(), "activated")
                answered = nginx.requests()
                browser.go_offline(True)
                try:
                    # Chromium's own page for a missing network has a canvas too: the world is what tells.
                    requests = browser.visit(site + f"?clock={CLOCK}")
                finally:
                    browser.go_offline(False)
                self.assert_draws_its_world(site, requests)
                # The browser's own check for a new worker may come at any time, and needs no answer.
                reached = [line for line in nginx.requests()[len(answered):]
                           if f"GET {path}" in line and f"GET {path}worker.js " not in line]
                self.assertEqual(reached, [], "the offline visit reached the server")

    def test_a_new_version_replaces_the_old_one_whole_and_never_in_part(self):
        served = os.path.join(nginx.root, "update")
        shutil.copytree(os.path.join(work, "folder"), served)
        site = f"{nginx.origin}/update/"
        browser.visit(site)
        self.assertEqual(browser.wait_for_worker(), "activated")
        old = {name: self.through_the_page(site, name) for name in ["index.html", "fernwickvale.js"]}

        # A new version whose script is one line longer and whose page says so.
        new = os.path.join(work, "new version")
        shutil.copytree(os.path.join(work, "folder"), new)
        for name, mark in [("index.html", "<!-- the new version -->\n"), ("fernwickvale.js", "// the new version\n")]:
            with open(os.path.join(new, name), "a", encoding="utf-8") as file:
                file.write(mark)
        worker = os.path.join(options.root, "tools", "lib", "site_worker.py")
        subprocess.run([sys.executable, worker, os.path.join(options.root, "web", "worker.js"), "2", new], check=True)

        # Half put up: the new worker beside the old script. Its install
        # fails on the script's digest and the old version serves on, whole.
        shutil.copy(os.path.join(new, "worker.js"), served)
        shutil.copy(os.path.join(new, "index.html"), served)
        browser.visit(site)
        self.assertEqual(self.new_workers_end(site), "redundant")
        self.assertEqual({name: self.through_the_page(site, name) for name in old}, old)

        # Put up whole: it waits while a page of the old one is open, then takes over.
        shutil.copy(os.path.join(new, "fernwickvale.js"), served)
        browser.visit(site)
        self.assertEqual(self.new_workers_end(site), "installed")
        self.assertEqual({name: self.through_the_page(site, name) for name in old}, old)
        browser.driver.get(nginx.origin + "/")
        browser.wait_for(f"return navigator.serviceWorker.getRegistration('/update/').then((r) => r && !r.waiting"
                         " && r.active && r.active.state === 'activated')")
        browser.visit(site)
        for name in old:
            with open(os.path.join(new, name), encoding="utf-8") as file:
                self.assertEqual(self.through_the_page(site, name), file.read(), name)
        caches = browser.js("return caches.keys()")
        self.assertEqual([name for name in caches if name.startswith("fernwickvale /update/ ")],
                         [f"fernwickvale /update/ 2-{self.version_digest(new)}"])
        self.assertEqual(browser.console_errors(), [])

    def through_the_page(self, site, name):
        """The file as the page gets it now (through its worker)."""
        return browser.js(f"return fetch({json.dumps(site + name)}).then((r) => r.text())")

    def new_workers_end(self, site):
        """How the worker that the last visit found ends: 'installed' (waiting) or 'redundant' (refused)."""
        browser.driver.set_script_timeout(20)
        return browser.driver.execute_async_script("""
            const done = arguments[0];
            navigator.serviceWorker.getRegistration().then(async (registration) => {
              await registration.update().catch(() => {});
              const worker = registration.installing || registration.waiting;
              if (!worker) return done('no new worker');
              const settled = () => worker.state === 'installed' || worker.state === 'redundant';
              if (settled()) return done(worker.state);
              worker.addEventListener('statechange', () => settled() && done(worker.state));
            });""")

    @staticmethod
    def version_digest(site):
        with open(os.path.join(site, "worker.js"), encoding="utf-8") as file:
            return re.search(r"const VERSION = '[^']*-([0-9a-f]{12})';", file.read()).group(1)

    def test_a_game_that_cannot_start_is_said_on_the_page(self):
        def without_script(folder):
            os.remove(os.path.join(folder, "fernwickvale.js"))

        def broken_module(folder):
            path = os.path.join(folder, "fernwickvale.js")
            with open(path, encoding="utf-8") as file:
                text = file.read()
            # The embedded module's first bytes, "\0asm", made "\0asn": no WebAssembly.
            self.assertIn(";base64,AGFzbQ", text)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text.replace(";base64,AGFzbQ", ";base64,AGFzbg", 1))

        for name, spoil in [("no script", without_script), ("a broken module", broken_module)]:
            with self.subTest(name):
                folder = os.path.join(work, name)
                shutil.copytree(os.path.join(work, "folder"), folder)
                spoil(folder)
                browser.driver.get(f"file://{folder}/index.html")
                said = browser.wait_for("const p = document.getElementById('start-failure');"
                                        " return !p.hidden && p.offsetHeight > 0 && p.textContent")
                self.assertTrue(said.startswith("The game could not start in this browser: "), said)
                browser.console_errors()  # the failure's own


class ZipTest(unittest.TestCase):
    def test_the_zip_holds_the_site_at_its_top_sorted_and_dated_by_the_changelog(self):
        with open(os.path.join(options.root, "debian", "changelog"), encoding="utf-8") as file:
            stamp = next(line for line in file if line.startswith(" -- ")).rsplit("  ", 1)[1]
        date = email.utils.parsedate_to_datetime(stamp).astimezone(datetime.timezone.utc).timetuple()[:6]
        with zipfile.ZipFile(options.zip) as archive:
            entries = archive.infolist()
            names = [entry.filename for entry in entries]
            self.assertIn("index.html", names)
            self.assertEqual(names, sorted(names, key=str.encode))
            self.assertEqual({entry.date_time for entry in entries}, {date})
            self.assertEqual({entry.external_attr >> 16 for entry in entries}, {0o100644})
            site = os.path.join(os.path.dirname(options.zip), "site")
            for name in names:
                with open(os.path.join(site, name), "rb") as file:
                    self.assertEqual(archive.read(name), file.read(), name)
            self.assertEqual(len(names), sum(len(files) for _, _, files in os.walk(site)))
            # Every address of the page and its manifest is relative (or the
            # data itself): the site works at any path of any host.
            page = archive.read("index.html").decode()
            addresses = re.findall(r'(?:src|href)="([^"]*)"', page)
            self.assertTrue(addresses)
            manifest = json.loads(archive.read("manifest.json"))
            addresses += [manifest["start_url"], manifest["scope"]] + [icon["src"] for icon in manifest["icons"]]
            for address in addresses:
                self.assertNotRegex(address, r"^(/|(?!data:)[a-z]+:)", address)

    def test_a_build_at_another_path_with_a_space_in_it_gives_the_same_zip(self):
        with tempfile.TemporaryDirectory(prefix="fernwickvale-site-") as work:
            tree = os.path.join(work, "a tree")
            for name in tracked_files(options.root):
                source = os.path.join(options.root, name)
                if os.path.lexists(source):
                    os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
                    shutil.copy2(source, os.path.join(tree, name), follow_symlinks=False)
            # Debian's sources that tools/setup fetched once, not fetched again, and the
            # objects compiled from them and the tree, with their times: the same
            # relative paths compile to the same objects, and the module is linked
            # and the site made anew, in well under the time of compiling it all again.
            for part in ["sources", "zlib", "png", "objects"]:
                shutil.copytree(os.path.join(options.root, "build-web", part), os.path.join(tree, "build-web", part),
                                symlinks=True)
            built = subprocess.run(["bash", os.path.join(tree, "tools", "web")], capture_output=True, text=True,
                                   check=False)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            again = os.path.join(tree, "build-web", os.path.basename(options.zip))
            with open(again, "rb") as file, open(options.zip, "rb") as first:
                self.assertTrue(file.read() == first.read(), f"{again} differs from {options.zip}")


def main():
    global options, browser, nginx, work
    parser = argparse.ArgumentParser()
    for name in ["root", "zip", "server", "render"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("tests", nargs="*", help="names of tests to run (all by default)")
    options = parser.parse_args()
    for name in ["root", "zip", "server", "render"]:
        setattr(options, name, os.path.abspath(getattr(options, name)))
    missing = [path for path in [page_test.CHROMIUM, page_test.CHROMEDRIVER, NGINX] if not os.access(path, os.X_OK)]
    if missing:
        # Not a skip: tools/setup test installs chromium, chromium-driver and nginx-light.
        print(f"site: {' and '.join(missing)} missing; tools/setup test installs chromium, chromium-driver and "
              "nginx-light", file=sys.stderr)
        print("site: 0 passed, 1 failed")
        return 1
    work = tempfile.mkdtemp(prefix="fernwickvale-site-")
    try:
        unzip_site(options.zip, os.path.join(work, "folder"))
        unzip_site(options.zip, os.path.join(work, "www", SUB_PATH.strip("/")))
        unzip_site(options.zip, os.path.join(work, "www", REDIRECTED.strip("/")))
        with open(os.path.join(work, "www", "index.html"), "w", encoding="utf-8") as file:
            file.write('<!DOCTYPE html><title>Another page of the host</title><link rel="icon" href="data:,">\n')
        nginx = Nginx(work, serving=REDIRECTING)
        # The page test's browser, and its small server of the site, which these tests do not use.
        page_test.options = argparse.Namespace(site=os.path.join(work, "folder"))
        try:
            browser = Browser()
        except page_test.WebDriverException as error:
            print(f"site: Chromium did not start: {error}", file=sys.stderr)
            print("site: 0 passed, 1 failed")
            return 1
        try:
            cases = [SiteTest, ZipTest]
            suite = unittest.TestSuite(test for case in cases for test in unittest.defaultTestLoader.loadTestsFromTestCase(case))
            if options.tests:
                suite = unittest.TestSuite(t for t in suite if any(name in t.id() for name in options.tests))
            result = unittest.TextTestRunner(verbosity=2).run(suite)
        finally:
            browser.close()
    finally:
        if nginx is not None:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    print(f"site: {result.testsRun - failed} passed, {failed} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
