/*
 * Supports the end-scene tests: it switches scenes and steps the stage until the named scene is
 * current, clicks and points at sprites by name, tracks the sounds started, and reads what the
 * sandbox's xdg-open was given. SetUp opens the sandbox and writes the recording xdg-open before
 * any test starts the game. TearDown shuts the game down before it closes the sandbox. Register
 * chains a click on the register button, the browser's arguments and Split, so tests can compare
 * the address's base with RegistrationBase and its pieces with Expected.
 */
#include "tests/endscenes/EndScenesFixture.h"

#include <cstring>
#include <filesystem>

#include "scenes/Scenes.h"
#include "shell/app/Form.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "web/Settings.h"

namespace {

// Bounds the wait for a scene switch, so a scene that never starts fails the assertion rather than
// stepping without end.
constexpr uint32_t kSwitchLimit = 200;

}  // namespace

std::string RegistrationBase()
{
    // The host is the loopback address, and the port comes from AccountScorePort at call time.
    return "http://127.0.0.1:" + std::to_string(AccountScorePort()) + "/pages/scores/setscore.cfm";
}

Pieces Split(const std::string& address, std::string& base)
{
    // If there is no '?', query is npos, the loop never runs, and base is the whole address with
    // no pieces.
    Pieces pieces;
    size_t query = address.find('?');
    base = address.substr(0, query);
    // Trace for "a?x=1&y": at 1, next is 5, the piece is "x=1" and gives ("x","1"); at 5, next is
    // npos, the piece is "y" and gives ("y",""); at becomes npos and the loop ends.
    for (size_t at = query; at != std::string::npos && at < address.size();) {
        size_t next = address.find('&', at + 1);
        std::string piece = address.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        size_t equals = piece.find('=');
        // A piece without '=' keeps its whole text as the key and gets an empty value.
        pieces.emplace_back(piece.substr(0, equals), equals == std::string::npos ? "" : piece.substr(equals + 1));
        at = next;
    }
    return pieces;
}

Pieces Expected(const std::string& score, const std::string& stamp, const std::string& key2,
                const std::string& round, const std::string& roundkey)
{
    // Order matters, because tests compare whole vectors: game, score, key1, key2, round,
    // roundkey.
    return {{"game", "lilyheave"}, {"score", score}, {"key1", stamp}, {"key2", key2},
            {"round", round},      {"roundkey", roundkey}};
}

void EndScenesTest::SetUp()
{
    sandbox.Open();
    sandbox.WriteFakeProgram("bin/xdg-open", "xdg-open");
}

void EndScenesTest::TearDown()
{
    // The game's teardown runs while the sandbox is still open, and the sandbox closes last.
    GameTest::TearDown();
    sandbox.Close();
}

void EndScenesTest::StartEndScreen(int32_t score, int32_t round, int32_t stamp, bool cheat)
{
    StartUp();
    // Set after StartUp and before the switch, so the end screen finds these values when it
    // starts.
    Score = score;
    Round = round;
    GameStamp = stamp;
    CheatMark = cheat;
    GoTo("Exit");
}

void EndScenesTest::GoTo(const char* name)
{
    TheStage->StartScene(name);
    // When the wait fails, any fatal error caught so far is appended to the message.
    ASSERT_TRUE(RunUntil([&] { return std::strcmp(SceneName(), name) == 0; }, kSwitchLimit)) << fatal;
}

void EndScenesTest::Call(const char* name)
{
    TheStage->CallScene(name);
    ASSERT_TRUE(RunUntil([&] { return std::strcmp(SceneName(), name) == 0; }, kSwitchLimit)) << fatal;
}

TButtonSprite* EndScenesTest::Button(const char* name) const
{
    TGraphicSprite* sprite = Sprite(name);
    // If the sprite is of another kind, the failure message names it.
    EXPECT_EQ(sprite->Kind, kButtonSprite) << name;
    return static_cast<TButtonSprite*>(sprite);
}

void EndScenesTest::ClickOn(const char* name)
{
    ClickSprite(name);
    Run(40);
}

void EndScenesTest::PointAt(const char* name)
{
    const TRect r = StageRectOf(name);
    // Centre of the sprite's stage rectangle, with integer division: Left 10 and Right 21 give x
    // 15.
    MoveMouse((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void EndScenesTest::PointAway() { MoveMouse(2, 2); }

std::vector<std::string> EndScenesTest::NewSounds()
{
    std::vector<std::string> names = SoundNamesSince(soundMark_);
    // The mark moves past what was returned, so each call lists only sounds newer than the last
    // call, and the first call lists everything since start-up.
    soundMark_ += names.size();
    return names;
}

std::vector<std::string> EndScenesTest::SoundQueue() const
{
    std::vector<std::string> names;
    const TSoundMgr* sounds = TheStage->SoundMgr;
    // Entries 0 to QueueLength - 1, with the playing request first.
    for (int i = 0; i < sounds->QueueLength; ++i) names.push_back(sounds->Queue[i].Sound->Name);
    return names;
}

std::vector<std::string> EndScenesTest::NextBrowserArguments()
{
    auto arguments = sandbox.ArgumentsOf("xdg-open");
    // Removing the done marker makes the next call wait for a new run instead of reading this one
    // again.
    std::filesystem::remove(sandbox.root + "/out/xdg-open.done");
    // If xdg-open did not run, this returns a one-element message, so size checks fail with a
    // readable value.
    return arguments.value_or(std::vector<std::string>{"(xdg-open never ran)"});
}

Pieces EndScenesTest::Register(std::string& base)
{
    ClickOn("BigRedButton");
    std::vector<std::string> arguments = NextBrowserArguments();
    EXPECT_EQ(arguments.size(), 1u);
    // With no arguments, Split("") gives an empty base and no pieces.
    return Split(arguments.empty() ? "" : arguments[0], base);
}
