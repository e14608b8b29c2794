"""The site's server (web/serve.py) on a small site that the test makes, with links, a FIFO and a
folder without an index in it, asked over real sockets on 127.0.0.1.

Usage: serve_test.py [TEST...] (ctest runs it as Web.SiteServer)
"""
import argparse
import gzip
import os
import re
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVE = os.path.join(ROOT, "web", "serve.py")
sys.path.insert(0, os.path.join(ROOT, "web"))
import serve  # noqa: E402

INDEX = b"<!DOCTYPE html><title>t</title>" + b"<p>the page</p>" * 200
MODULE = bytes(range(256)) * 64
PICTURE = b"\x89PNG\r\n\x1a\n" + b"\0" * 100


def make_site(folder):
    """A site in folder, and beside it a file that no address may reach; returns the site's path."""
    site = os.path.join(folder, "site")
    os.makedirs(os.path.join(site, "sub"))
    os.makedirs(os.path.join(site, "empty"))
    files = {"index.html": INDEX, "fernwickvale.wasm": MODULE, "icon.png": PICTURE, "sub/index.html": b"sub"}
    for name, data in files.items():
        with open(os.path.join(site, name), "wb") as file:
            file.write(data)
    with open(os.path.join(folder, "secret"), "wb") as file:
        file.write(b"secret")
    os.symlink(os.path.join(folder, "secret"), os.path.join(site, "link-out"))
    os.symlink("index.html", os.path.join(site, "link-in"))
    os.symlink("sub", os.path.join(site, "linked-folder"))
    os.symlink(folder, os.path.join(site, "up"))
    os.mkfifo(os.path.join(site, "fifo"))
    return site


def ask(port, target, headers=(), method="GET", host="127.0.0.1", timeout=10):
    """(status, headers as a dict of lower-case names, body) of one request sent as these bytes."""
    with socket.create_connection((host, port), timeout=timeout) as connection:
        lines = [f"{method} {target} HTTP/1.1", "Host: 127.0.0.1", "Connection: close", *headers, "", ""]
        connection.sendall("\r\n".join(lines).encode("latin-1"))
        answer = b""
        while True:
            data = connection.recv(65536)
            if not data:
                break
            answer += data
    head, _, body = answer.partition(b"\r\n\r\n")
    status_line, *header_lines = head.decode("latin-1").split("\r\n")
    fields = {}
    for line in header_lines:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return int(status_line.split()[1]), fields, body


class Served:
    """The server of a site in a thread of this process."""

    def __init__(self, site, **limits):
        self.server = serve.serve(site, quiet=True, **limits)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="fernwickvale-serve-")
        self.site = make_site(self.work.name)

    def tearDown(self):
        self.work.cleanup()

    def served(self, **limits):
        served = Served(self.site, **limits)
        self.addCleanup(served.close)
        return served

    def test_only_the_sites_plain_files_are_served(self):
        port = self.served().port
        cases = [
            ("/", 200, INDEX), ("/index.html", 200, INDEX), ("/fernwickvale.wasm", 200, MODULE),
            ("/index.html?clock=5", 200, INDEX), ("/sub/", 200, b"sub"), ("/sub/index.html", 200, b"sub"),
            ("/missing", 404, None), ("/empty/", 404, None), ("/link-out", 404, None), ("/link-in", 404, None),
            ("/linked-folder/index.html", 404, None), ("/linked-folder/", 404, None), ("/up/secret", 404, None),
            ("/fifo", 404, None), ("/index.html/", 404, None),
            ("/%00", 400, None), ("/index.html%00.png", 400, None), ("/../secret", 400, None),
            ("/%2e%2e/secret", 400, None), ("/sub/%2E%2E/%2E%2E/secret", 400, None), ("/%ff", 400, None),
            ("index.html", 400, None),
        ]
        for target, status, body in cases:
            with self.subTest(target):
                answer = ask(port, target)
                self.assertEqual(answer[0], status)
                if body is not None:
                    self.assertEqual(answer[2], body)
                self.assertNotIn(b"secret", answer[2])
                self.assertNotIn(b"Directory listing", answer[2])
        status, fields, _ = ask(port, "/sub")
        self.assertEqual((status, fields["location"]), (301, "/sub/"))
        status, fields, body = ask(port, "/fernwickvale.wasm", method="HEAD")
        self.assertEqual((status, fields["content-length"], body), (200, str(len(MODULE)), b""))

    def test_files_go_gzipped_where_accepted_and_are_asked_for_again_each_time(self):
        port = self.served().port
        for accepted, gzipped in [("gzip", True), ("deflate, gzip;q=0.5", True), ("br, *", True), ("gzip;q=0", False),
                                  ("identity", False), (None, False)]:
            with self.subTest(accepted):
                headers = [f"Accept-Encoding: {accepted}"] if accepted is not None else []
                for name, data, kind in [("index.html", INDEX, "text/html; charset=utf-8"),
                                         ("fernwickvale.wasm", MODULE, "application/wasm")]:
                    status, fields, body = ask(port, "/" + name, headers)
                    self.assertEqual((status, fields["content-type"]), (200, kind))
                    self.assertEqual(fields.get("content-encoding"), "gzip" if gzipped else None)
                    self.assertEqual(gzip.decompress(body) if gzipped else body, data)
                    if gzipped:
                        self.assertLess(len(body), len(data))
                    self.assertEqual(int(fields["content-length"]), len(body))
                    self.assertEqual(fields["vary"], "Accept-Encoding")
                    self.assertEqual(fields["cache-control"], "no-cache")
                    # Asked again with its tag, an unchanged file is not sent again.
                    status, again, body = ask(port, "/" + name, headers + [f"If-None-Match: {fields['etag']}"])
                    self.assertEqual((status, body, again["etag"]), (304, b"", fields["etag"]))
        # A picture is sent as it is; a changed file gets a new tag and its new bytes.
        status, fields, body = ask(port, "/icon.png", ["Accept-Encoding: gzip"])
        self.assertEqual((status, fields.get("content-encoding"), body), (200, None, PICTURE))
        tag = ask(port, "/index.html")[1]["etag"]
        with open(os.path.join(self.site, "index.html"), "ab") as file:
            file.write(b"<p>more</p>")
        status, fields, body = ask(port, "/index.html", [f"If-None-Match: {tag}", "Accept-Encoding: gzip"])
        self.assertEqual((status, gzip.decompress(body)), (200, INDEX + b"<p>more</p>"))
        self.assertNotEqual(fields["etag"], tag)

    def test_connections_that_send_nothing_or_send_it_slowly_are_closed(self):
        port = self.served(wait_seconds=1).port
        idle = socket.create_connection(("127.0.0.1", port), timeout=20)
        slow = socket.create_connection(("127.0.0.1", port), timeout=20)
        self.addCleanup(idle.close)
        self.addCleanup(slow.close)
        slow.sendall(b"GET / HTTP/1.1\r\n")
        for connection in [idle, slow]:
            with self.subTest(connection=connection):
                try:
                    self.assertEqual(connection.recv(100), b"")
                except ConnectionResetError:
                    pass

    def test_three_thousand_idle_connections_leave_the_site_answering_others_with_few_threads(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = 3000 + 200
        if hard != resource.RLIM_INFINITY and hard < wanted:
            self.skipTest(f"this process may open {hard} files, fewer than {wanted}")
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted), hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        # The server as tools/web --serve starts it, with the descriptors that it is given.
        server = subprocess.Popen([sys.executable, SERVE, self.site], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (1024, hard)))
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait)
        self.addCleanup(server.terminate)
        port = int(re.search(r"http://127\.0\.0\.1:([0-9]+)/", server.stdout.readline()).group(1))
        idle = []
        try:
            for _ in range(3000):
                idle.append(socket.create_connection(("127.0.0.1", port), timeout=10))
            for _ in range(3):
                self.assertEqual(ask(port, "/")[:3:2], (200, INDEX))
            threads = len(os.listdir(f"/proc/{server.pid}/task"))
            self.assertLessEqual(threads, serve.WORKERS + 1)
        finally:
            for connection in idle:
                connection.close()
        # All closed at once, they leave it answering as before.
        self.assertEqual(ask(port, "/")[:3:2], (200, INDEX))

    def test_the_site_is_served_on_the_loopback_address_alone(self):
        port = self.served().port
        self.assertEqual(ask(port, "/")[0], 200)
        # Another address of this machine's loopback network reaches every socket bound to all addresses.
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.2", port), timeout=5).close()


def main():
    # The options that the page's other tests take are taken here too and mean nothing:
    # tools/test hands them to every test program of tests/web that it runs by name.
    parser = argparse.ArgumentParser()
    for name in ["site", "server", "render", "modcheck"]:
        parser.add_argument("--" + name)
    parser.add_argument("tests", nargs="*", help="names of tests to run (all by default)")
    names = parser.parse_args().tests
    unittest.main(argv=[sys.argv[0], *[argument for name in names for argument in ("-k", name)]], verbosity=2)


if __name__ == "__main__":
    main()
