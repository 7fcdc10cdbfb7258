// The catapult and the frog's flight: the next frog hops on, the slider runs
// in the gauge, the throw, the ballistic arc, and the outcome at the wall or
// the water line.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void ScheduleNextFrog(TScene* scene, TGraphicSprite* sprite) {}
void NextFrog(TScene* scene, TGraphicSprite* catapult) {}
void StartSlider(TScene* scene, TGraphicSprite* frog) {}
void Throw(TScene* scene) {}
void StopSlider(TScene* scene) {}
int SliderPower(TScene* scene) { return 0; }
void FireCatapult(TScene* scene, TGraphicSprite* catapult) {}
void LaunchFrog(TScene* scene, TGraphicSprite* frog) {}
int PredictLanding(TGraphicSprite* frog, int vx, int vy, int gravity) { return 0; }
void FrogMoved(TScene* scene, TGraphicSprite* frog) {}
void FrogAtEdge(TScene* scene, TGraphicSprite* frog) {}
void DropOffSpike(TScene* scene, TGraphicSprite* frog) {}
void LandFrog(TScene* scene, TGraphicSprite* frog) {}
void SplashFrog(TScene* scene, TGraphicSprite* frog, int sequence) {}
void FrogInWater(TScene* scene, TGraphicSprite* frog) {}
void TreadWater(TScene* scene, TGraphicSprite* frog) {}
