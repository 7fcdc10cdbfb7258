#pragma once
// Watches a game as it runs and tells what happened in it: the scenes in
// the order they started, every frog's fate in every round of every game,
// the birds the hidden figure struck, each game's values at its end and the
// registration addresses the end screen opened. lily_replay prints this as a
// replay's outcome; lily_autoplay checks its play against it.
#include <cstdint>
#include <string>
#include <vector>

class TGraphicSprite;

// How one frog of a round fared: "100" or "25" on the target, "water",
// "gator", "bird", "fish" after "water", "spike" or "wall" before where it
// then came down ("spike+gator"), "flying" when the round stopped with it in
// the air, "catapult" when it stopped with the frog waiting on the catapult,
// "-" when the frog never came on.
struct RoundSeen {
    int round = 0;
    std::vector<std::string> fates;
    int bullsEyes = 0;
};

struct GameSeen {
    std::vector<RoundSeen> rounds;
    int score = 0;
    int round = 0;
    int gameStamp = 0;
    bool cheatMark = false;
    int birdsStruck = 0;   // by the hidden figure's cane
    bool over = false;     // the Game scene has ended
};

// The game values as a game handed them to its end screen: what the end
// screen shows and registers, and what a proof of that game must replay to.
struct EndScreenSeen {
    int score = 0;
    int round = 0;
    int gameStamp = 0;
    bool cheatMark = false;
};

class GameWatch {
public:
    GameWatch();
    ~GameWatch();
    GameWatch(const GameWatch&) = delete;
    GameWatch& operator=(const GameWatch&) = delete;

    // After every step and every input event.
    void Look();
    // Ends the game and round in progress, as at the end of a replay.
    void Finish();

    // The outcome, one line per item (see lily_replay --help).
    std::vector<std::string> Report() const;

    std::vector<std::string> scenes;
    std::vector<GameSeen> games;
    // Every address the end screen's registration button opened, in order.
    // The button's browser launch is replaced by noting the address.
    std::vector<std::string> registrations;
    // Every game that reached its end screen, in order.
    std::vector<EndScreenSeen> endScreens;

private:
    struct FrogTrack {
        std::vector<int32_t> states;  // the states it went through after waiting
        bool bullsEye = false;
        bool takenByBird = false;
        bool launched = false;
    };
    void LookAtGame();
    void EndRound();
    void EndGame();
    static std::string Fate(const FrogTrack& frog);

    const void* scene_ = nullptr;  // the scene current at the last look
    bool inGame_ = false;
    int round_ = 0;                // the round being watched, 0 before the first
    FrogTrack frogs_[10];
    int32_t birdStates_[5] = {};
};

// The fate strings of a round joined by spaces.
std::string JoinFates(const std::vector<std::string>& fates);
