#!/usr/bin/env python3
"""The source archive of one release, as this machine's own apt lists name
its archive, for tools/setup: so that a mirror set up here is the one that
apt-get source uses. Only the release's own suite is kept, since mirrors of
its security and update suites need not carry sources.

Usage: source_lists.py APT RELEASE LIST PARTS

reads APT/sources.list and APT/sources.list.d/ (APT is /etc/apt; the one-line form
of *.list files and the deb822 form of *.sources files) and writes the
one-line entries to the file LIST and each deb822 file, of its kept stanzas,
to the folder PARTS under its own name.
"""
import glob
import os
import re
import sys

def one_line_sources(text, release):
    """The deb lines that name the release, made deb-src lines."""
    kept = []
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[0] == "deb" and release in fields[1:]:
            kept.append(" ".join(["deb-src"] + fields[1:]))
    return kept


def deb822_sources(text, release):
    """The stanzas whose Suites name the release, each of type deb-src and
    of that suite alone; the other fields as they are."""
    kept = []
    for stanza in re.split(r"\n[ \t]*\n", text.strip("\n")):
        lines = stanza.split("\n")
        suites = [line for line in lines if re.match(r"Suites:", line, re.I)]
        if not suites or release not in suites[0].split(":", 1)[1].split():
            continue
        fields = []
        for line in lines:
            if re.match(r"Types:", line, re.I):
                line = "Types: deb-src"
            elif re.match(r"Suites:", line, re.I):
                line = "Suites: " + release
            fields.append(line)
        kept.append("\n".join(fields))
    return kept


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def main(argv):
    if len(argv) != 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    root, release, listing, parts = argv[1:]
    lines = []
    for path in [os.path.join(root, "sources.list")] + sorted(glob.glob(os.path.join(root, "sources.list.d", "*.list"))):
        if os.path.isfile(path):
            lines += one_line_sources(read(path), release)
    with open(listing, "w", encoding="utf-8") as file:
        file.write("".join(line + "\n" for line in lines))
    os.makedirs(parts, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(root, "sources.list.d", "*.sources"))):
        stanzas = deb822_sources(read(path), release)
        with open(os.path.join(parts, os.path.basename(path)), "w", encoding="utf-8") as file:
            file.write("".join(stanza + "\n\n" for stanza in stanzas))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
