#pragma once
// Asking a numeric address on this machine whether a web server answers
// there, and reading numeric addresses.
#include <cstdint>

// Whether `text` is a numeric IPv4 address in dotted-quad form ("127.0.0.1"),
// or, with `ipv6`, a numeric IPv6 address without brackets ("::1").
bool IsNumericAddress(const char* text, bool ipv6);

enum class HttpProbeResult {
    Answers,      // an HTTP reply came back
    Refused,      // nothing listens: the connection was refused
    NotHttp,      // something took the connection but gave no HTTP reply in time
};

// Connects to `address` (numeric IPv4, or IPv6 without brackets) at `port`,
// sends "GET / HTTP/1.1" with `hostHeader` as its Host, and waits up to
// `timeoutMs` in all for the first bytes of the reply. Blocks: call it off
// the animation.
HttpProbeResult ProbeHttpServer(const char* address, uint16_t port, const char* hostHeader, int timeoutMs);
