#include "tests/endscenes/EndScenesFixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "casts/TextCast.h"
#include "graphics/DibBitmap.h"
#include "graphics/Fonts.h"
#include "scenes/Scenes.h"
#include "shell/Layout.h"
#include "shell/Threads.h"
#include "shell/app/Form.h"
#include "sound/Sound.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// The packed sounds, read once: name and samples.
struct KnownSound {
    std::string name;
    std::vector<uint8_t> data;
};

const std::vector<KnownSound>& KnownSounds()
{
    static std::vector<KnownSound> sounds;
    if (!sounds.empty()) return sounds;
    const char* source = std::getenv("LILYFLING_SOURCE_DIR");
    std::ifstream list(std::string(source ? source : ".") + "/assets/sound-list.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        TSound sound((line + ".wav").c_str());
        sounds.push_back({line + ".wav", std::vector<uint8_t>(sound.Data, sound.Data + sound.DataSize)});
    }
    return sounds;
}

}  // namespace

void EndScenesTest::SetUp()
{
    LaunchTest::SetUp();
    WriteFakeProgram("bin/xdg-open", "xdg-open");
    Score = Round = GameStamp = 0;
    CheatMark = false;
}

void EndScenesTest::TearDown()
{
    delete TheStage;
    TheStage = nullptr;
    SetEngineStage(nullptr);
    SetLayoutExcess(0, 0);
    LaunchTest::TearDown();
}

void EndScenesTest::StartUp(int screenWidth, int screenHeight)
{
    platform.app.screen = ScreenInfo{screenWidth, screenHeight, 24};
    form = new TForm1();
    window = &platform.app.window;
    Step();
    ASSERT_EQ(CurrentName(), "Intro");
}

void EndScenesTest::StartEndScreen(int32_t score, int32_t round, int32_t stamp, bool cheat)
{
    StartUp();
    Score = score;
    Round = round;
    GameStamp = stamp;
    CheatMark = cheat;
    GoTo("Exit");
}

void EndScenesTest::GoTo(const char* name)
{
    TheStage->StartScene(name);
    platform.clock.Advance(1);
    Step();
    ASSERT_EQ(CurrentName(), name);
}

void EndScenesTest::Call(const char* name)
{
    TheStage->CallScene(name);
    platform.clock.Advance(1);
    Step();
    ASSERT_EQ(CurrentName(), name);
}

void EndScenesTest::Step() { AnimateStage(); }

void EndScenesTest::Run(uint32_t ms, uint32_t stepMs)
{
    uint32_t end = platform.clock.now + ms;
    while (platform.clock.now < end) {
        platform.clock.Advance(std::min(stepMs, end - platform.clock.now));
        Step();
    }
}

TScene* EndScenesTest::Current() const { return TheStage->CurrentScene; }

std::string EndScenesTest::CurrentName() const { return Current() ? Current()->Name : ""; }

TGraphicSprite* EndScenesTest::Sprite(const char* name) const { return Current()->FindSprite(name); }

TButtonSprite* EndScenesTest::Button(const char* name) const
{
    TGraphicSprite* sprite = Sprite(name);
    EXPECT_EQ(sprite->Kind, kButtonSprite) << name;
    return static_cast<TButtonSprite*>(sprite);
}

void EndScenesTest::WindowCentre(const char* name, int& x, int& y) const
{
    TGraphicSprite* sprite = Sprite(name);
    TRect r = sprite->Current()->Bounds;
    sprite->CastToPointerRect(sprite->Current(), r);
    x = TheStage->Origin.X + (r.Left + r.Right) / 2;
    y = TheStage->Origin.Y + (r.Top + r.Bottom) / 2;
}

void EndScenesTest::ClickOn(const char* name)
{
    int x, y;
    WindowCentre(name, x, y);
    window->Click(x, y);
}

void EndScenesTest::PointAt(const char* name)
{
    int x, y;
    WindowCentre(name, x, y);
    window->MoveMouse(x, y);
}

void EndScenesTest::PointAway() { window->MoveMouse(TheStage->Origin.X + 2, TheStage->Origin.Y + 2); }

void EndScenesTest::PressKey(uint16_t key) { window->PressKey(key); }

bool EndScenesTest::ShowsText(const char* spriteName, const char* text) const
{
    auto* shown = static_cast<TTextCast*>(Sprite(spriteName)->Current());
    // The cast's mask keeps the text as drawn, glyphs on white: draw the
    // expected text the same way and compare.
    DibBitmap expected;
    InitDibBitmap(expected);
    CreateFilledDib(expected, shown->Mask.Width, shown->Mask.Height, shown->Mask.BitsPerPixel, true);
    bool fits = MyTextOut(expected, text, 0, 0, shown->FontIndex, shown->TextColor, shown->Alignment) >= 0;
    size_t bytes = size_t(DibStride(expected)) * expected.Height;
    bool same = fits && std::memcmp(expected.Bits, shown->Mask.Bits, bytes) == 0;
    DeleteDib(expected);
    return same;
}

std::vector<std::string> EndScenesTest::NewSounds()
{
    std::vector<std::string> names;
    const auto& plays = platform.waveOut.plays;
    for (; soundsSeen_ < plays.size(); ++soundsSeen_) {
        std::string name = "(unknown)";
        for (const KnownSound& known : KnownSounds())
            if (known.data == plays[soundsSeen_].data) name = known.name;
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> EndScenesTest::SoundQueue() const
{
    std::vector<std::string> names;
    const TSoundMgr* sounds = TheStage->SoundMgr;
    for (int i = 0; i < sounds->QueueLength; ++i) names.push_back(sounds->Queue[i].Sound->Name);
    return names;
}

void EndScenesTest::FinishSound()
{
    platform.waveOut.FinishPlaying();
    Step();
}

std::vector<std::string> EndScenesTest::NextBrowserArguments()
{
    auto arguments = ArgumentsOf("xdg-open");
    std::filesystem::remove(root + "/out/xdg-open.done");
    return arguments.value_or(std::vector<std::string>{"(xdg-open never ran)"});
}
