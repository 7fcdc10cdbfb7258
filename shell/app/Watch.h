#pragma once
// lilyfling --replay FILE: a recorded game played again in the real window,
// at the speed it was played, with its sounds. The game runs as the
// recording says (its seed, the machine its header describes, its steps'
// ticks, its input and its sounds' ends), through the same start-up and the
// same hand-over of input as every replay (shell/app/Playback.h); the
// viewer's own keys only pause, skip and leave.
#include <string>

#include "shell/Recording.h"

// How far the skip key jumps ahead.
constexpr int kWatchSkipMs = 10000;

// Plays `recording` in the window of the installed platform (the SDL one,
// started) until it ends: the game's own end closes the window; at the end
// of a recording that stops while the game still runs, its last frame stays
// until the viewer leaves. `name` names it on standard output. Returns the
// exit code.
int WatchRecording(const Recording& recording, const std::string& name);
