#include "shell/app/Watch.h"

#include <cstdio>

#include "base/Diagnostics.h"
#include "base/Threads.h"
#include "platform/Platform.h"
#include "shell/CommandLine.h"
#include "shell/app/Form.h"
#include "shell/app/Playback.h"
#include "stage/Stage.h"

namespace {

// Between events the loop looks again at least this often.
constexpr uint32_t kIdleLookMs = 250;

// The clock the game reads: the recorded tick of the event being played.
class RecordedClock final : public IClock {
public:
    explicit RecordedClock(uint32_t start) : now(start) {}
    uint32_t TickCount() override { return now; }
    uint32_t now;
};

// The machine's sound device, but present only when the recording's was,
// and its report that a sound played to its end taken from the recording:
// the real device, running beside the replay, ends its sounds when it does.
class RecordedWaveOut final : public IWaveOut {
public:
    RecordedWaveOut(IWaveOut* device, bool present) : device_(device), present_(present) {}

    bool DevicePresent() override { return present_; }
    int QueryFormat(const WaveFormat& format) override { return Real() ? device_->QueryFormat(format) : 0; }
    int Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle) override
    {
        done_ = done;
        context_ = context;
        playing_ = false;
        // Without a device of its own the machine still plays the game's
        // part: the game sees a device that takes every sound.
        if (Real() && device_->Open(format, &Unheard, nullptr, &handle_) == 0) {
            *handle = 1;
            return 0;
        }
        handle_ = 0;
        *handle = 1;
        return 0;
    }
    int Write(uintptr_t, const uint8_t* data, uint32_t size) override
    {
        playing_ = true;
        if (handle_) device_->Write(handle_, data, size);
        return 0;
    }
    void Reset(uintptr_t) override
    {
        playing_ = false;
        if (handle_) device_->Reset(handle_);
    }
    void Close(uintptr_t) override
    {
        playing_ = false;
        if (handle_) device_->Close(handle_);
        handle_ = 0;
        done_ = nullptr;
    }

    // The recording says the sound finished here.
    void Finish()
    {
        if (!playing_) return;
        playing_ = false;
        if (done_) done_(context_);
    }

private:
    bool Real() const { return device_ && device_->DevicePresent(); }
    static void Unheard(void*) {}

    IWaveOut* device_;
    bool present_;
    uintptr_t handle_ = 0;
    bool playing_ = false;
    void (*done_)(void*) = nullptr;
    void* context_ = nullptr;
};

// The machine's application, but with the screen the recording's header
// names, and with the game's own pacing of steps put aside: the recording
// says when each step runs.
class RecordedApplication final : public IApplication {
public:
    RecordedApplication(IApplication* machine, const RecordingHeader& header) : machine_(machine), header_(header) {}

    void SetTitle(const char* title) override { machine_->SetTitle(title); }
    ScreenInfo Screen() override
    {
        return ScreenInfo{header_.screenWidth, header_.screenHeight, header_.bitsPerPixel};
    }
    IWindow* CreateMainWindow(const char* caption, int width, int height, TColor color) override
    {
        return machine_->CreateMainWindow(caption, width, height, color);
    }
    void Run() override { machine_->Run(); }
    void Terminate() override { machine_->Terminate(); }
    bool ShowMessageBox(const char* caption, const char* text) override
    {
        return machine_->ShowMessageBox(caption, text);
    }
    bool StartSteps(StepFunction, void*) override { return true; }
    void WakeStep() override { machine_->WakeStep(); }

private:
    IApplication* machine_;
    RecordingHeader header_;
};

// Plays the recording's events when their time has come, and takes the
// viewer's keys.
class Player final : public IWindowEvents {
public:
    Player(const Recording& recording, RecordedClock& clock, RecordedWaveOut& sound, IApplication* machine)
        : recording_(recording), clock_(clock), sound_(sound), machine_(machine)
    {
    }

    static uint32_t Step(void* self, uint32_t now) { return static_cast<Player*>(self)->Play(now); }

    // The viewer's keys; the game's input comes from the recording alone.
    void KeyDown(uint16_t& key, TShiftState) override
    {
        if (key == VK_ESCAPE || key == 'Q') {
            machine_->Terminate();
        } else if (key == VK_SPACE || key == 'P') {
            paused_ = !paused_;
            std::printf("%s\n", paused_ ? "paused" : "playing");
            std::fflush(stdout);
        } else if (key == VK_RIGHT) {
            skip_ += kWatchSkipMs;
        }
        machine_->WakeStep();
    }
    void KeyUp(uint16_t&, TShiftState) override {}
    void MouseMove(TShiftState, int, int) override {}
    void MouseDown(TMouseButton, TShiftState, int, int) override {}
    void MouseUp(TMouseButton, TShiftState, int, int) override {}
    // The platform puts its last picture back itself.
    void Paint() override {}
    void CloseRequested() override { machine_->Terminate(); }

private:
    uint32_t Play(uint32_t now)
    {
        if (!started_) {
            started_ = true;
            last_ = now;
        }
        // The recording's time runs with the wall clock, except while paused,
        // and jumps with the skip key.
        if (!paused_) played_ += now - last_;
        last_ = now;
        played_ += skip_;
        skip_ = 0;
        if (paused_) return now + kIdleLookMs;
        const uint32_t until = recording_.header.start + played_;
        while (next_ < recording_.events.size() && !Ended()) {
            const RecordedEvent& e = recording_.events[next_];
            const uint32_t tick = e.tick + repeat_ * e.interval;
            if (static_cast<int32_t>(tick - until) > 0) return now + (tick - until);
            clock_.now = tick;
            if (e.kind == RecordKind::Step) {
                AnimateStage();
            } else if (e.kind == RecordKind::Done) {
                sound_.Finish();
            } else {
                PlayRecordedInput(Form1, e);
            }
            if (e.kind == RecordKind::Step && ++repeat_ < e.count) continue;
            repeat_ = 0;
            ++next_;
        }
        if (!finished_) {
            finished_ = true;
            std::printf("the recording has ended: Escape or Q leaves\n");
            std::fflush(stdout);
        }
        return now + kIdleLookMs;
    }

    static bool Ended() { return FatalErrorRaised() || !TheStage; }

    const Recording& recording_;
    RecordedClock& clock_;
    RecordedWaveOut& sound_;
    IApplication* machine_;
    size_t next_ = 0;      // the event to play next
    uint32_t repeat_ = 0;  // of a run of steps, the ones played
    bool started_ = false, paused_ = false, finished_ = false;
    uint32_t last_ = 0;    // the loop's tick at the last look
    uint32_t played_ = 0;  // milliseconds of the recording played
    uint32_t skip_ = 0;
};

}  // namespace

int WatchRecording(const Recording& recording, const std::string& name)
{
    if (!recording.header.rules.empty() && recording.header.rules != GameVersion())
        std::fprintf(stderr, "lilyfling: %s was played by version %s; this is version %s, whose rules may play it "
                             "another way\n",
                     name.c_str(), recording.header.rules.c_str(), GameVersion());
    Platform machine = ThePlatform();
    RecordedClock clock(recording.header.start);
    RecordedWaveOut sound(machine.waveOut, recording.header.soundDevice);
    RecordedApplication application(machine.app, recording.header);
    Platform recorded = machine;
    recorded.app = &application;
    recorded.clock = &clock;
    recorded.waveOut = &sound;
    InstallPlatform(recorded);
    application.SetTitle("Lilyfling");

    BeginRecordedStartUp(recording.header);
    Form1 = new TForm1();
    EndRecordedStartUp();
    Player player(recording, clock, sound, machine.app);
    Form1->Window->SetEventHandler(&player);
    Form1->Window->Show();
    std::printf("playing %s: Space or P pauses, Right skips %d seconds, Escape or Q leaves\n", name.c_str(),
                kWatchSkipMs / 1000);
    std::fflush(stdout);
    if (!machine.app->StartSteps(&Player::Step, &player)) return 1;
    machine.app->Run();
    return 0;
}
