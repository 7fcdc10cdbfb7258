#include "scenes/GameValues.h"

int32_t Score = 0;
int32_t Round = 0;
int32_t GameStamp = 0;
bool CheatMark = false;

int32_t BullsEyes = 0;
int32_t BirdCount = 0;
int32_t CurrentFrog = -1;
int32_t SliderInterval = 30;
int32_t SliderLag = 0;
bool ReadyToThrow = false;
bool SignShowing = false;
bool BullsEyeLanding = false;
TPoint FrogStart{-1, -1};

bool TitleShowing = false;
bool HintsScheduled = false;
int32_t GameStarts = 0;

int32_t PredictedLandingX = 0;
bool AlligatorWatch = false;
bool AlligatorBusy = false;
int32_t BiteSequence = 0;
TPoint BitePoint;
TGraphicSprite* WatchedFrog = nullptr;
TGraphicSprite* FishPrey[2] = {};
int32_t SpikeHits = 0;

bool SantaFacesRight = true;
bool RightHeld = false;
bool LeftHeld = false;
bool ShiftHeld = false;

// Start-up needs only Round and CheatMark cleared, the two values the end
// screen reads before any game has run; the rest are cleared as well so that
// every start-up in one process (the tests run many) begins a fresh run.
void ResetGameValues()
{
    Score = 0;
    Round = 0;
    GameStamp = 0;
    CheatMark = false;
    BullsEyes = 0;
    BirdCount = 0;
    CurrentFrog = -1;
    SliderInterval = 30;
    SliderLag = 0;
    ReadyToThrow = false;
    SignShowing = false;
    BullsEyeLanding = false;
    FrogStart = TPoint{-1, -1};
    TitleShowing = false;
    HintsScheduled = false;
    GameStarts = 0;
    PredictedLandingX = 0;
    AlligatorWatch = false;
    AlligatorBusy = false;
    BiteSequence = 0;
    BitePoint = TPoint{};
    WatchedFrog = nullptr;
    FishPrey[0] = FishPrey[1] = nullptr;
    SpikeHits = 0;
    SantaFacesRight = true;
    RightHeld = LeftHeld = ShiftHeld = false;
}
