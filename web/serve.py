"""Serves the built site on 127.0.0.1, on a port that is free, and prints its address.

Only the site's own plain files are served: a link anywhere on the way, a
folder, a device or a FIFO is answered 404, and a path with a NUL byte or
another that cannot be a file's is answered 400. One thread waits on every
connection until it has sent a whole request head, so that connections that
send nothing, or send it slowly, cost a descriptor and no worker, and are
closed when they take too long or too many wait; a fixed number of workers
answer the heads, one request a connection. Files go out gzipped to a client
that accepts it, with "Cache-Control: no-cache": a browser, or a service
worker that names its cache by version, asks again each time and is told
"304 Not Modified" while a file stays as it was.
"""
import collections
import email.utils
import errno
import gzip
import http.server
import io
import mimetypes
import os
import queue
import selectors
import socket
import stat
import sys
import threading
import time
import urllib.parse

WORKERS = 8
# Connections that have not yet sent a whole request head: past this many,
# the one that has waited longest is closed to make room.
MAX_WAITING = 512
WAIT_SECONDS = 10  # from the connection to the end of its request head
ANSWER_SECONDS = 30  # for a worker's answer, however slowly it is read
HEAD_LIMIT = 64 * 1024
COMPRESSED_TYPES = {"text/html", "text/css", "text/javascript", "application/wasm", "application/json",
                    "application/manifest+json", "image/svg+xml", "text/plain"}
TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
         ".json": "application/json", ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".svg": "image/svg+xml", ".txt": "text/plain", ".zip": "application/zip"}
OPEN_FLAGS = os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NONBLOCK


def content_type(name):
    kind = TYPES.get(os.path.splitext(name)[1].lower()) or mimetypes.guess_type(name)[0] or "application/octet-stream"
    return kind + "; charset=utf-8" if kind.startswith("text/") else kind


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip (a q of 0 refuses it)."""
    for part in (header or "").split(","):
        coding, _, parameters = part.strip().partition(";")
        if coding.strip().lower() not in ("gzip", "x-gzip", "*"):
            continue
        name, _, value = parameters.strip().partition("=")
        if name.strip().lower() != "q":
            return True
        try:
            return float(value) > 0
        except ValueError:
            return False
    return False


class SiteFile:
    """A plain file of the site, opened without following any link, or the reason it is not one."""

    def __init__(self, status=200, data=b"", info=None, folder=False):
        self.status, self.data, self.info, self.folder = status, data, info, folder


def open_site_file(root, parts):
    """The file at parts (names, none empty, '.' or '..') under the folder open as root."""
    folder = os.dup(root)
    try:
        for part in parts[:-1]:
            inner = os.open(part, OPEN_FLAGS | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder = inner
        descriptor = os.open(parts[-1], OPEN_FLAGS, dir_fd=folder) if parts else os.dup(folder)
    except OSError:
        return SiteFile(404)
    finally:
        os.close(folder)
    info = os.fstat(descriptor)
    if not stat.S_ISREG(info.st_mode):
        os.close(descriptor)
        return SiteFile(404, folder=stat.S_ISDIR(info.st_mode))
    with os.fdopen(descriptor, "rb") as file:
        return SiteFile(200, file.read(), info)


class SiteHandler(http.server.BaseHTTPRequestHandler):
    """Answers one request, whose head the server has already read."""

    server_version = "FernwickvaleSite"
    protocol_version = "HTTP/1.0"
    timeout = ANSWER_SECONDS

    def __init__(self, connection, head, address, server):
        self.head = head
        super().__init__(connection, address, server)

    def setup(self):
        super().setup()
        self.rfile.close()
        self.rfile = io.BytesIO(self.head)

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        if not self.server.quiet:
            super().log_message(format, *args)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def requested_parts(self):
        """The names of the path asked for, or None when it cannot name a file of the site."""
        path = urllib.parse.urlsplit(self.path).path
        if not path.startswith("/"):
            return None
        try:
            decoded = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            return None
        if "\0" in decoded:
            return None
        parts = [part for part in decoded.split("/") if part not in ("", ".")]
        if ".." in parts:
            return None
        return parts + ["index.html"] if decoded.endswith("/") or not parts else parts

    def answer(self, with_body):
        parts = self.requested_parts()
        if parts is None:
            self.send_error(400)
            return
        found = open_site_file(self.server.root, parts)
        if found.folder:
            # A folder's address without its slash: its index is one further.
            self.send_response(301)
            self.send_header("Location", urllib.parse.quote("/" + "/".join(parts) + "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if found.status != 200:
            self.send_error(found.status)
            return
        kind = content_type(parts[-1])
        compressible = kind.split(";")[0] in COMPRESSED_TYPES
        gzipped = compressible and accepts_gzip(self.headers.get("Accept-Encoding"))
        tag = f'"{found.info.st_size:x}-{found.info.st_mtime_ns:x}{"-gzip" if gzipped else ""}"'
        if tag in [value.strip() for value in (self.headers.get("If-None-Match") or "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        body = self.server.gzipped(found) if gzipped else found.data
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(found.info.st_mtime, usegmt=True))
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if with_body:
            self.wfile.write(body)


class SiteServer:
    """The site's server on 127.0.0.1; serve_forever answers until shutdown is called."""

    def __init__(self, folder, port=0, quiet=False, wait_seconds=WAIT_SECONDS, answer_seconds=ANSWER_SECONDS):
        self.quiet = quiet
        self.wait_seconds, self.answer_seconds = wait_seconds, answer_seconds
        self.root = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        self.listener = socket.create_server(("127.0.0.1", port), backlog=1024)
        self.listener.setblocking(False)
        self.server_address = self.listener.getsockname()
        self.waiting = collections.OrderedDict()  # connection -> (when it came, what it sent)
        self.answering = {}  # connection -> when its worker took it
        self.lock = threading.Lock()
        self.requests = queue.Queue()
        self.compressed = {}
        self.serving = False
        self.stopping = threading.Event()
        self.stopped = threading.Event()
        self.wake_reader, self.wake_writer = socket.socketpair()
        self.workers = [threading.Thread(target=self.work, daemon=True) for _ in range(WORKERS)]
        for worker in self.workers:
            worker.start()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.server_close()

    def gzipped(self, found):
        """The file's bytes gzipped, kept while the file stays the same (the site is a handful of files)."""
        key = (found.info.st_dev, found.info.st_ino, found.info.st_size, found.info.st_mtime_ns)
        with self.lock:
            if key not in self.compressed:
                if len(self.compressed) >= 64:
                    self.compressed.clear()
                self.compressed[key] = gzip.compress(found.data, compresslevel=9, mtime=0)
            return self.compressed[key]

    def work(self):
        while True:
            taken = self.requests.get()
            if taken is None:
                return
            connection, head, address = taken
            with self.lock:
                self.answering[connection] = time.monotonic()
            try:
                connection.setblocking(True)
                connection.settimeout(self.answer_seconds)
                SiteHandler(connection, head, address, self)
            except Exception:  # noqa: BLE001 (a failed answer is that connection's end alone)
                pass
            finally:
                with self.lock:
                    self.answering.pop(connection, None)
                close(connection)

    def serve_forever(self):
        self.serving = True
        selector = selectors.DefaultSelector()
        selector.register(self.listener, selectors.EVENT_READ)
        selector.register(self.wake_reader, selectors.EVENT_READ)
        try:
            while not self.stopping.is_set():
                for key, _ in selector.select(timeout=1):
                    if key.fileobj is self.listener:
                        self.accept(selector)
                    elif key.fileobj is self.wake_reader:
                        self.wake_reader.recv(64)
                    else:
                        self.read_head(selector, key.fileobj)
                self.close_late(selector)
        finally:
            for connection in list(self.waiting):
                self.drop(selector, connection)
            selector.close()
            self.stopped.set()

    def accept(self, selector):
        while True:
            try:
                connection, address = self.listener.accept()
            except BlockingIOError:
                return
            except OSError as error:
                if error.errno not in (errno.EMFILE, errno.ENFILE):
                    continue  # that one connection went before it was taken
                # Out of descriptors: the connection that has waited longest makes room.
                if not self.waiting:
                    time.sleep(0.05)
                    return
                self.drop(selector, next(iter(self.waiting)))
                continue
            connection.setblocking(False)
            if len(self.waiting) >= MAX_WAITING:
                self.drop(selector, next(iter(self.waiting)))
            self.waiting[connection] = (time.monotonic(), address, b"")
            selector.register(connection, selectors.EVENT_READ)

    def read_head(self, selector, connection):
        came, address, head = self.waiting[connection]
        try:
            data = connection.recv(HEAD_LIMIT)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.drop(selector, connection)
            return
        head += data
        if b"\r\n\r\n" in head or b"\n\n" in head or len(head) >= HEAD_LIMIT:
            selector.unregister(connection)
            del self.waiting[connection]
            self.requests.put((connection, head, address))
        else:
            self.waiting[connection] = (came, address, head)

    def close_late(self, selector):
        now = time.monotonic()
        while self.waiting:
            connection = next(iter(self.waiting))
            if now - self.waiting[connection][0] < self.wait_seconds:
                break
            self.drop(selector, connection)
        with self.lock:
            late = [connection for connection, taken in self.answering.items() if now - taken > self.answer_seconds]
        for connection in late:
            # Its worker's send or read ends at once, and the worker takes the next request.
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def drop(self, selector, connection):
        self.waiting.pop(connection, None)
        try:
            selector.unregister(connection)
        except (KeyError, ValueError):
            pass
        close(connection)

    def shutdown(self):
        self.stopping.set()
        self.wake_writer.send(b"x")
        if self.serving:
            self.stopped.wait()

    def server_close(self):
        self.listener.close()
        for _ in self.workers:
            self.requests.put(None)
        # An answer still being sent is cut short: the workers are daemons.
        for worker in self.workers:
            worker.join(timeout=1)
        self.wake_reader.close()
        self.wake_writer.close()
        os.close(self.root)


def close(connection):
    try:
        connection.close()
    except OSError:
        pass


def serve(folder, port=0, quiet=False, **limits):
    """A server of folder on 127.0.0.1 (port 0: a free one); call serve_forever on it."""
    return SiteServer(folder, port, quiet, **limits)


def main():
    with serve(sys.argv[1]) as server:
        print(f"Fernwickvale is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C ends it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
