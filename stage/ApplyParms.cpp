/*
 * Applies each saved sprite record to the matching sprite of a scene, skipping sprites that keep
 * their position or have no record; always returns true.
 */
#include "resources/SaveParms.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

bool TSaveParms::ApplyToScene(TScene* scene)
{
    for (int i = 0; i < scene->SpriteCount; ++i) {
        TGraphicSprite* sprite = scene->Sprites[i];
        if (sprite->KeepsPosition) continue;
        const SpriteParmEntry* record = FindSprite(sprite->Name);
        if (!record) continue;
        sprite->ApplyParms(record->X, record->Y, record->Visible != 0, record->MaskMode);
    }
    return true;
}
