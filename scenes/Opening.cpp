/*
 * Shows two centred logos, then hides them and starts the Game scene. The timers chain on the
 * AggrLogo sprite's slot 0: HoldLogos runs 1600 ms after the start and HideLogos 400 ms later, so
 * the logos show for 2 s and the stage stays blank 500 ms before GoToGame. A click on either logo,
 * or Enter, jumps straight to HideLogos with a click sound. Escape leaves the program.
 */
#include "scenes/Scenes.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

TScene* RegisterIntroScene(TStage* stage)
{
    return AddNewScene(stage, "Intro", 30, &IntroPrepare, &IntroStart);
}

void IntroPrepare(TScene* scene, bool preparedBefore)
{
    scene->Stage->SoundMgr->RegisterSound("Click.wav", false);
    // The click sound is registered at every prepare; the key handler and the two sprites are made
    // only on the first.
    if (preparedBefore) return;
    scene->SetKeyDownHandler(&IntroKeyDown);
    scene->NewCentredGraphicSprite("LargeLogo", "Top2Logo.bmp");
    scene->NewCentredGraphicSprite("AggrLogo", "Top3Aggressive.bmp");
}

void IntroStart(TScene* scene)
{
    TGraphicSprite* large = scene->FindSprite("LargeLogo");
    large->LayoutShift(LayoutVariant::Centre);
    const TRect& stageRect = scene->Stage->StageRect;
    // Only the large logo is clipped, to the whole stage rectangle.
    large->SetClipRect(stageRect.Left, stageRect.Top, stageRect.Right, stageRect.Bottom);
    large->Show();
    large->ClickCallback = &LogoClicked;
    large->Clickable = true;

    TGraphicSprite* aggressive = scene->FindSprite("AggrLogo");
    aggressive->LayoutShift(LayoutVariant::Centre);
    aggressive->Show();
    aggressive->ClickCallback = &LogoClicked;
    aggressive->Clickable = true;
    aggressive->SetTimer(0, 1600, &HoldLogos);
}

void HoldLogos(TScene* scene, TGraphicSprite*) { scene->FindSprite("AggrLogo")->SetTimer(0, 400, &HideLogos); }

void HideLogos(TScene* scene, TGraphicSprite*)
{
    scene->FindSprite("LargeLogo")->Hide();
    TGraphicSprite* aggressive = scene->FindSprite("AggrLogo");
    aggressive->Hide();
    aggressive->SetTimer(0, 500, &GoToGame);
}

void GoToGame(TScene* scene, TGraphicSprite*) { scene->Stage->StartScene("Game"); }

void LogoClicked(TScene* scene, TGraphicSprite* sprite)
{
    // The clicked sprite's own pending timers are cleared before HideLogos sets the 500 ms one to
    // GoToGame.
    sprite->ClearTimers();
    scene->Stage->SoundMgr->PlaySoundByName(scene, sprite, "Click.wav", 3, nullptr);
    HideLogos(scene, sprite);
}

void IntroKeyDown(TScene* scene, void*, uint16_t& key, uint16_t)
{
    // Key codes 27 and 13 are Escape and Enter; Enter acts as a click on the large logo.
    if (key == 27)
        scene->Stage->Exit();
    else if (key == 13)
        LogoClicked(scene, scene->FindSprite("LargeLogo"));
}
