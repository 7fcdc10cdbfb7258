#include "shell/app/Recorder.h"

#include "platform/Platform.h"
#include "shell/app/Form.h"
#include "shell/app/RealTime.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

namespace {
RecordingWriter gWriter;
}  // namespace

bool OpenGameRecording(const char* path, std::string* error) { return gWriter.Open(path, error); }

void BeginGameRecording()
{
    if (!gWriter.IsOpen()) return;
    RecordingHeader header;
    header.seed = StartUpSeed();
    const ScreenInfo screen = ThePlatform().app->Screen();
    header.screenWidth = screen.width;
    header.screenHeight = screen.height;
    header.bitsPerPixel = screen.bitsPerPixel;
    header.soundDevice = TheStage && TheStage->SoundMgr->DevicePresent;
    // Only a request that went out drew its number from the generator.
    header.online = TheWebTrack && TheWebTrack->State != WebTrackState::Offline;
    header.start = GameTick();
    gWriter.WriteHeader(header);
}

bool EndGameRecording(std::string* error) { return gWriter.Close(ThePlatform().clock->TickCount(), error); }

void BeginGameStep()
{
    const bool soundDone = BeginStepTime();
    if (!gWriter.IsOpen()) return;
    const uint32_t tick = GameTick();
    if (soundDone) gWriter.Event(RecordKind::Done, tick);
    gWriter.Step(tick);
}

void BeginInputEvent(RecordKind kind, const int32_t* args)
{
    BeginEventTime();
    gWriter.Event(kind, GameTick(), args);
}
