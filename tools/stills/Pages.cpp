/*
 * Describes each still as a Page: a scene name plus the Looks that put that scene into one moment
 * of the game. It also lists the frame Strips and the sprites and texts that scene code adds.
 * Shared moments are built by joining lists: kGameStart and kTitleClosed lie under kInPlay, which
 * kThrows and kPond extend, so a page's own changes come after those of its base. Pages, Strips
 * and SceneCodes each return a function-local static built on the first call, and callers keep
 * references to them.
 */
#include "Pages.h"

#include <initializer_list>

#include "scenes/FastFacts.h"

namespace {

// Copies the parts in the order given, so later parts come after earlier ones.
std::vector<Look> Join(std::initializer_list<std::vector<Look>> parts)
{
    std::vector<Look> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Fields left unset keep the Look defaults: place kKeep and no text.
Look Make(const char* sprites, int frame, Vis vis)
{
    Look look;
    look.sprites = sprites;
    look.frame = frame;
    look.vis = vis;
    return look;
}

// A frame of -1 keeps the current frame.
Look Hide(const char* sprites) { return Make(sprites, -1, Vis::Hide); }
Look Frame(const char* sprites, int frame) { return Make(sprites, frame, Vis::Keep); }
// Leaving x or y out keeps the sprite's place.
Look ShowAt(const char* sprites, int frame, int x = kKeep, int y = kKeep)
{
    Look look = Make(sprites, frame, Vis::Show);
    look.x = x;
    look.y = y;
    return look;
}
// Changes only the text: frame -1 and Vis::Keep.
Look Text(const char* sprite, const char* text)
{
    Look look = Make(sprite, -1, Vis::Keep);
    look.text = text;
    return look;
}
// The sprite shows `frame` only inside its frame-0 rectangle at home, centred there.
Look ClipHome(const char* sprite, int frame)
{
    Look look = Make(sprite, frame, Vis::Keep);
    look.clipHome = true;
    return look;
}

// ---- Game scene ---------------------------------------------------------

// What a game start leaves on the field before the title page or play:
// no frogs, birds, points, sign, Santa or hints; spikes in, icons waiting.
const std::vector<Look> kGameStart = {
    Hide("Frog??"), Hide("Bird??"), Hide("Eyes"), Hide("Santa"), Hide("GotPoints"), Hide("Sign"),
    Hide("Hint1a"), Hide("Hint2"), Frame("Spike??", 0), Frame("FrogIcon??", 0),
    Text("RoundTextr1", "1"), Text("ScoreTextr1", "00000"),
};

// Hides the title page with its buttons and figure, for pages past the title.
const std::vector<Look> kTitleClosed = {
    Hide("TitlePage"), Hide("TitlePlay"), Hide("TitleRules"), Hide("TitleQuit"), Hide("OkButton"),
    Hide("LeftLeg"), Hide("RightLeg"), Hide("LeftArm"), Hide("RightArm"), Hide("LeftEye"), Hide("RightEye"),
};

// Round 2, the fourth frog on the catapult: the first three scored 25, 100
// and were lost; one bird flies; the alligator's eyes peek at the frog.
const std::vector<Look> kInPlay = Join({kGameStart, kTitleClosed, {
    Frame("Spike??", 3),
    Frame("FrogIcon00", 2), Frame("FrogIcon01", 4), Frame("FrogIcon02", 3), Frame("FrogIcon03", 1),
    ShowAt("Frog03", 0, 48, 501),
    ShowAt("Bird00", 0, 330, 150),
    ShowAt("Eyes", 0),
    Text("RoundTextr1", "2"), Text("ScoreTextr1", "00125"),
}});

// Moments of a throw: a frog spinning up high, one snatched by a bird, one
// on the target scoring 100, one impaled at the wall, the alligator biting
// one that fell beyond the target.
const std::vector<Look> kThrows = Join({kInPlay, {
    Hide("Eyes"),
    ShowAt("Frog01", 4, 330, 260),
    ShowAt("Bird01", 13, 520, 160),
    ShowAt("Frog02", 0, 645, 509), ShowAt("GotPoints", 1),
    ShowAt("Frog04", 6, 791, 265), Frame("Spike01", 4), Frame("Spike02", 5),
    Frame("Alligator01", 5),
    Text("ScoreTextr1", "00225"),
}});

// The pond: a frog splashing in, one treading water, one scared under a
// smiling fish, one torn by the other fish; the Santa figure at home.
const std::vector<Look> kPond = Join({kInPlay, {
    ShowAt("Frog01", 9, 300, 532),
    ShowAt("Frog02", 14, 420, 556),
    ShowAt("Fish02", 2, 170, 560), ShowAt("Frog04", 18, 222, 556),
    ShowAt("Fish01", 4, 518, 566), ShowAt("Frog05", 25, 540, 556),
    ShowAt("Santa", 2),
}});

// Built on kGameStart rather than kTitleClosed, since it shows those same sprites. Eyes at frame 1
// are open; the title-twitch page sets frame 0 to shut the lids.
const std::vector<Look> kTitle = Join({kGameStart, {
    ShowAt("TitlePage", 0), ShowAt("TitlePlay", 0), ShowAt("TitleRules", 0), ShowAt("TitleQuit", 0),
    Hide("OkButton"), ShowAt("LeftLeg", 0), ShowAt("RightLeg", 0), ShowAt("LeftArm", 0), ShowAt("RightArm", 0),
    ShowAt("LeftEye", 1), ShowAt("RightEye", 1),
}});

// For the -on still: frame 1 of the three title buttons, lit.
const std::vector<Look> kTitleLit = {Frame("TitlePlay", 1), Frame("TitleRules", 1), Frame("TitleQuit", 1)};

// Frame 1 of TitlePage serves as the rules page, shown with its OK button.
const std::vector<Look> kRules = Join({kGameStart, kTitleClosed, {ShowAt("TitlePage", 1), ShowAt("OkButton", 0)}});

// ---- End, About and crew scenes ------------------------------------------

const std::vector<Look> kEnd = {
    Frame("BigRedMess", 0), ClipHome("TalentMess", 1),
    Text("ScorePadTextr2", "00125"), Text("FastFactText", FactTexts[1]),
};

// For the end page's -on still: each button at frame 1, lit.
const std::vector<Look> kEndLit = {
    Frame("BigRedMess", 1), Frame("EndWSoundButton", 1), Frame("EndZUBButton", 1), Frame("EndExitButton", 1),
    Frame("BigRedButton", 1), Frame("EasterEggButton", 1),
};

// The crew page without the info line, green picture or pizza.
const std::vector<Look> kCrew = {Hide("CrewInfo"), Hide("CrewGreen"), Hide("Pizza")};

const std::vector<Look> kCrewLit = {
    Frame("Orsol", 1), Frame("Pell", 1), Frame("Tove", 1), Frame("Quillan", 1), Frame("Sorrel", 1),
    Frame("Wendal", 1), Frame("EggReturnButton", 1),
};

// Hides all six portraits and the info, and shows the pizza in their place.
const std::vector<Look> kPizza = {
    Hide("Orsol"), Hide("Pell"), Hide("Tove"), Hide("Quillan"), Hide("Sorrel"), Hide("Wendal"),
    Hide("CrewInfo"), Hide("CrewGreen"), ShowAt("Pizza", 0),
};

}  // namespace

const std::vector<SceneCode>& SceneCodes()
{
    // TextSprite fields run reference, name, mask, left, right, top, bottom, font, yellow. So
    // FastFactText sits on FastFact with mask 2, insets 2, 0, 72 and 10, font 2, in black, and
    // ScorePadTextr2 sits on DaScore with mask 2, insets 3, 3, 75 and -75, font 1, in yellow.
    // Intro, About and Egg add nothing, and Game has no entry here.
    static const std::vector<SceneCode> codes = {
        {"Exit",
         {},
         {{"FastFact", "FastFactText", 2, 2, 0, 72, 10, 2, false},
          {"DaScore", "ScorePadTextr2", 2, 3, 3, 75, -75, 1, true}}},
        {"Intro", {}, {}},
        {"About", {}, {}},
        {"Egg", {}, {}},
    };
    return codes;
}

// Fields run name, scene, about, looks, on. A page with an empty `on` gets no -on still.
const std::vector<Page>& Pages()
{
    static const std::vector<Page> pages = {
        {"intro", "Intro", "the two logos on the black stage", {}, {}},
        {"title", "Game", "the title page over the field at the first game start", kTitle, kTitleLit},
        {"title-twitch", "Game", "the title page with lids shut and limbs twitched",
         Join({kTitle, {Frame("LeftEye", 0), Frame("RightEye", 0), Frame("LeftLeg", 1), Frame("RightLeg", 1),
                        Frame("LeftArm", 1), Frame("RightArm", 1)}}),
         {}},
        {"rules", "Game", "the rules page with its OK button", kRules, {Frame("OkButton", 1)}},
        {"hints", "Game", "play starting, both hints up", Join({kGameStart, kTitleClosed, {
             Frame("Spike??", 3), ShowAt("Hint1a", 0), ShowAt("Hint2", 0)}}), {}},
        {"playfield", "Game", "round 2, a frog on the catapult, a bird flying", kInPlay, {Frame("Quit", 1)}},
        {"launch", "Game", "the catapult fired, the frog on the arm's tip",
         Join({kInPlay, {Frame("TheCatapult", 2), ShowAt("Frog03", 0, 78, 401), ShowAt("Slider", 0, 20, 260)}}), {}},
        {"throws", "Game", "a frog in flight, caught by a bird, on the target, on a spike, bitten", kThrows, {}},
        {"pond", "Game", "frogs in the water, fish, the Santa figure", kPond, {}},
        {"gameover", "Game", "the game-over sign at the end of a round",
         Join({kInPlay, {Hide("Frog03"), Frame("Spike??", 0), ShowAt("Sign", 0)}}), {}},
        {"nextround", "Game", "the next-round sign",
         Join({kInPlay, {Hide("Frog03"), Frame("Spike??", 0), ShowAt("Sign", 1)}}), {}},
        {"end", "Exit", "the end screen with score, fact and messages", kEnd, kEndLit},
        {"about", "About", "the About page", {}, {Frame("ReturnButton", 1)}},
        {"crew", "Egg", "the crew page once the portraits have landed", kCrew, kCrewLit},
        {"crew-info", "Egg", "pointing at Tove after ten clicks: info line and green picture",
         Join({kCrew, {Frame("Tove", 1), ShowAt("CrewInfo", 2), ShowAt("CrewGreen", 2)}}), {}},
        {"pizza", "Egg", "the dancing pizza in place of the crew", kPizza, {Frame("Pizza", 1)}},
    };
    return pages;
}

const std::vector<Strip>& Strips()
{
    // Each entry's page field names a page in Pages(), and the sprite is drawn frame by frame in
    // its place on that page.
    static const std::vector<Strip> strips = {
        {"playfield", "Frog03"}, {"playfield", "TheCatapult"}, {"playfield", "Spike02"},
        {"playfield", "Bird00"}, {"playfield", "Alligator01"}, {"playfield", "Eyes"},
        {"playfield", "Fish01"}, {"playfield", "FrogIcon05"}, {"playfield", "Quit"},
        {"playfield", "GotPoints"}, {"pond", "Santa"},
        {"title", "LeftArm"}, {"title", "RightArm"}, {"title", "LeftLeg"}, {"title", "RightLeg"},
        {"title", "LeftEye"}, {"title", "RightEye"}, {"title", "TitlePlay"}, {"title", "TitleRules"},
        {"title", "TitleQuit"}, {"rules", "OkButton"},
        {"end", "BigRedMess"}, {"end", "BigRedButton"}, {"end", "EndWSoundButton"}, {"end", "EndZUBButton"},
        {"end", "EndExitButton"}, {"end", "EasterEggButton"}, {"end", "TalentMess"},
        {"about", "ReturnButton"},
        {"crew", "Tove"}, {"crew-info", "CrewInfo"}, {"crew-info", "CrewGreen"}, {"pizza", "Pizza"},
    };
    return strips;
}
