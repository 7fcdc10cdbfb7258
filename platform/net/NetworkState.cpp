/*
 * Builds a NetworkState from two sources. getifaddrs gives the first interface that is up, running
 * and not loopback, and has an IPv4 or IPv6 address. The kernel's text route tables are then
 * scanned line by line for a default route. RouteTableHasDefault reads each table's own row layout
 * into the same four values (destination, mask or prefix length, flags, interface) and asks
 * UsableDefault about them, stopping at the first that passes.
 */
#include "platform/net/NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

bool IsAllZeros(const char* text)
{
    // An empty field is rejected, so a string with no digits never counts as the all-zero
    // destination.
    if (!*text) return false;
    for (; *text; ++text)
        if (*text != '0') return false;
    return true;
}

bool UsableDefault(const char* destination, unsigned prefixOrMask, unsigned flags, const char* interface)
{
    // A destination of all zeros with a mask or prefix length of 0 matches every address, which is
    // what makes a route the default.
    return IsAllZeros(destination) && prefixOrMask == 0 && (flags & RTF_UP) && !(flags & RTF_REJECT) &&
           std::strcmp(interface, "lo") != 0;
}

}  // namespace

bool RouteTableHasDefault(const char* path, bool ipv6)
{
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    bool found = false;
    char line[512];
    // Lines that do not yield all four fields are skipped. An unreadable file counts as no
    // default.
    while (!found && std::fgets(line, sizeof line, file)) {
        char interface[32], destination[40];
        unsigned flags = 0, prefixOrMask = 1;
        if (ipv6) {
            // destination, its prefix length, source, its prefix length,
            // next hop, metric, reference count, use, flags, interface
            if (std::sscanf(line, "%39s %x %*s %*x %*s %*x %*x %*x %x %31s", destination, &prefixOrMask,
                            &flags, interface) != 4)
                continue;
        } else {
            // interface, destination, gateway, flags, refcnt, use, metric, mask
            if (std::sscanf(line, "%31s %39s %*s %x %*d %*d %*d %x", interface, destination, &flags,
                            &prefixOrMask) != 4)
                continue;
        }
        found = UsableDefault(destination, prefixOrMask, flags, interface);
    }
    std::fclose(file);
    return found;
}

NetworkState QueryNetworkState()
{
    NetworkState state;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        state.interfacesReadable = true;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // The list also names link-layer entries and entries without an
            // address; only an IP address makes an interface count.
            if (!entry->ifa_addr || !entry->ifa_name) continue;
            int family = entry->ifa_addr->sa_family;
            if (family != AF_INET && family != AF_INET6) continue;
            unsigned flags = entry->ifa_flags;
            if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
            // snprintf cuts a longer name to 31 characters and always terminates it.
            std::snprintf(state.interfaceName, sizeof state.interfaceName, "%s", entry->ifa_name);
            break;
        }
        freeifaddrs(list);
    }
    // The route tables are read even when getifaddrs failed; interfacesReadable tells the caller
    // which half is missing.
    state.defaultRouteV4 = RouteTableHasDefault("/proc/net/route", false);
    state.defaultRouteV6 = RouteTableHasDefault("/proc/net/ipv6_route", true);
    return state;
}
