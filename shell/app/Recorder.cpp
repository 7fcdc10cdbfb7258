#include "shell/app/Recorder.h"

#include "platform/Platform.h"
#include "shell/CommandLine.h"
#include "shell/app/Form.h"
#include "shell/app/RealTime.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

namespace {
RecordingWriter gWriter;
// The same lines, kept in memory for the proof. A minute of play is a few
// kilobytes of text (the README has the figures).
RecordingWriter gProof;
}  // namespace

bool OpenGameRecording(const char* path, std::string* error) { return gWriter.Open(path, error); }

void BeginGameRecording()
{
    gProof.OpenInMemory();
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
    header.rules = GameVersion();
    gWriter.WriteHeader(header);
    gProof.WriteHeader(header);
}

bool EndGameRecording(std::string* error)
{
    const uint32_t tick = ThePlatform().clock->TickCount();
    std::string unused;
    gProof.Close(tick, &unused);
    return gWriter.Close(tick, error);
}

std::string GameProof() { return gProof.Snapshot(GameTick()); }

size_t GameProofBytes() { return gProof.MemoryBytes(); }

void BeginGameStep()
{
    const bool soundDone = BeginStepTime();
    const uint32_t tick = GameTick();
    for (RecordingWriter* writer : {&gWriter, &gProof}) {
        if (!writer->IsOpen()) continue;
        if (soundDone) writer->Event(RecordKind::Done, tick);
        writer->Step(tick);
    }
}

void BeginInputEvent(RecordKind kind, const int32_t* args)
{
    BeginEventTime();
    gWriter.Event(kind, GameTick(), args);
    gProof.Event(kind, GameTick(), args);
}
