// The score registration: a click on the end screen's flashing button opens
// the score server's page in the browser, with the score, the round, the
// game's stamp and the two check values in the address; a score server on
// this machine that does not answer yet is started first.
#include <cstdio>

#include "scenes/Scenes.h"
#include "score/ScoreCheck.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "web/ProofUpload.h"
#include "web/ScoreServerStarter.h"
#include "web/Settings.h"

namespace {

ScoreKey gScoreKey;
bool gScoreKeyLoaded = false;

constexpr int kAddressPlaces = 9;

// A check value for the address: "-1" for a game the Santa figure took part
// in, which the server must not rank.
void FormatCheck(char* buffer, int32_t value)
{
    if (CheatMark)
        std::snprintf(buffer, 16, "-1");
    else
        FormatDigits(buffer, ScoreCheck(value, GameStamp, gScoreKey), kAddressPlaces, true);
}

}  // namespace

void LoadScoreKey()
{
    char problem[128];
    // The message names the setting but never repeats its value: it is a secret.
    if (!ParseScoreKey(ScoreKeyText(), &gScoreKey, problem, sizeof problem))
        FatalError("The score key LILYFLING_SCORE_KEY cannot be used: ", problem);
    gScoreKeyLoaded = true;
}

void BuildScoreAddress(char* buffer, size_t size)
{
    if (!gScoreKeyLoaded) LoadScoreKey();
    char score[16], stamp[16], round[16], scoreCheck[16], roundCheck[16];
    FormatDigits(score, Score, kAddressPlaces, true);
    FormatDigits(stamp, GameStamp, kAddressPlaces, true);
    FormatDigits(round, Round, kAddressPlaces, true);
    FormatCheck(scoreCheck, Score);
    FormatCheck(roundCheck, Round);
    std::snprintf(buffer, size,
                  "%s/pages/scores/setscore.cfm?game=lilyheave&score=%s&key1=%s&key2=%s&round=%s&roundkey=%s",
                  ScoreServer(), score, stamp, scoreCheck, round, roundCheck);
}

void RegisterScore(TScene*, TGraphicSprite* button)
{
    if (!ButtonActs(button)) return;
    char address[kScoreAddressSize];
    BuildScoreAddress(address, sizeof address);
    // Whether a browser came up is the user's to see; every click tries again.
    // A score server on this machine is started first when none answers,
    // and the recording of the run goes to the server as the score's proof,
    // both off the animation, so the end screen keeps moving meanwhile.
    OpenScorePageSoon(address, TakeGameProof());
}
