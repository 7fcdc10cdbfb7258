/*
 * Registers scenes with the stage and switches between them. StartScene, CallScene and GotoScene
 * only record a pending scene and its return scene. SwitchScene makes the change: it stops the old
 * scene, starts the new one and clears the recorded mouse state. Activate loads the stage
 * parameters, creates the drawing surface and queues the first scene.
 */
#include "resources/SaveParms.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

void TStage::AddScene(TScene* scene)
{
    // Scenes beyond kMaxScenes are ignored.
    if (SceneCount >= kMaxScenes) return;
    Scenes[SceneCount++] = scene;
}

int TStage::FindScene(const char* name) const
{
    int found = -1;
    for (int i = 0; i < SceneCount; ++i)
        if (SameName(Scenes[i]->Name, name)) found = i;
    return found;
}

TScene* TStage::StartScene(const char* name)
{
    int i = FindScene(name);
    if (i < 0) FatalError("Unable to find and start scene ", name);
    SetNextScene(Scenes[i], nullptr);
    return Scenes[i];
}

TScene* TStage::CallScene(const char* name)
{
    int i = FindScene(name);
    if (i < 0) FatalError("Unable to find and start scene ", name);
    // The current scene becomes the new scene's return target, which ReturnToCaller uses.
    SetNextScene(Scenes[i], CurrentScene);
    return Scenes[i];
}

void TStage::GotoScene(TScene* scene) { SetNextScene(scene, nullptr); }

void TStage::SetNextScene(TScene* scene, TScene* returnScene)
{
    PendingScene = scene;
    PendingReturnScene = returnScene;
}

bool TScene::ReturnToCaller()
{
    if (!ReturnScene) FatalError("Unknown return scene from ", Name);
    // Going back goes through GotoScene, so the caller restarts with no return scene of its own.
    Stage->GotoScene(ReturnScene);
    return true;
}

void TStage::SwitchScene()
{
    if (CurrentScene) {
        CurrentScene->Stop();
        LogCheckpoint("End of Scene ", CurrentScene->Name);
        CurrentScene = nullptr;
    }
    CurrentScene = PendingScene;
    // PendingScene must be non-null here; it is dereferenced without a check.
    CurrentScene->ReturnScene = PendingReturnScene;
    PendingScene = nullptr;
    PendingReturnScene = nullptr;
    // The whole stage is marked for redraw before the new scene starts, then redrawn once Start
    // has run.
    InvalidateStage();
    CurrentScene->Start();
    RedrawUpdateAreas();
    // A click belongs to the scene it was made in: one that no sprite took
    // must not press a button or turn a page of the scene that follows.
    PressSeen = false;
    // -1 marks no press and no release, so Tick sends no stale press to the new scene's
    // OnMouseDown.
    PressPosition = TPoint{-1, -1};
    ReleasePosition = TPoint{-1, -1};
}

TScene* TStage::Activate(const char* firstSceneName)
{
    TSaveParms* parms = new TSaveParms();
    if (!parms->LoadFromResource("Parms")) FatalError("Unable to read stage parameters.\n");
    TheStageParms = parms;

    CreateFilledDib(Surface, Window->ClientWidth(), Window->ClientHeight(), Depth, BackgroundColor != 0);
    // Closes the start-up bitmap context that the constructor left open.
    LoadingContextOpen = false;

    TScene* first = nullptr;
    // With a null name no scene is queued and null is returned.
    if (firstSceneName) first = StartScene(firstSceneName);
    LogCheckpoint("Activation of Stage");
    return first;
}
