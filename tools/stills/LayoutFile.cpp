// The packer's own layout reader, kept in a file of its own: its header and
// the engine's both name a kMaxSpriteName.
#include "PackerInputs.h"
#include "Pages.h"

std::vector<LayoutSprite> ReadSceneLayout(const std::string& layoutDir, const std::string& scene)
{
    std::vector<LayoutSprite> sprites;
    for (const LayoutRecord& r : ReadLayout(layoutDir + "/" + scene + ".txt", scene))
        sprites.push_back(LayoutSprite{r.sprite, r.pictures, r.where});
    if (sprites.empty()) throw std::runtime_error(layoutDir + "/" + scene + ".txt: no records");
    return sprites;
}
