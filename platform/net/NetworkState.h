#pragma once
// What the system says about the machine's network: an interface that could
// carry traffic and a default route. Only a hint that the Internet is near.

struct NetworkState {
    bool interfacesReadable = false;
    // First interface that is up and running, not loopback, with an address;
    // empty when there is none.
    char interfaceName[32] = "";
    bool defaultRouteV4 = false;
    bool defaultRouteV6 = false;
};

NetworkState QueryNetworkState();

// Whether a routing table in the kernel's text form (/proc/net/route, or
// /proc/net/ipv6_route when `ipv6`) holds a usable default route: one that is
// up, not a reject route and not on the loopback interface.
bool RouteTableHasDefault(const char* path, bool ipv6);
