#!/usr/bin/env python3
"""The installed game started as a desktop starts it: the Exec line of its
installed desktop entry, run on a private Xvfb, reaches the title page,
checked against the packed title picture as the end-to-end tests check it,
and a close request ends it with 0.

Usage: installed_title.py DESKTOP_FILE --wmclose PATH --bmp-dir DIR [--keep]"""
import argparse
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402


def exec_line(desktop_file):
    """The main group's Exec line as words, its field codes (%f, %u, ...) left out."""
    group = None
    with open(desktop_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith("Exec="):
                return [w for w in shlex.split(line[len("Exec="):]) if not (len(w) == 2 and w[0] == "%")]
    raise e2e.Failure(f"{desktop_file} has no Exec line in [Desktop Entry]")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("desktop_file")
    parser.add_argument("--wmclose", required=True)
    parser.add_argument("--bmp-dir", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    words = exec_line(args.desktop_file)
    args.program = words[0]
    # 800 x 600: the stage at scale 1 fills the screen, as on the screenshots.
    game = e2e.Game(args, 800, 600, options=words[1:])
    failed = True
    try:
        game.start()
        e2e.check_title_page(game)
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        e2e.check(code == 0, f"after a close request the installed game ended with {code}")
        failed = False
        print(f"desktop entry's Exec line {' '.join(words)!r}: the title page as packed, closed with 0")
    except e2e.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        game.close(failed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
