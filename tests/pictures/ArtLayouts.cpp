// Kept apart from the engine headers: the packer's header has a
// kMaxSpriteName of its own.
#include "ArtLayouts.h"

#include "PackerInputs.h"

namespace {

const std::string kAssets = std::string(LILY_SOURCE_DIR) + "/assets/";

}  // namespace

std::vector<ArtRecord> GameLayoutRecords()
{
    std::vector<ArtRecord> all;
    for (const char* scene : {"Intro", "Game", "About", "Exit", "Egg"}) {
        for (const LayoutRecord& r : ReadLayout(kAssets + "layout/" + scene + ".txt", scene))
            all.push_back(ArtRecord{r.scene, r.sprite, r.x, r.y, r.visible != 0, r.mask, r.pictures, r.where});
    }
    return all;
}

std::vector<std::string> ListedPictureEntries()
{
    std::vector<std::string> entries;
    for (const ListedPicture& p : ReadPictureList(kAssets + "picture-list.txt")) entries.push_back(p.entryName);
    return entries;
}
