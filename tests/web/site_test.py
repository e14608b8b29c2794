"""The built site as a player gets it: its zip, made again elsewhere.

Usage: site_test.py --root TREE --zip ZIP
Ends with a line 'site: N passed, N failed'; exits non-zero when a test failed.
"""
import argparse
import datetime
import email.utils
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

options = None  # the command line's


def tracked_files(root):
    return subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout.decode().split("\0")[:-1]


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
            # Every address of the page is relative (or the data itself): the
            # site works at any path of any host.
            page = archive.read("index.html").decode()
            addresses = re.findall(r'(?:src|href)="([^"]*)"', page)
            self.assertTrue(addresses)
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
            # Debian's sources that tools/setup fetched once, not fetched again.
            shutil.copytree(os.path.join(options.root, "build-web", "sources"), os.path.join(tree, "build-web", "sources"))
            built = subprocess.run(["bash", os.path.join(tree, "tools", "web")], capture_output=True, text=True,
                                   check=False)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            again = os.path.join(tree, "build-web", os.path.basename(options.zip))
            with open(again, "rb") as file, open(options.zip, "rb") as first:
                self.assertTrue(file.read() == first.read(), f"{again} differs from {options.zip}")


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("tests", nargs="*", help="names of tests to run (all by default)")
    options = parser.parse_args()
    options.root, options.zip = os.path.abspath(options.root), os.path.abspath(options.zip)
    suite = unittest.TestSuite(test for case in [ZipTest] for test in unittest.defaultTestLoader.loadTestsFromTestCase(case))
    if options.tests:
        suite = unittest.TestSuite(t for t in suite if any(name in t.id() for name in options.tests))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    print(f"site: {result.testsRun - failed} passed, {failed} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
