#include "scenes/Scenes.h"

int32_t Score = 0;
int32_t Round = 0;
int32_t GameStamp = 0;
bool CheatMark = false;

void RegisterScenes(TStage* stage)
{
    // The order is the registry's order: Intro, Game, About, Exit, Egg. The
    // scenes after the intro join as they are written.
    RegisterIntroScene(stage);
}

void ResetGameValues()
{
    Round = 0;
    CheatMark = false;
}
