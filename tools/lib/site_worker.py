"""Writes the site's service worker for the files now in the site.

Usage: site_worker.py TEMPLATE VERSION SITE

The worker (worker.js in SITE) is given every other file of SITE with its
SHA-256 digest, and a version: VERSION and the first digits of a digest of
all of them, so that a site whose files change under one release number is
still a new version to a browser that kept the old one.
"""
import hashlib
import json
import os
import sys

WORKER = "worker.js"


def site_digests(site):
    """File name -> SHA-256 digest (hexadecimal), for every file of the site but the worker, by name."""
    digests = {}
    for name in sorted(os.listdir(site), key=str.encode):
        if name != WORKER:
            with open(os.path.join(site, name), "rb") as file:
                digests[name] = hashlib.sha256(file.read()).hexdigest()
    return digests


def write_worker(template, version, site):
    digests = site_digests(site)
    whole = hashlib.sha256(json.dumps(digests, sort_keys=True).encode()).hexdigest()
    with open(template, encoding="utf-8") as file:
        text = file.read()
    text = text.replace("@VERSION@", f"{version}-{whole[:12]}").replace("{ /* @FILES@ */ }", json.dumps(digests, indent=2))
    with open(os.path.join(site, WORKER), "w", encoding="utf-8") as file:
        file.write(text)


def main():
    if len(sys.argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    write_worker(*sys.argv[1:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
