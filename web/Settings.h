#pragma once
// The settings of the game's web side: the two addresses it talks to and the
// key of the score check. Each is a build setting that the environment can
// override at run time (LILYFLING_TRACK_HOST, LILYFLING_SCORE_SERVER,
// LILYFLING_SCORE_KEY). An empty host or score server leaves the build
// setting; a setting that cannot be used stops the game with a message that
// names it, through FatalError.
#include <cstddef>
#include <cstdint>

// The longest value a setting may have.
constexpr size_t kMaxSetting = 255;

// Host of the start-up request with its optional port, e.g.
// "www.lilyfling.example" or "[::1]:8080", "http://" taken off, or "" when
// none is set (the default): then the request is not made at all.
const char* TrackHost();

// Scheme, host, port and path of the score server, e.g.
// "https://scores.example:8443/lily"; "http://" is put in front of a setting
// that names no scheme, and trailing '/' characters are dropped. With no
// setting (the default) it is this account's own server on this machine,
// "http://127.0.0.1:" and AccountScorePort().
const char* ScoreServer();

// The port of this account's own score server: each account of a shared
// machine gets one of its own, from its user id, so that no account's game
// lands on another's table. Ports 10000 to 29999, below the range the
// system hands out for outgoing connections; accounts whose ids differ by
// 20000 share one, and the game then tells whose server answers there.
constexpr unsigned kAccountPortFirst = 10000;
constexpr unsigned kAccountPorts = 20000;
uint16_t AccountScorePort();

// The key of the score check as the setting gives it, meant to be 32
// hexadecimal digits (the reader checks that; an empty value is an error
// too). It is a secret shared with the score server: never log or show it.
const char* ScoreKeyText();

// Reads the host and the score server once, so that a setting that cannot
// be used stops the game before anything else has happened.
void CheckWebSettings();

// The check behind TrackHost: a host name, an IPv4 address or an IPv6
// address in brackets, an optional port from 1 to 65535, "http://" in front
// or not, and nothing else; writes it without the scheme to `out`, or
// returns false with the reason (one line, without the value) in `problem`.
bool NormaliseTrackHost(const char* value, char* out, size_t outSize, char* problem, size_t problemSize);

// The check behind ScoreServer: writes the address as ScoreServer gives it
// to `out`, or returns false with the reason (one line, without the value)
// in `problem`.
bool NormaliseScoreServer(const char* value, char* out, size_t outSize, char* problem, size_t problemSize);
