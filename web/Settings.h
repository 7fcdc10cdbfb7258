#pragma once
// The settings of the game's web side: the two addresses it talks to and the
// key of the score check. Each is a build setting that the environment can
// override at run time (LILYFLING_TRACK_HOST, LILYFLING_SCORE_SERVER,
// LILYFLING_SCORE_KEY). An empty host or score server leaves the build
// setting; a setting that cannot be used stops the game with a message that
// names it, through FatalError.
#include <cstddef>

// The longest value a setting may have.
constexpr size_t kMaxSetting = 255;

// Host name of the start-up request, e.g. "www.lilyfling.example", or ""
// when none is set (the default): then the request is not made at all.
const char* TrackHost();

// Scheme, host, port and path of the score server, e.g.
// "http://127.0.0.1:8650"; "http://" is put in front of a setting that names
// no scheme, and trailing '/' characters are dropped.
const char* ScoreServer();

// The key of the score check as the setting gives it, meant to be 32
// hexadecimal digits (the reader checks that; an empty value is an error
// too). It is a secret shared with the score server: never log or show it.
const char* ScoreKeyText();

// Reads the host and the score server once, so that a setting that cannot
// be used stops the game before anything else has happened.
void CheckWebSettings();

// The check behind ScoreServer: writes the address as ScoreServer gives it
// to `out`, or returns false with the reason (one line, without the value)
// in `problem`.
bool NormaliseScoreServer(const char* value, char* out, size_t outSize, char* problem, size_t problemSize);
