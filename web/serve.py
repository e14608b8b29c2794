"""Serves the built site on 127.0.0.1, on a port that is free, and prints its address."""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}


def serve(folder, port=0, quiet=False):
    """A server of folder on 127.0.0.1 (port 0: a free one); call serve_forever on it."""
    handler = functools.partial(SiteHandler, directory=folder)
    if quiet:
        handler = functools.partial(type("QuietHandler", (SiteHandler,), {"log_message": lambda *args: None}),
                                    directory=folder)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    with serve(sys.argv[1]) as server:
        print(f"Fernwickvale is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C ends it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
