#include "platform/net/PortOwner.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kListen = "0A";  // TCP_LISTEN as the table writes it

// One address of the table, "0100007F" or 32 hex digits: each group of 8 is a
// 32-bit word of the address as it lies in memory, printed as a number.
bool ReadAddress(const char* hex, size_t length, unsigned char* bytes, size_t* size)
{
    if (length != 8 && length != 32) return false;
    for (size_t word = 0; word < length / 8; ++word) {
        char digits[9];
        std::memcpy(digits, hex + word * 8, 8);
        digits[8] = '\0';
        char* end = nullptr;
        unsigned long value = std::strtoul(digits, &end, 16);
        if (*end != '\0') return false;
        uint32_t native = uint32_t(value);
        std::memcpy(bytes + word * 4, &native, 4);
    }
    *size = length / 2;
    return true;
}

// Whether a connection to 127.0.0.1 or [::1] may land on a socket bound here:
// a loopback address (127.0.0.0/8, ::1, ::ffff:127.x) or a wildcard.
bool ReachableFromLoopback(const unsigned char* a, size_t size)
{
    if (size == 4) return a[0] == 127 || (a[0] | a[1] | a[2] | a[3]) == 0;
    bool zeroTen = true;
    for (int i = 0; i < 10; ++i) zeroTen = zeroTen && a[i] == 0;
    if (!zeroTen) return false;
    if (a[10] == 0xff && a[11] == 0xff) return a[12] == 127 || (a[12] | a[13] | a[14] | a[15]) == 0;
    if (a[10] != 0 || a[11] != 0 || a[12] != 0 || a[13] != 0 || a[14] != 0) return false;
    return a[15] == 0 || a[15] == 1;
}

std::string ReadFile(const char* path, bool* read)
{
    std::string text;
    FILE* file = std::fopen(path, "r");
    *read = file != nullptr;
    if (!file) return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}

}  // namespace

PortOwner PortOwnerInTable(const char* table, uint16_t port, uid_t uid, PortOwner seen)
{
    if (!table) return seen;
    // Past the heading, one socket a line:
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."
    const char* line = std::strchr(table, '\n');
    while (line && *line) {
        ++line;
        const char* next = std::strchr(line, '\n');
        std::string text(line, next ? size_t(next - line) : std::strlen(line));
        line = next;
        char slot[16], local[64], remote[64], state[8];
        unsigned long owner = 0;
        char queues[40], timer[40], retransmits[16];
        if (std::sscanf(text.c_str(), " %15s %63s %63s %7s %39s %39s %15s %lu", slot, local, remote, state, queues,
                        timer, retransmits, &owner) != 8)
            continue;
        if (std::strcmp(state, kListen) != 0) continue;
        const char* colon = std::strchr(local, ':');
        if (!colon) continue;
        char* end = nullptr;
        unsigned long localPort = std::strtoul(colon + 1, &end, 16);
        if (*end != '\0' || localPort != port) continue;
        unsigned char address[16];
        size_t size = 0;
        if (!ReadAddress(local, size_t(colon - local), address, &size) || !ReachableFromLoopback(address, size))
            continue;
        if (uid_t(owner) != uid) return PortOwner::Another;
        seen = PortOwner::Us;
    }
    return seen;
}

PortOwner LoopbackPortOwner(uint16_t port)
{
    PortOwner seen = PortOwner::Nobody;
    bool anyRead = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        bool read = false;
        std::string table = ReadFile(path, &read);
        anyRead = anyRead || read;
        seen = PortOwnerInTable(table.c_str(), port, getuid(), seen);
        if (seen == PortOwner::Another) return seen;
    }
    return anyRead ? seen : PortOwner::Unknown;
}
