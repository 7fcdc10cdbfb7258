#!/usr/bin/env python3
"""The manual page tells what the program does: every option that --help
lists is described there, and the version is the program's own.

Usage: check_man_page.py [--version VERSION] <program> <page>
(with --version, the version the page must name, for a program that cannot
print its own)"""
import os
import re
import subprocess
import sys


def main():
    args = sys.argv[1:]
    version = None
    if args[:1] == ["--version"]:
        version, args = args[1], args[2:]
    program, page = args[:2]
    name = os.path.basename(program)
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    if version is None:
        version = subprocess.run([program, "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[-1]
    rendered = subprocess.run(["groff", "-man", "-Tutf8", "-P", "-cbou", page], capture_output=True, text=True,
                              check=True).stdout
    # Hyphens may come out as the Unicode hyphen-minus look-alikes.
    rendered = re.sub("[\u2010\u2212]", "-", rendered)
    options = sorted(set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", help_text)))
    missing = [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", rendered)]
    faults = []
    if missing:
        faults.append(f"options of --help missing from the manual page: {missing}")
    if f"{name} {version}" not in rendered:
        faults.append(f"the manual page does not name version {version}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"manual page describes {' '.join(options)}; version {version}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
