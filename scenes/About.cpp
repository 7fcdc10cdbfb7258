// The About scene: a still page about the studio with one button back to the
// end screen. The key and return handlers here serve the crew page as well.
#include "scenes/Scenes.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

TScene* RegisterAboutScene(TStage* stage)
{
    return AddNewScene(stage, "About", 30, &PrepareAboutScene, &StartAbout);
}

void PrepareAboutScene(TScene* scene, bool preparedBefore)
{
    scene->Stage->SoundMgr->RegisterSound("Click.wav", false);
    if (preparedBefore) return;
    scene->SetKeyDownHandler(&ReturnKeyDown);
    scene->NewCentredGraphicSprite("ZUBMess2", "ZUBMess2.bmp");
    scene->NewCentredGraphicSprite("ZUBMessHdr", "Top3Aggressive.bmp");
    scene->NewCentredGraphicSprite("ZUBAddress", "ZUBAddress.bmp");
    scene->NewCentredGraphicSprite("ZUBLogo", "Top2Logo.bmp");
    scene->NewCentredButtonSprite("ReturnButton", "OtherOK1.bmp", "OtherOK2.bmp")->ClickCallback = &ReturnClicked;
}

void StartAbout(TScene* scene) { scene->LayoutShiftAll(); }

void ReturnKeyDown(TScene* scene, void*, uint16_t& key, uint16_t)
{
    if (key == VK_ESCAPE || key == VK_RETURN) scene->ReturnToCaller();
}

void ReturnClicked(TScene* scene, TGraphicSprite* button)
{
    if (!ButtonActs(button)) return;
    static_cast<TButtonSprite*>(button)->PlayClickSound();
    scene->ReturnToCaller();
}
