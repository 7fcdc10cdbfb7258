"""Regenerates every page picture: the studio logos, the end screen, the title
and rules pages with the title frog, hints and signs, and the About and crew
pages. Run with python3 from anywhere; the SVGs land in assets/pictures/."""
import sys

sys.dont_write_bytecode = True

import pages_crew  # noqa: E402
import pages_end  # noqa: E402
import pages_title  # noqa: E402

if __name__ == "__main__":
    pages_end.run()
    pages_title.run()
    pages_crew.run()
