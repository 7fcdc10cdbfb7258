// The two fish that hunt the frogs treading water.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void StartFish(TScene* scene) {}
void PlanFish(TScene* scene, TGraphicSprite* fish) {}
TGraphicSprite* ChoosePrey(TScene* scene) { return nullptr; }
void FishStrike(TScene* scene, TGraphicSprite* fish) {}
void EatFrog(TScene* scene, TGraphicSprite* frog) {}
void FrogEaten(TScene* scene, TGraphicSprite* frog) {}
void SendToBack(TScene* scene, TGraphicSprite* frog) {}
