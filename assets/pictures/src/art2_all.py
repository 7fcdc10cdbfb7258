"""Regenerates every page picture: the studio logos, the end screen, the title
and rules pages with the title frog, hints and signs, and the About and crew
pages. Run with python3 from anywhere; the SVGs land in assets/pictures/."""
import sys

sys.dont_write_bytecode = True

import art2_crew  # noqa: E402
import art2_end  # noqa: E402
import art2_title  # noqa: E402

if __name__ == "__main__":
    art2_end.run()
    art2_title.run()
    art2_crew.run()
