// The birds that fly back and forth from round 2 on and snatch frogs out of
// the air.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void ResetBirds(TScene* scene) {}
void FlyIn(TScene* scene, TGraphicSprite* bird) {}
void FlyBird(TScene* scene, TGraphicSprite* bird, bool turningBack) {}
void BirdAtEdge(TScene* scene, TGraphicSprite* bird) {}
bool BirdCatchTest(TScene* scene, TGraphicSprite* frog) { return false; }
void BirdGrab(TScene* scene, TGraphicSprite* bird) {}
void BirdCarryOff(TScene* scene, TGraphicSprite* bird) {}
void BirdGone(TScene* scene, TGraphicSprite* bird) {}
void BirdStruck(TScene* scene, TGraphicSprite* bird) {}
void BirdFall(TScene* scene, TGraphicSprite* bird) {}
