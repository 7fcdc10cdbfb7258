// The alligator beyond the target, which takes the frogs thrown too far, and
// its eyes, which follow every throw.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void StartAlligator(TScene* scene) {}
void AlligatorIdle(TScene* scene, TGraphicSprite* alligator) {}
void WatchFlight(TScene* scene, TGraphicSprite* frog) {}
void EyesFollow(TScene* scene, TGraphicSprite* eyes) {}
void ReadyAlligator(TScene* scene) {}
void AlligatorBite(TScene* scene) {}
void AlligatorDone(TScene* scene, TGraphicSprite* alligator) {}
void RestEyes(TScene* scene) {}
void EyesRest(TScene* scene, TGraphicSprite* eyes) {}
void EyesPeek(TScene* scene, TGraphicSprite* eyes) {}
void HideAlligatorEyes(TScene* scene) {}
