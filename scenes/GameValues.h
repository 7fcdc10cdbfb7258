#pragma once
// The game values: the state of a game in progress, shared by the Game
// scene's files and read by the end screen. They are program-wide, not
// fields of the scene, so they keep their contents across scene switches.
//
// Each line says when the value is reset:
//   run   - at program start (ResetGameValues, called by start-up)
//   game  - at each game start (StartGame)
//   round - at each round start (StartRound)
// A value with none of these is set where it is used.
//
// Below them: the sprite states kept in UserState, and the timer slots,
// frames and sequences the design fixes, so that no two files reuse one.
#include <cstdint>

#include "graphics/Geometry.h"

class TGraphicSprite;

// ---- Shared with the end screen --------------------------------------------
extern int32_t Score;      // game: 0. Points of the game in progress.
extern int32_t Round;      // run, game: 0. The round in play, 1 for the first.
extern int32_t GameStamp;  // game: a new random positive number of at most six digits.
extern bool CheatMark;     // run, game: false. The hidden figure was called up.

// ---- Rounds, the slider and scoring ------------------------------------------
extern int32_t BullsEyes;       // round: 0. Landings in the target's middle third.
extern int32_t BirdCount;       // round: min(Round - 1, 5). Birds taking part.
extern int32_t CurrentFrog;     // round: -1. FrogGroup index of the frog in play.
extern int32_t SliderInterval;  // game: 30 ms. The Slider's motion interval.
extern int32_t SliderLag;       // Time since the Slider's last step when it stopped.
extern bool ReadyToThrow;       // run: false. The Slider runs and a throw may be made.
extern bool SignShowing;        // round: false. The round-end sign waits for a key.
extern bool BullsEyeLanding;    // The frog on the target scored 100.
extern TPoint FrogStart;        // run: (-1, -1). Where frogs wait; Frog00's home at the first round start.

// ---- Title page and hints ----------------------------------------------------
extern bool TitleShowing;    // run: false. The title or the rules page is up.
extern bool HintsScheduled;  // run: false, never cleared. The hints were scheduled once.
extern int32_t GameStarts;   // run: 0. Starts of the scene; the title page opens at 0.

// ---- Hazards -----------------------------------------------------------------
extern int32_t PredictedLandingX;  // x at which the frog in flight reaches the water line.
extern bool AlligatorWatch;        // The landing lies at or beyond the target's right edge.
extern bool AlligatorBusy;         // round: false. The alligator lies in wait or bites.
extern int32_t BiteSequence;       // 1 biting towards the right, 2 towards the left.
extern TPoint BitePoint;           // Where the alligator bites.
extern TGraphicSprite* WatchedFrog;  // The frog the alligator's eyes follow.
extern TGraphicSprite* FishPrey[2];  // The frog each fish is about to eat, or null.
extern int32_t SpikeHits;          // run: 0. Spikes bloodied in the run; picks the blood picture.

// ---- The hidden figure -----------------------------------------------------
extern bool SantaFacesRight;  // round: true.
extern bool RightHeld;        // round: false. Right arrow held.
extern bool LeftHeld;         // round: false. Left arrow held.
extern bool ShiftHeld;        // round: false. Shift held.

// Every value to its state at program start, as a fresh process has it.
void ResetGameValues();

// ---- Sprite states (UserState) -----------------------------------------------
namespace FrogState {
constexpr int32_t Waiting = 0;        // set at round start
constexpr int32_t Flying = 1;         // on the catapult, and in flight
constexpr int32_t Impaled = 3;        // on a spike
constexpr int32_t SlidingDown = 4;    // down the right wall
constexpr int32_t OnTarget = 5;
constexpr int32_t Splashing = 6;      // into the water
constexpr int32_t TreadingWater = 7;  // fish may take it
constexpr int32_t BeingEaten = 8;     // by a fish
constexpr int32_t Bitten = 9;         // taken by the alligator
constexpr int32_t LeftAlone = 10;     // in the water, never chosen by a fish
constexpr int32_t HoppedOff = 11;     // off the target, hidden
constexpr int32_t Eaten = 12;         // by a fish, last picture shown
}  // namespace FrogState

namespace BirdState {
constexpr int32_t Resting = 0;  // off stage
constexpr int32_t Flying = 1;
constexpr int32_t Grabbing = 2;
constexpr int32_t Carrying = 3;  // a frog, away to the left
constexpr int32_t Falling = 4;   // struck down
constexpr int32_t Dead = 5;      // hidden until the next round
}  // namespace BirdState

// ---- Timer slots -------------------------------------------------------------
// Each sprite has four. Slot 0 is a sprite's own next step unless named here.
namespace Slot {
constexpr int Step = 0;          // twitches, hints, points, launch, hop-off, a bird's entry, ...
constexpr int Pupils = 0;        // RightEye: the pupils follow the pointer
constexpr int Blink = 1;         // RightEye: lids shut and open
constexpr int Fire = 0;          // TheCatapult: the throw's delay
constexpr int RoundFlow = 3;     // TheCatapult: next frog, round end, the sign
constexpr int EyesFollow = 0;    // Eyes: following the frog in flight
constexpr int EyesPeek = 1;      // Eyes: peeking between throws
constexpr int FishRecheck = 1;   // a fish whose prey still splashes
constexpr int SantaControl = 0;  // Santa: the 200 ms control step
constexpr int SantaPose = 1;     // Santa: back from the jump pose
}  // namespace Slot

// ---- Frames (cast indexes) ---------------------------------------------------
namespace TitleFrame {
constexpr int Title = 0;  // "TitlePager1.bmp"
constexpr int Rules = 1;  // "HelpPage2.bmp"
}  // namespace TitleFrame

namespace EyeFrame {
constexpr int Lid = 0;
constexpr int Pupil = 1;
}  // namespace EyeFrame

namespace IconFrame {
constexpr int Waiting = 0;
constexpr int ThisFrog = 1;  // blinks with Waiting through the icon's sequence 0
constexpr int Scored25 = 2;
constexpr int Lost = 3;
constexpr int BullsEye = 4;
}  // namespace IconFrame

namespace FrogFrame {
constexpr int Sitting = 0;  // "Frog hop (A).bmp"
constexpr int Spin = 3;     // the first of the three spin frames
constexpr int Wall = 6;     // "Frog Wall Left.bmp"
}  // namespace FrogFrame

namespace SpikeFrame {
constexpr int Retracted = 0;
constexpr int Extended = 3;
constexpr int FirstBlood = 4;  // 4 to 6, in turn
}  // namespace SpikeFrame

namespace SignFrame {
constexpr int GameOver = 0;
constexpr int NextRound = 1;
}  // namespace SignFrame

namespace PointsFrame {
constexpr int Got25 = 0;
constexpr int Got100 = 1;
}  // namespace PointsFrame

namespace SantaFrame {
constexpr int Right = 0;
constexpr int JumpRight = 1;
constexpr int Left = 2;
constexpr int JumpLeft = 3;
constexpr int CaneRight = 4;  // never shown: the cane's shape for hit tests
constexpr int CaneLeft = 5;
}  // namespace SantaFrame

// ---- Frame sequences (indexes in the order they are built) -----------------
namespace FrogSeq {
constexpr int Hop = 0;              // onto the catapult
constexpr int HopOff = 1;           // off the target
constexpr int Splash = 2;
constexpr int SplashLeftEdge = 3;   // near the target's left edge
constexpr int SplashRightEdge = 4;  // near the target's right edge
constexpr int Tread = 5;            // treading water
constexpr int Scared = 6;
constexpr int TornApart = 7;
}  // namespace FrogSeq

namespace AlligatorSeq {
constexpr int Idle = 0;
constexpr int BiteRight = 1;
constexpr int BiteLeft = 2;
}  // namespace AlligatorSeq

namespace FishSeq {
constexpr int EatRight = 0;
constexpr int EatLeft = 1;
}  // namespace FishSeq

namespace BirdSeq {
constexpr int GrabRight = 0;
constexpr int GrabLeft = 1;
}  // namespace BirdSeq

namespace SpikeSeq {
constexpr int Extend = 0;
constexpr int Retract = 1;
}  // namespace SpikeSeq

// The one sequence of the catapult, the frog icons and the limbs.
constexpr int kOnlySequence = 0;
