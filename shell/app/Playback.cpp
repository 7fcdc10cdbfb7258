/*
 * Matches a replay's start-up to its recording and hands recorded input back to window handlers.
 * BeginRecordedStartUp, before the form is built, fixes the seed and the network check and points
 * the track host at this machine; EndRecordedStartUp then drops the stage's web request;
 * ForgetRecordedStartUp restores the real check.
 */
#include "shell/app/Playback.h"

#include <cstdlib>

#include "shell/app/Form.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

namespace {

bool Online() { return true; }
bool Offline() { return false; }

}  // namespace

void BeginRecordedStartUp(const RecordingHeader& header)
{
    SetInternetCheckForTests(header.online ? &Online : &Offline);
    setenv("LILYFLING_TRACK_HOST", "127.0.0.1", 1);
    SetStartUpSeed(header.seed);
}

void EndRecordedStartUp()
{
    if (TheStage) TheStage->WebRequest = nullptr;
}

void ForgetRecordedStartUp() { SetInternetCheckForTests(nullptr); }

void PlayRecordedInput(IWindowEvents* events, const RecordedEvent& e)
{
    if (!events || !TheStage) return;
    // Recorded pointer positions are stage pixels; adding the current origin turns them back into
    // window pixels, undoing the form's subtraction.
    const TPoint origin = TheStage->Origin;
    const auto shift = [](int32_t value) { return static_cast<TShiftState>(value); };
    const auto button = [](int32_t value) { return static_cast<TMouseButton>(value); };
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
    // The caller's loop plays these itself, so they are not window input.
    case RecordKind::Step:
    case RecordKind::Done:
        break;
    }
}
