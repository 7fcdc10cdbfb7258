#pragma once
// Whose program listens on a TCP port of this machine's loopback: a browser
// that opens http://127.0.0.1:PORT/ reaches whichever program of whichever
// account took the port first. Linux tells every socket's owner in
// /proc/net/tcp and /proc/net/tcp6.
#include <sys/types.h>

#include <cstdint>

enum class PortOwner {
    Nobody,    // nothing listens there
    Us,        // only programs of `uid` listen there
    Another,   // a program of another account listens there
    Unknown,   // the kernel's tables could not be read
};

// Looks through the listening sockets of the kernel's table text (the
// contents of /proc/net/tcp or tcp6, heading included) that a connection to
// the loopback address on `port` could reach: those bound to a loopback or
// a wildcard address. Nobody when none is there; `seen` is then left as it is,
// so several tables can be read in turn (start with Nobody).
PortOwner PortOwnerInTable(const char* table, uint16_t port, uid_t uid, PortOwner seen);

// The same over both of the kernel's tables, for this process's own user id.
PortOwner LoopbackPortOwner(uint16_t port);
