#pragma once
// The game's scenes and the values the Game and Exit scenes share.
#include <cstdint>

class TStage;
class TScene;
class TGraphicSprite;

// Registers every scene that exists, in the start-up order.
void RegisterScenes(TStage* stage);

// Round = 0 and no cheat mark: the state before the first game of a run.
void ResetGameValues();

extern int32_t Score;
extern int32_t Round;
extern int32_t GameStamp;
extern bool CheatMark;

// The Intro scene ("Opening").
TScene* RegisterIntroScene(TStage* stage);
void IntroPrepare(TScene* scene, bool preparedBefore);
void IntroStart(TScene* scene);
void IntroKeyDown(TScene* scene, void* sender, uint16_t& key, uint16_t shift);
void LogoClicked(TScene* scene, TGraphicSprite* sprite);
void HoldLogos(TScene* scene, TGraphicSprite* sprite);
void HideLogos(TScene* scene, TGraphicSprite* sprite);
void GoToGame(TScene* scene, TGraphicSprite* sprite);
