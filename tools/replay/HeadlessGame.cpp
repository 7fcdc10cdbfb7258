/*
 * Runs the real game in-process on the headless platform with a virtual clock. The constructor
 * installs a fatal-error handler that throws FatalStop, so a fatal error unwinds out of engine
 * code into Guard, which keeps the message and blocks every later action. StartUp, Step and Input
 * each set the clock and then run their work through Guard. After each action, Guard recomputes
 * when the current sound ends and empties the platform's copy and sound logs. The destructor
 * resets the stage, layout, recorded start-up and error handler.
 */
#include "tools/replay/HeadlessGame.h"

#include <cstdlib>
#include <stdexcept>

#include "base/Diagnostics.h"
#include "stage/Layout.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "shell/app/Playback.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

namespace {

// A type of its own, so Guard catches only fatal errors and lets any other exception pass.
struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowFatal(const char* message) { throw FatalStop(message); }

}  // namespace

HeadlessGame::HeadlessGame(const RecordingHeader& header) : header_(header)
{
    SetFatalErrorHandler(&ThrowFatal);
    platform.app.screen = ScreenInfo{header.screenWidth, header.screenHeight, header.bitsPerPixel};
    platform.waveOut.present = header.soundDevice;
    platform.clock.now = header.start;
}

void HeadlessGame::StartUp()
{
    BeginRecordedStartUp(header_);
    Guard([] { new TForm1(); });
    EndRecordedStartUp();
}

HeadlessGame::~HeadlessGame()
{
    delete TheStage;
    TheStage = nullptr;
    SetEngineStage(nullptr);
    SetLayoutExcess(0, 0);
    ForgetRecordedStartUp();
    SetFatalErrorHandler(nullptr);
}

template <typename Action>
void HeadlessGame::Guard(Action action)
{
    // After the first fatal error, Guard returns at once, skipping the sound bookkeeping and log
    // clearing as well.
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
        // A rate of 0 is treated as 1 to avoid dividing by zero.
        const uint32_t rate = play.format.avgBytesPerSec > 0 ? play.format.avgBytesPerSec : 1;
        // For example, 44,100 bytes at 88,200 bytes per second ends 500 ms after now; the size is
        // widened to 64 bits before the multiply by 1000.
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
    // Reports whether a sound was playing before telling the device to finish it; the end time is
    // cleared either way.
    platform.waveOut.FinishPlaying();
    soundEnd_ = 0;
    return playing;
}

void HeadlessGame::Input(const RecordedEvent& e)
{
    platform.clock.now = e.tick;
    Guard([&] { PlayRecordedInput(platform.app.window.events, e); });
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
    // The FNV-1a 64-bit offset basis and prime; each pixel feeds its R, G and B bytes in that
    // order.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (uint32_t rgb : StagePixels()) {
        for (int shift : {16, 8, 0}) {
            hash ^= (rgb >> shift) & 0xFF;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}
