#pragma once
// What every player of a recording shares, so that a game is played again
// by one code path whether headless (lily_replay, the score server's proof
// check) or in the real window (lilyfling --replay): start-up on the
// machine the recording's header describes, and each recorded input event
// handed to the main window's handlers as the platform hands real ones.
#include "platform/Platform.h"
#include "shell/Recording.h"

// Before the game's start-up (TForm1): the header's seed, and the start-up
// request made or not as it was made, drawing its number but going nowhere
// (its host is this machine and, after EndRecordedStartUp, nothing polls it).
void BeginRecordedStartUp(const RecordingHeader& header);
// After start-up.
void EndRecordedStartUp();
// Puts the network check back as the machine has it.
void ForgetRecordedStartUp();

// A key, pointer, paint or close event, at the tick the clock now holds.
// Pointer positions, recorded in stage pixels, are moved by the stage's
// origin in the window. Steps and sound reports are not input: ignored.
void PlayRecordedInput(IWindowEvents* events, const RecordedEvent& event);
