// The rules of the game: rounds of ten frogs, the points on the target, the
// score board and the frog icons, the round-end sign and the way to the next
// round or to the end screen.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

void StartRound(TScene* scene) {}
void StartPlay(TScene* scene) {}
void SpikesOut(TScene* scene, TGraphicSprite* platform) {}
void ScoreLanding(TScene* scene, TGraphicSprite* frog) {}
void HopOffTarget(TScene* scene, TGraphicSprite* frog) {}
void FrogGone(TScene* scene, TGraphicSprite* frog) {}
void FrogLost(TScene* scene) {}
void MarkFrogIcon(int frame) {}
void EndRound(TScene* scene, TGraphicSprite* catapult) {}
void ShowRoundSign(TScene* scene, TGraphicSprite* catapult) {}
void AwaitSign(TScene* scene, TGraphicSprite* catapult) {}
void ShowScore(TScene* scene) {}
void ShowRound(TScene* scene) {}
void AddScore(TScene* scene, int points) {}
void ShowPoints(TScene* scene, int points) {}
void HidePoints(TScene* scene, TGraphicSprite* sprite) {}
void ShowSign(TScene* scene, bool next) {}
void HideSign(TScene* scene) {}
void ResetFrogIcons(TScene* scene) {}
void ResetFrogs(TScene* scene) {}
