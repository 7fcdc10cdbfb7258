// The score registration: a click on the end screen's flashing button opens
// the score server's page in the browser, with the score, the round, the
// game's stamp and the two check values in the address; a score server on
// this machine that does not answer yet is started first.
#include <cstdio>
#include <cstring>
#include <string>

#include "casts/TextCast.h"
#include "graphics/Fonts.h"
#include "scenes/Scenes.h"
#include "score/ScoreCheck.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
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

// The line under the buttons that says when no browser came up: in the
// black band below the copyright, the score pad's yellow in the fact's font,
// as wide as the stage less a margin.
constexpr const char* kNoteName = "BrowserNote";
constexpr int kNoteX = 400, kNoteY = 558;
constexpr int kNoteWidth = 760, kNoteHeight = 70;
constexpr int kNoteFont = 2;
constexpr int kNoteTimer = 0;
constexpr int kNotePollMs = 100;

// The game the last click registered, and the game the note speaks of: a
// report that comes after a new game has begun is not shown.
int32_t gClickStamp = -1;
int32_t gNoteStamp = -1;

// The address in lines that each fit the note, broken before its '?' and
// '&' (and, in an address too long for that, anywhere).
std::string BreakAddress(const char* address)
{
    TTextContext dc;
    SelectFontIndex(dc, kNoteFont);
    const int32_t lineHeight = MeasureWrappedText(dc, "A", kNoteWidth);
    auto fits = [&](const std::string& line) { return MeasureWrappedText(dc, line.c_str(), kNoteWidth) <= lineHeight; };
    std::string lines, line;
    for (const char* p = address; *p;) {
        size_t length = 1 + std::strcspn(p + 1, "?&");
        std::string piece(p, length);
        p += length;
        if (!line.empty() && !fits(line + piece)) {
            lines += line + "\n";
            line.clear();
        }
        for (char c : piece) {
            if (!line.empty() && !fits(line + c)) {
                lines += line + "\n";
                line.clear();
            }
            line += c;
        }
    }
    RestoreFont(dc);
    return lines + line;
}

void ShowNote(TGraphicSprite* note, const ScorePageReport& report)
{
    std::string text = report.byHand ? std::string("No web browser opened (") + report.problem +
                                           "). Open this address by hand:\n" + BreakAddress(report.address)
                                     : std::string("The score page was not opened: ") + report.problem + ".";
    static_cast<TTextCast*>(note->Current())->ClearText();
    // Too long even so (an address near its limit): the first line alone.
    if (!note->SetText(text.c_str())) note->SetText(text.substr(0, text.find('\n')).c_str());
    note->Show();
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
    // A score server on this machine is started first when none answers,
    // and the browser watched for failing, and the recording of the run goes
    // to the server as the score's proof, all off the animation, so the end
    // screen keeps moving meanwhile; every click tries again.
    gClickStamp = GameStamp;
    OpenScorePageSoon(address, TakeGameProof());
}

void NewBrowserNote(TScene* scene)
{
    auto* text = new TTextCast(scene->Stage, kNoteName, kNoteWidth, kNoteHeight, kMaskTransparent);
    text->SetFontIndex(kNoteFont);
    text->SetTextColor(kTextYellow);
    auto* note = new TGraphicSprite();
    note->Init(scene->Stage, kNoteName);
    note->AddCastObject(text, kNoteX, kNoteY);
    note->Visible = false;
    scene->AddSprite(note);
}

void StartBrowserNote(TScene* scene)
{
    TGraphicSprite* note = scene->FindSprite(kNoteName);
    // Back from About or the crew page the note stays; after a new game it goes.
    if (gNoteStamp != GameStamp) note->Hide();
    note->SetTimer(kNoteTimer, kNotePollMs, &PollBrowserNote);
}

void PollBrowserNote(TScene*, TGraphicSprite* note)
{
    ScorePageReport report;
    if (TakeScorePageReport(&report) && gClickStamp == GameStamp) {
        gNoteStamp = GameStamp;
        if (report.opened)
            note->Hide();
        else
            ShowNote(note, report);
    }
    note->SetTimer(kNoteTimer, kNotePollMs, &PollBrowserNote);
}
