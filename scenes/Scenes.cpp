#include "scenes/Scenes.h"

#include "stage/Scene.h"
#include "stage/Stage.h"

int32_t Score = 0;
int32_t Round = 0;
int32_t GameStamp = 0;
bool CheatMark = false;

void RegisterScenes(TStage* stage)
{
    // The order is the registry's order: Intro, Game, About, Exit, Egg. The
    // Game scene joins between the first two as it is written.
    RegisterIntroScene(stage);
    RegisterAboutScene(stage);
    RegisterExitScene(stage);
    RegisterEggScene(stage);
}

void ResetGameValues()
{
    Round = 0;
    CheatMark = false;
}

TScene* AddNewScene(TStage* stage, const char* name, int framesPerSecond, void (*onPrepare)(TScene*, bool),
                    void (*onStart)(TScene*))
{
    TScene* scene = new TScene(name, framesPerSecond, onPrepare, onStart);
    stage->AddScene(scene);
    scene->Stage = stage;
    return scene;
}
