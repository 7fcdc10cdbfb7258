/*
 * Registers the program's five scenes on the stage. AddNewScene is the shared step behind each
 * registration: it builds a scene from its name, frame rate and prepare and start callbacks, and
 * adds it to the stage.
 */
#include "scenes/Scenes.h"

#include "scenes/Game.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

void RegisterScenes(TStage* stage)
{
    // The order is the registry's order: Intro, Game, About, Exit, Egg.
    RegisterIntroScene(stage);
    RegisterGameScene(stage);
    RegisterAboutScene(stage);
    RegisterExitScene(stage);
    RegisterEggScene(stage);
}

TScene* AddNewScene(TStage* stage, const char* name, int framesPerSecond, void (*onPrepare)(TScene*, bool),
                    void (*onStart)(TScene*))
{
    TScene* scene = new TScene(name, framesPerSecond, onPrepare, onStart);
    stage->AddScene(scene);
    scene->Stage = stage;
    return scene;
}
