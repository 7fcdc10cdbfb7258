#pragma once
// The Game scene in play, as a player plays it: past the title page, frogs
// thrown with a key at the power the slider stands at, followed step by step
// from the throw to their fate, and whole rounds played to their sign.
//
//   class MyTest : public PlayTest {};
//   TEST_F(MyTest, ...) {
//       EnterPlay();                      // the title page turned with Space
//       ASSERT_TRUE(AwaitThrow());        // the first frog on the catapult
//       Flight f = ThrowAndFollow(27);    // a throw of speed 27, to its fate
//       EXPECT_EQ(f.fate, FrogState::OnTarget);
//   }
//
// The slider is set as a player would stop it: just after one of its steps
// it is placed at the height that gives the power, and the key is pressed in
// the same millisecond, so the throw goes with exactly that power.
#include <vector>

#include "tests/game/GameFixture.h"

// True from the catapult until the frog's fate is known.
bool OnItsWay(const TGraphicSprite* frog);

class PlayTest : public GameTest {
protected:
    // ---- Getting to play ----------------------------------------------------
    // EnterGame and Space on the title page: play begins.
    void EnterPlay(int screenWidth = 1024, int screenHeight = 768, uint32_t seed = 1);
    // Steps until a frog sits on the catapult with the slider running.
    bool AwaitThrow(uint32_t limitMs = 10000);

    // ---- The slider and the throw --------------------------------------------
    TGraphicSprite* Frog() const;  // the frog in play
    TGraphicSprite* Slider() const { return Sprite("Slider"); }
    int Power() { return SliderPower(Scene()); }
    // The horizontal speed of a throw at this power on this screen.
    static int SpeedFor(int power);
    // The lowest power that throws with speed vx.
    static int PowerFor(int vx);
    // The middle of the slider heights in the gauge that give this power.
    int SliderYFor(int power) const;
    // Waits for the slider's next step, places it at the power and presses key.
    void ThrowAtPower(int power, uint16_t key = VK_SPACE);
    void ThrowAtSpeed(int vx, uint16_t key = VK_SPACE) { ThrowAtPower(PowerFor(vx), key); }
    // From round 2 on: waits, with the slider running, until no flying bird
    // can reach the path of a throw at speed vx before the frog passes.
    void AwaitBirdsClearOf(int vx, uint32_t limitMs = 60000);
    // Where a flying bird, or one about to fly in, will be in `ms`.
    int BirdXAfter(const TGraphicSprite* bird, int ms) const;

    // ---- A flight, from the throw to the fate -----------------------------------
    struct Flight {
        int vx = 0;                 // horizontal speed at the launch
        int predicted = 0;          // PredictedLandingX at the launch
        uint32_t launchedAt = 0;    // virtual clock
        uint32_t judgedAt = 0;      // when its fate was known
        TPoint launch;              // where the flight began
        std::vector<TPoint> steps;  // where each physics step put it
        TPoint judged;              // where its last step put it: where its fate was judged
        int fate = -1;              // its UserState then
        bool hidden = false;        // taken by a bird, or by the alligator
        bool launched = false;
        bool judgedInTime = false;
    };
    // Follows the frog in play after a throw until its fate is known.
    Flight FollowFlight(uint32_t limitMs = 8000);
    Flight ThrowAndFollow(int vx, uint16_t key = VK_SPACE);

    // ---- Rounds ---------------------------------------------------------------
    // Throws the round's remaining frogs at these speeds, clear of the birds,
    // and steps until the round's sign shows.
    void PlayRound(const std::vector<int>& speeds);
    // Plays rounds with two bull's-eyes each until round `round` has begun:
    // it returns in the step of the round's start.
    void PlayToRound(int round);
};

// Landing speeds of the round's spots on the field, from the catapult at
// (78, 401): a frog of speed vx <= 33 lands at x = 78 + 21 vx.
namespace Speed {
constexpr int Short = 8;          // into the water, half-way to the target
constexpr int OnTarget = 25;      // 25 points
constexpr int BullsEye = 27;      // the left one of the two in the middle third
constexpr int BullsEye2 = 28;
constexpr int PastTarget = 31;    // to the alligator
constexpr int WallAndWater = 34;  // the wall and the water line in one step
constexpr int WallLow = 38;       // the wall below the spikes
constexpr int OnSpike = 42;       // the wall on one spike
constexpr int OnTwoSpikes = 40;   // the wall between two spikes
}  // namespace Speed
