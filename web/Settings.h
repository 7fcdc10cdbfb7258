#pragma once
// The two addresses the game talks to. Each is a build setting that the
// environment can override at run time (LILYFLING_TRACK_HOST,
// LILYFLING_SCORE_SERVER); an empty or overlong value leaves the build setting.

// Host name of the start-up request, e.g. "www.lilyfling.example".
const char* TrackHost();

// Scheme and host of the score server, e.g. "http://scores.lilyfling.example";
// "http://" is put in front of a setting that names no scheme, and trailing
// '/' characters are dropped.
const char* ScoreServer();
