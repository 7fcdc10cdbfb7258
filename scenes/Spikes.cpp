// The six spikes on the right-hand wall: out while a round is played, in at
// its end, and bloodied by the frogs they impale.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void SpikesExtend(TScene* scene) {}
void SpikesRetract(TScene* scene) {}
bool ImpaleTest(TScene* scene, TGraphicSprite* frog) { return false; }
