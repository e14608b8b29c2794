"""Writes the built site as a zip that two builds of one commit make byte for byte alike.

Usage: site_zip.py SITE CHANGELOG ZIP

The site's files lie at the zip's top (index.html among them), in the order
of their names, each dated with the newest entry of the Debian changelog
(the release's date, not the build's), with one mode and no owner.
"""
import datetime
import email.utils
import os
import sys
import zipfile


def release_date(changelog):
    """(year, month, day, hour, minute, second) in UTC of the changelog's newest entry."""
    with open(changelog, encoding="utf-8") as file:
        for line in file:
            if line.startswith(" -- "):
                stamp = line.rsplit("  ", 1)[-1].strip()
                moment = email.utils.parsedate_to_datetime(stamp)
                return moment.astimezone(datetime.timezone.utc).timetuple()[:6]
    raise ValueError(f"{changelog} has no entry with a date")


def site_files(site):
    """The site's file names, relative to it, in byte order (the site is one folder or more)."""
    names = []
    for folder, subfolders, files in os.walk(site):
        subfolders.sort()
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/"))
    return sorted(names, key=lambda name: name.encode())


def write_zip(site, date, path):
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in site_files(site):
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.create_system = 3  # Unix, so that the mode below is read as one
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(site, name), "rb") as file:
                archive.writestr(entry, file.read(), compresslevel=9)
    os.replace(partial, path)


def main():
    if len(sys.argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    site, changelog, path = sys.argv[1:]
    write_zip(site, release_date(changelog), path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
