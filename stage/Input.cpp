/*
 * Routes window input to the stage. Keys go straight to the current scene's handlers. Pointer
 * events are mapped into stage coordinates and stored as the pointer, press and release positions,
 * which the scene's Tick reads later. PressSeen gates releases, so a release is recorded only
 * after a press.
 */
#include "stage/Scene.h"
#include "stage/Stage.h"

void TStage::KeyDown(void* sender, uint16_t& key, TShiftState shift)
{
    // Shift+Return is swallowed here and never reaches the scene's key-down handler; a plain
    // Return still does.
    if (key == VK_RETURN && (shift & ssShift)) return;
    if (CurrentScene && CurrentScene->OnKeyDown) CurrentScene->OnKeyDown(CurrentScene, sender, key, shift);
}

void TStage::KeyUp(void* sender, uint16_t& key, TShiftState shift)
{
    if (CurrentScene && CurrentScene->OnKeyUp) CurrentScene->OnKeyUp(CurrentScene, sender, key, shift);
}

void TStage::MouseMove(void*, TShiftState, int x, int y) { PointerPosition = WindowToStage(TPoint{x, y}); }

void TStage::MouseDown(void*, TMouseButton, TShiftState, int x, int y)
{
    // MouseUp checks this flag, and SwitchScene clears it, so only a press made since the last
    // scene switch lets a release be recorded.
    PressSeen = true;
    PressPosition = WindowToStage(TPoint{x, y});
}

void TStage::MouseUp(void*, TMouseButton, TShiftState, int x, int y)
{
    // A release whose press belonged to the previous scene must not click
    // anything on the new one.
    if (!PressSeen) return;
    ReleasePosition = WindowToStage(TPoint{x, y});
}
