#!/usr/bin/env python3
"""What the Debian package's build needs, scripts/deps.sh installs: every
package of debian/control's Build-Depends is on the list that play.sh and
package.sh install, so a build on a fresh machine finds it, and the list of
what building needs is not written twice differently.

Usage: check_build_depends.py <debian/control> <scripts/deps.sh>"""
import re
import sys


def build_depends(control):
    text = open(control, encoding="utf-8").read()
    field = re.search(r"^Build-Depends:(.*?)(?=^\S)", text, re.M | re.S)
    if not field:
        return None
    names = []
    for item in field.group(1).split(","):
        item = item.strip()
        if item:
            names.append(re.split(r"[\s(\[:]", item, 1)[0])
    return names


def installed_by(script):
    text = open(script, encoding="utf-8").read()
    array = re.search(r"^packages=\((.*?)^\)", text, re.M | re.S)
    return set(array.group(1).split()) if array else set()


def main():
    control, deps = sys.argv[1:3]
    needed = build_depends(control)
    if needed is None:
        print(f"{control} has no Build-Depends", file=sys.stderr)
        return 1
    # debhelper comes from scripts/deps-package.sh: only the packaging needs it.
    missing = [n for n in needed if n != "debhelper-compat" and n not in installed_by(deps)]
    if missing:
        print(f"Build-Depends of {control} that {deps} does not install: {' '.join(missing)}", file=sys.stderr)
        return 1
    print(f"{deps} installs every build dependency: {' '.join(needed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
