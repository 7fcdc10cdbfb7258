#pragma once
// The sources the packer read: the picture list and the scene layouts,
// through the packer's own readers.
#include <string>
#include <vector>

struct ArtRecord {
    std::string scene;
    std::string sprite;
    int x = 0, y = 0;
    bool visible = true;
    int mask = 0;
    std::vector<std::string> pictures;  // as written: "Frog hop (A)", "Bird1rx"
    std::string where;                  // "file:line"
};

// Every record of the five scenes, in the order the packer reads them.
std::vector<ArtRecord> GameLayoutRecords();
// The entries of the picture list as listed, prefixes included ("%Bird1.bmp").
std::vector<std::string> ListedPictureEntries();
