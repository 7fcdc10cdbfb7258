"""The studio's logos and the end screen's pictures.

The end screen stands on a black stage. Its pictures in mask mode 0 paint
their canvas black around the artwork; the mode-1 ones leave it transparent.
"""
from pages_common import *  # noqa: F401,F403 - the palette and helpers
from pages_critters import frog_face, lily_pad, water_lily

STUDIO = "Zubwick Pond Games"
WEB = "www.zubwick.example"
MAIL = "hello@zubwick.example"
STREET = "7 Lilypad Lane, Reedmarsh"
PHONE = "555-0142"


def studio_logo():
    # Top2Logo, mode 1 everywhere it is used (intro, end screen, About, crew page).
    w, h = 180, 110
    b = ""
    # two frog eyes peeking over the pad's rim
    b += frog_face(90, 31, 0.9, look=(2, -1), smile=False)
    b += lily_pad(90, 64, 86, 40, sw=3, notch=0.55, angle=150)
    b += water_lily(154, 48, 20)
    b += text(88, 72, "ZUBWICK", 34, YELLOW, stroke=INK, sw=6)
    b += rect(34, 80, 112, 20, GREEN_DD, 10, INK, 2.5)
    b += text(90, 95, fits("POND GAMES", 13, 100), 13, WHITE)
    write("Top2Logo", w, h, b, "studio logo; mask mode 1 (matte) in every scene")


def slogan():
    # Top3Aggressive, mode 0 everywhere: a red ribbon on black.
    w, h = 280, 28
    b = black_canvas(w, h)
    b += rect(2, 2, w - 4, h - 4, RED, 12, INK, 2.5)
    b += rect(8, 5, w - 16, 6, WHITE, 3, stroke=None, extra=' opacity="0.3"')
    b += text(w / 2, 19.5, fits("WE MAKE GAMES THAT JUMP!", 15, w - 20), 15, YELLOW, stroke=INK, sw=3)
    write("Top3Aggressive", w, h, b, "studio slogan banner; mask mode 0 on the black stage")


def call_us():
    w, h = 280, 24
    b = black_canvas(w, h)
    # a little phone handset before the number
    b += path("M14,6 q-4,0 -4,5 q0,7 8,10 q4,1 5,-3 l-3,-3 l-3,2 q-3,-2 -3,-5 l2,-3 z", GREEN_L, INK, 1.5)
    b += text(w / 2 + 8, 17, fits("CALL THE POND: " + PHONE, 14, w - 40), 14, GREEN_L)
    write("Top4CallUs", w, h, b, "phone line under the slogan; mode 0")


def mascot():
    # Top1, mode 0: the studio frog waving from a lily pad.
    w, h = 64, 96
    b = black_canvas(w, h)
    b += lily_pad(32, 82, 29, 10, sw=2.5, notch=0.6)
    # body and waving arm
    b += ellipse(32, 62, 17, 18, GREEN, INK, 2.5)
    b += ellipse(32, 66, 10, 11, GREEN_L, None)
    b += path("M46,56 Q56,46 54,30", "none", INK, 7)
    b += path("M46,56 Q56,46 54,30", "none", GREEN, 4)
    b += circle(54, 28, 4.5, GREEN, INK, 2)
    b += path("M18,58 Q12,66 17,72", "none", INK, 7)
    b += path("M18,58 Q12,66 17,72", "none", GREEN, 4)
    b += frog_face(30, 36, 0.78, look=(1, 0))
    write("Top1", w, h, b, "studio frog waving, top left of the end screen; mode 0")


def web_address():
    w, h = 260, 18
    b = black_canvas(w, h)
    b += text(w / 2, 14, fits(WEB, 15, w - 8), 15, GREEN_L)
    write("KweltaCom", w, h, b, "the studio's (fictional, reserved-domain) web address; mode 0")


def copyright_line():
    # 199ZUB is the first picture in the pack: a small, plain strip.
    w, h = 260, 16
    b = black_canvas(w, h)
    b += text(w / 2, 12, fits("\u00a9 1999 " + STUDIO, 12, w - 8), 12, GREY)
    write("199ZUB", w, h, b, "copyright line under the web address; mode 0")


def contact_panel():
    w, h = 300, 90
    b = black_canvas(w, h)
    b += panel(0, 0, w, h, CREAM, 12)
    b += rect(1.5, 1.5, w - 3, 24, GREEN_D, 11, INK, 3)
    b += rect(3, 14, w - 6, 10, GREEN_D, 0, stroke=None)
    b += line(1.5, 25.5, w - 1.5, 25.5, INK, 3)
    b += text(w / 2, 19, fits("DROP IN AT THE POND", 15, w - 20), 15, YELLOW, stroke=INK, sw=3)
    b += lines(w / 2, 45, [STUDIO, STREET, MAIL], 14, 18, INK, width=w - 60)
    b += water_lily(24, 64, 14)
    b += water_lily(w - 24, 64, 14)
    write("ContactInfo", w, h, b, "the studio's contact card; mode 0")


MARQUEE = [(6, 6), (94, 4), (182, 6)]


def marquee(title):
    """BigRedMess: a panel framed by bulbs with a headline across the top; the
    big red button sits in its hollow, so only the top strip carries text."""
    w, h = 188, 110
    b = panel(0, 0, w, h, ORANGE, 16, rim=YELLOW)
    b += rect(28, 30, 132, 66, RED_D, 14, INK, 2.5)  # the hollow the button stands in
    b += text(w / 2, 24, fits(title, 16, w - 24), 16, YELLOW_L, stroke=INK, sw=4)
    # bulbs down the sides and along the bottom
    for y in (40, 58, 76):
        b += circle(14, y, 4, YELLOW_L, INK, 1.5) + circle(w - 14, y, 4, YELLOW_L, INK, 1.5)
    for x in range(22, w - 14, 16):
        b += circle(x, 102, 3.5, YELLOW_L, INK, 1.5)
    return w, h, b


def big_red_messages():
    for name, title in (("GetFreeStuff", "GET FREE STUFF!"), ("RegisterScore", "REGISTER SCORE!")):
        w, h, b = marquee(title)
        write(name, w, h, b, "frame of the flashing button, alternating with the other message; mode 1")


def click_here():
    # The button flashes between these two: deep red with white lettering, and
    # lit up yellow with red lettering inside a white glow.
    for name, on in (("ClickHere1", False), ("ClickHere2", True)):
        w, h = 120, 60
        b = ""
        if on:
            b += rect(1.5, 1.5, w - 3, h - 3, WHITE, 16, YELLOW_L, 2)
        b += rect(5, 5, w - 10, h - 10, YELLOW_L if on else RED, 13, INK, 3)
        b += rect(9, 31, w - 18, 19, YELLOW if on else RED_D, 9, stroke=None)
        b += rect(13, 9, w - 26, 10, WHITE, 5, stroke=None, extra=' opacity="0.45"')
        for row, y in (("CLICK", 28), ("HERE!", 47)):
            if on:
                b += text(w / 2, y, row, 19, RED, stroke=INK, sw=3.5)
            else:
                b += text(w / 2, y, row, 19, WHITE, stroke=INK, sw=4)
        write(name, w, h, b, ("lit" if on else "resting") + " look of the big red button; mode 1")


TALENT = [
    "Thanks for playing Lilyfling!",
    "Made by six critters in a pond",
    "Register your score, win prizes!",
    "Psst... there is an egg to find",
    "Play again: the frogs are ready!",
]


def talent_messages():
    for i, msg in enumerate(TALENT):
        w, h = 280, 26
        b = black_canvas(w, h)
        b += star(10, 13, 7, YELLOW, 1.5) + star(w - 10, 13, 7, YELLOW, 1.5)
        b += text(w / 2, 18.5, fits(msg, 15, w - 36), 15, YELLOW_L)
        write("TalentMess%d" % (i + 1), w, h, b, "sliding message %d of 5; mode 0" % (i + 1))


# The fact panel: the text sprite lies over it from 72 px below its top to
# 10 px above its bottom, and from 2 px inside its left edge to its right edge.
FACT_W, FACT_H = 164, 262


def fact_panel():
    w, h = FACT_W, FACT_H
    b = black_canvas(w, h)
    b += panel(0, 0, w, h, PAPER, 12)
    b += rect(1.5, 1.5, w - 3, 64, GREEN_D, 11, INK, 3)
    b += rect(3, 40, w - 6, 24, GREEN_D, 0, stroke=None)
    b += line(1.5, 65.5, w - 1.5, 65.5, INK, 3)
    b += text(w / 2, 31, fits("FAST FACT!", 22, w - 16), 22, YELLOW, stroke=INK, sw=5)
    b += text(w / 2, 52, fits("straight from the pond", 11, w - 16), 11, GREEN_L)
    write("FastFact", w, h, b, "panel under the rotating fact text (text band 72..252); mode 0")


def score_pad():
    # The score's digits (44 px cell, yellow) are drawn from 75 px below the
    # picture's top: the dark window below the label is where they land.
    w, h = 150, 130
    b = black_canvas(w, h)
    b += panel(0, 0, w, h, PURPLE, 14, rim=PURPLE_L)
    b += text(w / 2, 32, fits("YOUR SCORE", 19, w - 20), 19, YELLOW, stroke=INK, sw=4)
    b += star(18, 50, 7, YELLOW, 1.5) + star(w - 18, 50, 7, YELLOW, 1.5)
    b += text(w / 2, 56, "well flung!", 11, PURPLE_L)
    b += rect(9, 66, w - 18, 56, NAVY, 10, INK, 3)
    write("Score", w, h, b, "score pad; the yellow digits are drawn into the dark window; mode 0")


def end_buttons():
    for name, rows, scheme, w, h, size in (
            ("Play", ["PLAY", "AGAIN"], "green", 66, 50, 13),
            ("Who", ["ABOUT"], "blue", 62, 40, 13),
            ("Exit", ["EXIT"], "red", 62, 40, 15)):
        for n, on in ((1, False), (2, True)):
            write("%s%d" % (name, n), w, h, button(w, h, rows, scheme, on, size, bg="black", r=12),
                  "end screen button, %s look; mode 0 on black" % ("lit" if on else "resting"))


def easter_egg():
    for name, on in (("EasterEggOff", False), ("EasterEggOn", True)):
        w, h = 36, 44
        b = black_canvas(w, h)
        egg = "M18,4 C28,4 33,20 33,28 C33,37 26,41 18,41 C10,41 3,37 3,28 C3,20 8,4 18,4 Z"
        if on:
            b += path(egg, YELLOW_L, YELLOW, 5)
        b += path(egg, YELLOW_L if on else CREAM, INK, 2.5)
        if on:
            # cracked open a little: a zigzag and a chick's beak peeking out
            b += path("M5,24 L10,20 L14,25 L19,19 L23,25 L27,20 L31,24", "none", INK, 2)
            b += path("M15,14 L21,14 L18,18 Z", ORANGE, INK, 1.2)
            b += circle(15, 11, 1.5, INK, None) + circle(21, 11, 1.5, INK, None)
        else:
            for (x, y, r) in ((12, 16, 2.5), (23, 22, 3), (14, 31, 2), (24, 33, 2.5), (19, 11, 1.5)):
                b += circle(x, y, r, GREEN_L, None)
        write(name, w, h, b, "hidden crew page's egg button; mode 0")


def run():
    studio_logo()
    slogan()
    call_us()
    mascot()
    web_address()
    copyright_line()
    contact_panel()
    big_red_messages()
    click_here()
    talent_messages()
    fact_panel()
    score_pad()
    end_buttons()
    easter_egg()


if __name__ == "__main__":
    run()
