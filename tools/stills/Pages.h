#pragma once
// The pages the still tool renders. The Game scene's pages start the Game
// scene as its own code builds it; the other scenes are built from their
// layout records (name, pictures, place, visibility, mask mode), plus the
// sprites that scene's code makes without a record. Each page then makes a
// few changes of frame, visibility and place that put it into one moment of
// the game.
#include <string>
#include <vector>

constexpr int kKeep = -999999;

enum class Vis { Keep, Show, Hide };

// A row of sprites that the scene code creates at fixed places (no record).
struct CodeSprites {
    std::string after;  // created right after this record's sprite; empty: before all records
    std::string name;   // the first name; each next one counts the two-digit suffix up
    std::string picture;
    int count = 1;
    int x = 0, y = 0, dx = 0;  // the first place and the step to the right
    int mask = -1;             // mode the code sets on the cast; -1 leaves it
};

// A text sprite on a picture, as the scene code makes it.
struct TextSprite {
    std::string reference;  // the sprite it sits on; created right after it
    std::string name;
    int mask = 2;
    int left = 0, right = 0, top = 0, bottom = 0;  // insets into the reference's picture
    int font = 0;
    bool yellow = false;  // else black
};

// What the scene's own code adds to its layout records.
struct SceneCode {
    std::string scene;
    std::vector<CodeSprites> code;
    std::vector<TextSprite> texts;
};

// One change a page makes after the scene has started.
struct Look {
    std::string sprites;  // a sprite name, or a pattern where '?' stands for any character
    int frame = -1;       // -1 keeps the frame
    Vis vis = Vis::Keep;
    int x = kKeep, y = kKeep;
    bool clipHome = false;  // draw only inside the sprite's rectangle at home, frame 0
    std::string text;       // for text sprites
};

struct Page {
    std::string name;
    std::string scene;
    std::string about;      // one line for --list
    std::vector<Look> looks;
    std::vector<Look> on;   // the second still ("<name>-on"): buttons lit; none when empty
};

// A frame strip: every frame of one sprite in turn, in its place on a page,
// side by side, to see that the frames line up.
struct Strip {
    std::string page;
    std::string sprite;
};

const std::vector<SceneCode>& SceneCodes();
const std::vector<Page>& Pages();
const std::vector<Strip>& Strips();

// A layout record as the stills need it: the sprite and the pictures it shows.
struct LayoutSprite {
    std::string sprite;
    std::vector<std::string> pictures;
    std::string where;  // "file:line"
};

// The records of one scene's layout file, in order; throws std::runtime_error
// with file and line for a file it cannot read.
std::vector<LayoutSprite> ReadSceneLayout(const std::string& layoutDir, const std::string& scene);
