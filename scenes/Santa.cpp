// The hidden figure: Ctrl+X calls it up, the arrows turn it, Shift makes it
// climb; its cane strikes birds down, and calling it up marks the game.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void ToggleSanta(TScene* scene) {}
void SantaKey(TScene* scene, uint16_t key) {}
void ResetSanta(TScene* scene) {}
void SantaControl(TScene* scene, TGraphicSprite* santa) {}
void SantaPoseBack(TScene* scene, TGraphicSprite* santa) {}
void SantaJump(TGraphicSprite* santa, int dx, int dy) {}
void SantaMoved(TScene* scene, TGraphicSprite* santa) {}
void SantaHitBirds(TScene* scene, TGraphicSprite* santa) {}
void SantaHitTarget(TScene* scene, TGraphicSprite* santa) {}
void SantaAtEdge(TScene* scene, TGraphicSprite* santa) {}
void SantaLand(TScene* scene, TGraphicSprite* santa) {}
