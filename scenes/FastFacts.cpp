#include "scenes/FastFacts.h"

// Each text is laid out by hand: explicit line feeds, at most 22 characters a
// line, so the end screen's small bold font never wraps a line a second time
// and 9 to 11 lines always fit the panel's text band.
const char* const FactTexts[FactCount] = {
    "\n"
    "Zubwick Pond Games\n"
    "began in 1996 in an\n"
    "old boathouse on the\n"
    "edge of Reedmarsh\n"
    "Pond. The first office\n"
    "chair was a canoe\n"
    "turned upside down.\n"
    "It still creaks at\n"
    "every meeting.",

    "\n"
    "Reedmarsh Pond is\n"
    "home to 212 frogs.\n"
    "We counted them\n"
    "twice. Each one has\n"
    "a name, and three of\n"
    "them are called Lily.\n"
    "Nobody knows which\n"
    "Lily is the real one.",

    "Every throw in\n"
    "Lilyfling was tested\n"
    "with rubber frogs and\n"
    "a wooden spoon on the\n"
    "real pond. We lost\n"
    "41 rubber frogs to\n"
    "the reeds. No real\n"
    "frog was ever flung.\n"
    "Honest.",

    "\n"
    "The crew meets each\n"
    "morning on the jetty.\n"
    "A meeting ends when\n"
    "someone falls in.\n"
    "The record for the\n"
    "shortest meeting is\n"
    "nine seconds, held\n"
    "by Tove the turtle.",

    "\n"
    "The catapult in the\n"
    "game was drawn from\n"
    "a real one that Pell\n"
    "built out of a soup\n"
    "spoon, two pencils\n"
    "and a clothes peg.\n"
    "It throws a grape\n"
    "across the office,\n"
    "and it often does.",

    "\n"
    "For years the crew\n"
    "was afraid of a dark\n"
    "log that floated in\n"
    "the pond. It had two\n"
    "knots like eyes and\n"
    "it always seemed to\n"
    "be watching. That log\n"
    "became the alligator\n"
    "in this game.",

    "\n"
    "The studio's kettle\n"
    "boils pond water.\n"
    "Filtered, of course.\n"
    "Quillan swears the\n"
    "tea tastes of lily\n"
    "pads. Orsol says\n"
    "that is the whole\n"
    "point of the tea.",

    "\n"
    "Every winter the pond\n"
    "freezes over and the\n"
    "crew holds the Great\n"
    "Belly Slide. Sorrel\n"
    "has won it six years\n"
    "in a row, mostly by\n"
    "greasing her coat\n"
    "with butter first.",

    "\n"
    "Zubwick's first game,\n"
    "Reed Racer, sold 14\n"
    "copies. Nine of them\n"
    "went to the crew's\n"
    "grandmothers, who\n"
    "still say it is the\n"
    "best game ever made.\n"
    "They are right.",

    "The fish in the game\n"
    "are based on two\n"
    "carp in the pond,\n"
    "Bubbles and Gulp.\n"
    "They get fed at four\n"
    "o'clock sharp and\n"
    "they are never late.\n"
    "The crew often is,\n"
    "but not for lunch.",

    "\n"
    "The office has no\n"
    "door on the pond\n"
    "side. Ducks walk in\n"
    "and out all day, and\n"
    "one of them sat in\n"
    "on every design\n"
    "meeting. Her ideas\n"
    "were quite good.",

    "\n"
    "Wendal tested the\n"
    "game for 300 hours\n"
    "and found 1,016 bugs.\n"
    "He keeps the worst\n"
    "ones in a jar on his\n"
    "desk. The jar is\n"
    "labelled: DO NOT\n"
    "OPEN. EVER.",

    "\n"
    "The bull's-eye sound\n"
    "was first made by\n"
    "banging a pot lid\n"
    "with a wooden spoon.\n"
    "The spoon broke.\n"
    "The pot lid is\n"
    "now framed above\n"
    "the studio door as\n"
    "a trophy.",

    "\n"
    "The studio is run on\n"
    "lily pads: every desk\n"
    "floats. On a windy\n"
    "day the whole office\n"
    "drifts to the far\n"
    "bank, and the crew\n"
    "has to paddle back\n"
    "before lunch.",
};
