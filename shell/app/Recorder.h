#pragma once
// LILYFLING_RECORD=FILE: the real game records itself as it is played, in
// the format of shell/Recording.h, so that lily_replay can play the game
// again exactly. The recorder sits where the machine meets the game: at the
// start of each animation step and of each input event, which is also where
// the game's clock is held still (shell/app/RealTime.h).
#include <string>

#include "shell/Recording.h"

// Creates the recording file; false with the reason in `error`.
bool OpenGameRecording(const char* path, std::string* error);
// After start-up: writes the header from what start-up found, to the file
// when one was opened and to the proof the game keeps in memory: the same
// recording of the whole run since start-up, which the end screen sends to
// the score server (GameProof).
void BeginGameRecording();
// When the program ends: writes the end line and closes the file. False
// with the reason when the file could not be written whole.
bool EndGameRecording(std::string* error);

// The proof of the games played so far: the recording of the run since
// start-up as a whole file ending at this moment, as LILYFLING_RECORD would
// have it had the program ended now. Empty before BeginGameRecording.
std::string GameProof();
// The proof's size in memory now, in bytes of text.
size_t GameProofBytes();

// The real game's step-start hook: holds the clock, hands on a sound the
// device finished, and records both.
void BeginGameStep();
// The form calls this first for every input event: holds the clock and
// records the event. Pointer positions are in stage pixels; `args` as
// RecordedEvent has them.
void BeginInputEvent(RecordKind kind, const int32_t* args = nullptr);
