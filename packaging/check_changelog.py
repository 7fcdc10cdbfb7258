#!/usr/bin/env python3
"""The Debian changelog's newest entry is the project's version, dated on its
release date, so the package says what the build says.

Usage: check_changelog.py <debian/changelog> <version> <YYYY-MM-DD>"""
import email.utils
import re
import sys


def main():
    path, version, date = sys.argv[1:4]
    lines = open(path, encoding="utf-8").read().splitlines()
    faults = []
    head = re.match(r"^lilyfling \(([^)]+)\) ", lines[0]) if lines else None
    if not head:
        faults.append(f"{path}: the first line is not 'lilyfling (VERSION) ...'")
    elif head.group(1) != version:
        faults.append(f"{path}: the newest entry is version {head.group(1)}, the project is {version}")
    trailer = next((line for line in lines if line.startswith(" -- ")), None)
    if trailer is None:
        faults.append(f"{path}: the newest entry has no ' -- NAME <ADDRESS>  DATE' line")
    else:
        when = email.utils.parsedate_to_datetime(trailer.split("  ", 1)[-1])
        if when.strftime("%Y-%m-%d") != date:
            faults.append(f"{path}: the newest entry is dated {when:%Y-%m-%d}, the release date is {date}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"{path}: version {version} of {date}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
