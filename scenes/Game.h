#pragma once
// The Game scene: the play field with the title and rules pages, the
// catapult, the target, the frogs and the hazards. Each concern has its own
// file; this header names every callback and helper the files call in one
// another, grouped by the file that defines it.
//
// Callbacks that the engine calls take (scene, sprite); those that the design
// also calls directly with no sprite take the sprite as a last argument that
// defaults to null, so one function serves both.
#include <cstdint>

#include "platform/Platform.h"
#include "scenes/GameValues.h"

class TStage;
class TScene;
class TGraphicSprite;
class TSpriteGroup;

// The families of like sprites, made with the scene and reached by index.
extern TSpriteGroup* SkyGroup;       // Sky00 to Sky19
extern TSpriteGroup* WeedsGroup;     // Weeds00 to Weeds09
extern TSpriteGroup* FrogIconGroup;  // FrogIcon00 to FrogIcon09
extern TSpriteGroup* SpikeGroup;     // Spike05 down to Spike00
extern TSpriteGroup* BirdGroup;      // Bird00 to Bird04
extern TSpriteGroup* FrogGroup;      // Frog00 to Frog09
extern TSpriteGroup* FishGroup;      // Fish01, Fish02

// ---- GameScene.cpp: construction, layout and key routing ------------------
TScene* RegisterGameScene(TStage* stage);
void PrepareGameScene(TScene* scene, bool preparedBefore);
void StartGame(TScene* scene);
void LayoutGameScene(TScene* scene);
void GameKeyDown(TScene* scene, void* sender, uint16_t& key, TShiftState shift);
void GameKeyUp(TScene* scene, void* sender, uint16_t& key, TShiftState shift);
void GameMouseDown(TScene* scene);
void HandleGameKey(TScene* scene, uint16_t key);
void QuitClicked(TScene* scene, TGraphicSprite* button);
void WrapCloud(TScene* scene, TGraphicSprite* cloud);
// Plays a sound of the scene for the sprite named, with no completion callback.
void PlayGameSound(TScene* scene, TGraphicSprite* sprite, const char* name, int priority);
// Where the named sprite's picture shows on the stage.
TRect SpriteStageRect(TScene* scene, const char* name);

// ---- TitlePage.cpp: title page, rules and hints ----------------------------
void ShowTitleOrPlay(TScene* scene);
void ShowTitlePage(TScene* scene, int page);
void HideTitlePage(TScene* scene);
void AdvanceTitlePage(TScene* scene, TGraphicSprite* sprite = nullptr);
void TitleRulesClicked(TScene* scene, TGraphicSprite* button);
void TitleQuitClicked(TScene* scene, TGraphicSprite* button);
void Twitch(TScene* scene, TGraphicSprite* limb);
void BlinkShut(TScene* scene, TGraphicSprite* eye);
void BlinkOpen(TScene* scene, TGraphicSprite* eye);
void TrackPupils(TScene* scene, TGraphicSprite* eye);
void PupilToward(TGraphicSprite* eye);
void ScheduleHints(TScene* scene, int delay);
void ShowHint1(TScene* scene, TGraphicSprite* hint);
void ShowHint2(TScene* scene, TGraphicSprite* hint);
void HideHints(TScene* scene, TGraphicSprite* sprite = nullptr);

// ---- Catapult.cpp: the catapult and the frog's flight ----------------------
void ScheduleNextFrog(TScene* scene, TGraphicSprite* sprite = nullptr);
void NextFrog(TScene* scene, TGraphicSprite* catapult);
void StartSlider(TScene* scene, TGraphicSprite* frog = nullptr);
void Throw(TScene* scene);
void StopSlider(TScene* scene);
int SliderPower(TScene* scene);
void FireCatapult(TScene* scene, TGraphicSprite* catapult);
void LaunchFrog(TScene* scene, TGraphicSprite* frog);
int PredictLanding(TGraphicSprite* frog, int vx, int vy, int gravity);
void FrogMoved(TScene* scene, TGraphicSprite* frog);
void FrogAtEdge(TScene* scene, TGraphicSprite* frog);
void DropOffSpike(TScene* scene, TGraphicSprite* frog);
void LandFrog(TScene* scene, TGraphicSprite* frog);
void SplashFrog(TScene* scene, TGraphicSprite* frog, int sequence);
void FrogInWater(TScene* scene, TGraphicSprite* frog);
void TreadWater(TScene* scene, TGraphicSprite* frog);

// ---- Scoring.cpp: the target, scoring and rounds ---------------------------
void StartRound(TScene* scene);
void StartPlay(TScene* scene);
void SpikesOut(TScene* scene, TGraphicSprite* platform);
void ScoreLanding(TScene* scene, TGraphicSprite* frog);
void HopOffTarget(TScene* scene, TGraphicSprite* frog);
void FrogGone(TScene* scene, TGraphicSprite* frog);
void FrogLost(TScene* scene);
void MarkFrogIcon(int frame);
void EndRound(TScene* scene, TGraphicSprite* catapult);
void ShowRoundSign(TScene* scene, TGraphicSprite* catapult);
void AwaitSign(TScene* scene, TGraphicSprite* catapult);
void ShowScore(TScene* scene);
void ShowRound(TScene* scene);
void AddScore(TScene* scene, int points);
void ShowPoints(TScene* scene, int points);
void HidePoints(TScene* scene, TGraphicSprite* sprite = nullptr);
void ShowSign(TScene* scene, bool next);
void HideSign(TScene* scene);
void ResetFrogIcons(TScene* scene);
void ResetFrogs(TScene* scene);

// ---- Spikes.cpp ---------------------------------------------------------------
void SpikesExtend(TScene* scene);
void SpikesRetract(TScene* scene);
bool ImpaleTest(TScene* scene, TGraphicSprite* frog);

// ---- Birds.cpp ----------------------------------------------------------------
void ResetBirds(TScene* scene);
void FlyIn(TScene* scene, TGraphicSprite* bird);
void FlyBird(TScene* scene, TGraphicSprite* bird, bool turningBack);
void BirdAtEdge(TScene* scene, TGraphicSprite* bird);
bool BirdCatchTest(TScene* scene, TGraphicSprite* frog);
void BirdGrab(TScene* scene, TGraphicSprite* bird);
void BirdCarryOff(TScene* scene, TGraphicSprite* bird);
void BirdGone(TScene* scene, TGraphicSprite* bird);
void BirdStruck(TScene* scene, TGraphicSprite* bird);
void BirdFall(TScene* scene, TGraphicSprite* bird);

// ---- Fish.cpp -----------------------------------------------------------------
void StartFish(TScene* scene);
void PlanFish(TScene* scene, TGraphicSprite* fish);
TGraphicSprite* ChoosePrey(TScene* scene);
void FishStrike(TScene* scene, TGraphicSprite* fish);
void EatFrog(TScene* scene, TGraphicSprite* frog);
void FrogEaten(TScene* scene, TGraphicSprite* frog);
void SendToBack(TScene* scene, TGraphicSprite* frog);

// ---- Alligator.cpp: the alligator and its eyes -----------------------------
void StartAlligator(TScene* scene);
void AlligatorIdle(TScene* scene, TGraphicSprite* alligator = nullptr);
void WatchFlight(TScene* scene, TGraphicSprite* frog);
void EyesFollow(TScene* scene, TGraphicSprite* eyes);
void ReadyAlligator(TScene* scene);
void AlligatorBite(TScene* scene);
void AlligatorDone(TScene* scene, TGraphicSprite* alligator);
void RestEyes(TScene* scene);
void EyesRest(TScene* scene, TGraphicSprite* eyes);
void EyesPeek(TScene* scene, TGraphicSprite* eyes);
void HideAlligatorEyes(TScene* scene);

// ---- Santa.cpp: the hidden figure --------------------------------------------
void ToggleSanta(TScene* scene);
void SantaKey(TScene* scene, uint16_t key);
void ResetSanta(TScene* scene);
void SantaControl(TScene* scene, TGraphicSprite* santa = nullptr);
void SantaPoseBack(TScene* scene, TGraphicSprite* santa);
void SantaJump(TGraphicSprite* santa, int dx, int dy);
void SantaMoved(TScene* scene, TGraphicSprite* santa);
void SantaHitBirds(TScene* scene, TGraphicSprite* santa);
void SantaHitTarget(TScene* scene, TGraphicSprite* santa);
void SantaAtEdge(TScene* scene, TGraphicSprite* santa);
void SantaLand(TScene* scene, TGraphicSprite* santa);
