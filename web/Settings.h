#pragma once
// The settings of the game's web side: the two addresses it talks to and the
// key of the score check. Each is a build setting that the environment can
// override at run time (LILYFLING_TRACK_HOST, LILYFLING_SCORE_SERVER,
// LILYFLING_SCORE_KEY); an empty value leaves the build setting, and so does
// an overlong address.

// Host name of the start-up request, e.g. "www.lilyfling.example".
const char* TrackHost();

// Scheme, host and port of the score server, e.g. "http://127.0.0.1:8650";
// "http://" is put in front of a setting that names no scheme, and trailing
// '/' characters are dropped.
const char* ScoreServer();

// The key of the score check as the setting gives it, meant to be 32
// hexadecimal digits (the reader checks that). It is a secret shared with
// the score server: never log or show it.
const char* ScoreKeyText();
