#pragma once
// The game's scenes. The values the Game and Exit scenes share are in
// scenes/GameValues.h, the Game scene's functions in scenes/Game.h.
#include <cstddef>
#include <cstdint>

#include "scenes/GameValues.h"

class TStage;
class TScene;
class TGraphicSprite;

// Registers every scene that exists, in the start-up order.
void RegisterScenes(TStage* stage);

// What each scene's registration does: creates the scene, adds it to the
// stage and gives it the stage.
TScene* AddNewScene(TStage* stage, const char* name, int framesPerSecond, void (*onPrepare)(TScene*, bool),
                    void (*onStart)(TScene*));

// The Intro scene ("Opening").
TScene* RegisterIntroScene(TStage* stage);
void IntroPrepare(TScene* scene, bool preparedBefore);
void IntroStart(TScene* scene);
void IntroKeyDown(TScene* scene, void* sender, uint16_t& key, uint16_t shift);
void LogoClicked(TScene* scene, TGraphicSprite* sprite);
void HoldLogos(TScene* scene, TGraphicSprite* sprite);
void HideLogos(TScene* scene, TGraphicSprite* sprite);
void GoToGame(TScene* scene, TGraphicSprite* sprite);

// The Exit scene: the end screen after every game ("EndScreen").
TScene* RegisterExitScene(TStage* stage);
void PrepareExitScene(TScene* scene, bool preparedBefore);
void StartExit(TScene* scene);
void ExitKeyDown(TScene* scene, void* sender, uint16_t& key, uint16_t shift);
void ShowFact(TScene* scene, TGraphicSprite* sprite);
void NextTalent(TScene* scene, TGraphicSprite* sprite);
void SlideTalent(TScene* scene, TGraphicSprite* sprite);
void PlayAgain(TScene* scene, TGraphicSprite* button);
void ShowAbout(TScene* scene, TGraphicSprite* button);
void LeaveProgram(TScene* scene, TGraphicSprite* button);
void ShowCrew(TScene* scene, TGraphicSprite* button);
// A button's action runs only while the button is enabled and visible.
bool ButtonActs(TGraphicSprite* button);

// The end screen's own values: the fast fact shown next (0 to 13) and how far
// right of its home each sliding message starts.
extern int32_t FactIndex;
extern int32_t TalentOffset;

// The score registration ("ScoreRegistration"): the check key is read once,
// at start-up, and the flashing button opens the registration page.
void LoadScoreKey();
void RegisterScore(TScene* scene, TGraphicSprite* button);
// The line that says so when no browser came up for the registration: made
// hidden with the scene's sprites, set going at each start, and shown (with
// the address to open by hand) or hidden again by what the opening reports.
void NewBrowserNote(TScene* scene);
void StartBrowserNote(TScene* scene);
void PollBrowserNote(TScene* scene, TGraphicSprite* note);
// The registration address for the game values as they stand now.
void BuildScoreAddress(char* buffer, size_t size);
constexpr size_t kScoreAddressSize = 640;

// The About scene ("About").
TScene* RegisterAboutScene(TStage* stage);
void PrepareAboutScene(TScene* scene, bool preparedBefore);
void StartAbout(TScene* scene);
// Shared by the two pages the end screen calls (About and Egg): Escape or
// Enter, or their return button, go back to the end screen.
void ReturnKeyDown(TScene* scene, void* sender, uint16_t& key, uint16_t shift);
void ReturnClicked(TScene* scene, TGraphicSprite* button);

// The hidden crew scene, "Egg" ("CrewPage").
TScene* RegisterEggScene(TStage* stage);
void PrepareEggScene(TScene* scene, bool preparedBefore);
void StartEgg(TScene* scene);
void FlyInStep(TScene* scene, TGraphicSprite* holder);
void SnapPortrait(TScene* scene, TGraphicSprite* portrait);
void ShowCrewInfo(TScene* scene, TGraphicSprite* portrait);
void HideCrewInfo(TScene* scene, TGraphicSprite* portrait);
void ResetVoices(TScene* scene, TGraphicSprite* sprite);
void CountGreenClick(TScene* scene, TGraphicSprite* portrait);
void ShowPizza(TScene* scene, TGraphicSprite* logo);
void PlayTune(TScene* scene, TGraphicSprite* pizza);
