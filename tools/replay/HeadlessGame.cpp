#include "tools/replay/HeadlessGame.h"

#include <cstdlib>
#include <stdexcept>

#include "base/Diagnostics.h"
#include "stage/Layout.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

namespace {

struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowFatal(const char* message) { throw FatalStop(message); }

bool Online() { return true; }
bool Offline() { return false; }

}  // namespace

HeadlessGame::HeadlessGame(const RecordingHeader& header) : header_(header)
{
    SetFatalErrorHandler(&ThrowFatal);
    platform.app.screen = ScreenInfo{header.screenWidth, header.screenHeight, header.bitsPerPixel};
    platform.waveOut.present = header.soundDevice;
    platform.clock.now = header.start;
    // The start-up request draws its number as it did in the game, but goes
    // nowhere: its host is this machine and nothing polls it afterwards.
    SetInternetCheckForTests(header.online ? &Online : &Offline);
    setenv("LILYFLING_TRACK_HOST", "127.0.0.1", 1);
}

void HeadlessGame::StartUp()
{
    SetStartUpSeed(header_.seed);
    Guard([] { new TForm1(); });
    if (TheStage) TheStage->WebRequest = nullptr;
}

HeadlessGame::~HeadlessGame()
{
    delete TheStage;
    TheStage = nullptr;
    SetEngineStage(nullptr);
    SetLayoutExcess(0, 0);
    SetInternetCheckForTests(nullptr);
    SetFatalErrorHandler(nullptr);
}

template <typename Action>
void HeadlessGame::Guard(Action action)
{
    if (!fatal.empty()) return;
    try {
        action();
    } catch (const FatalStop& stop) {
        fatal = stop.what();
    }
    RecordingWaveOut& device = platform.waveOut;
    if (!device.playing) {
        soundEnd_ = 0;
    } else if (!device.plays.empty()) {
        const RecordedPlay& play = device.plays.back();
        const uint32_t rate = play.format.avgBytesPerSec > 0 ? play.format.avgBytesPerSec : 1;
        soundEnd_ = platform.clock.now + static_cast<uint32_t>(uint64_t{play.data.size()} * 1000 / rate);
    }
    // What the test twins keep of every copy and every sound would grow
    // without end over a long game; nothing here reads it.
    platform.app.window.copies.clear();
    device.plays.clear();
}

void HeadlessGame::Step(uint32_t tick)
{
    platform.clock.now = tick;
    Guard([] { AnimateStage(); });
}

bool HeadlessGame::SoundDone(uint32_t tick)
{
    platform.clock.now = tick;
    const bool playing = platform.waveOut.playing;
    platform.waveOut.FinishPlaying();
    soundEnd_ = 0;
    return playing;
}

void HeadlessGame::Input(const RecordedEvent& e)
{
    platform.clock.now = e.tick;
    IWindowEvents* events = platform.app.window.events;
    if (!events || !TheStage) return;
    const TPoint origin = TheStage->Origin;
    const auto shift = [](int32_t value) { return static_cast<TShiftState>(value); };
    const auto button = [](int32_t value) { return static_cast<TMouseButton>(value); };
    Guard([&] {
        uint16_t key = static_cast<uint16_t>(e.args[0]);
        switch (e.kind) {
        case RecordKind::KeyDown:
            events->KeyDown(key, shift(e.args[1]));
            break;
        case RecordKind::KeyUp:
            events->KeyUp(key, shift(e.args[1]));
            break;
        case RecordKind::Move:
            events->MouseMove(shift(e.args[2]), origin.X + e.args[0], origin.Y + e.args[1]);
            break;
        case RecordKind::Press:
            events->MouseDown(button(e.args[0]), shift(e.args[3]), origin.X + e.args[1], origin.Y + e.args[2]);
            break;
        case RecordKind::Release:
            events->MouseUp(button(e.args[0]), shift(e.args[3]), origin.X + e.args[1], origin.Y + e.args[2]);
            break;
        case RecordKind::Paint:
            events->Paint();
            break;
        case RecordKind::Close:
            events->CloseRequested();
            break;
        case RecordKind::Step:
        case RecordKind::Done:
            break;
        }
    });
}

int HeadlessGame::StageWidth() const { return TheStage ? TheStage->StageRect.Right - TheStage->StageRect.Left : 0; }

int HeadlessGame::StageHeight() const { return TheStage ? TheStage->StageRect.Bottom - TheStage->StageRect.Top : 0; }

std::vector<uint32_t> HeadlessGame::StagePixels() const
{
    std::vector<uint32_t> pixels;
    if (!TheStage) return pixels;
    const TPoint o = TheStage->Origin;
    const int w = StageWidth(), h = StageHeight();
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(platform.app.window.PixelAt(o.X + x, o.Y + y));
    return pixels;
}

uint64_t HeadlessGame::StageHash() const
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (uint32_t rgb : StagePixels()) {
        for (int shift : {16, 8, 0}) {
            hash ^= (rgb >> shift) & 0xFF;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}
