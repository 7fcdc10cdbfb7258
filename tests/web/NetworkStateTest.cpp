/*
 * Checks RouteTableHasDefault against small route tables written to temporary files in the IPv4
 * and IPv6 table layouts, and checks that CheckInternetConnection traces a single line that agrees
 * with its answer. Each route case pairs a table with whether the lookup must find a usable
 * default route in it; a missing file counts as having none.
 */
#include "platform/net/NetworkState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/support/Fatal.h"
#include "web/WebTrack.h"
#include "tests/support/CaseNames.h"

namespace {

// The IPv4 table's header line, which the lookup must skip: the header-only case expects no route.
const char* const kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// An IPv6 line on lo that must not count as a default route by itself; it also opens the table of
// the eth0 case.
const char* const kV6LoopbackReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

struct RouteCase {
    const char* label;
    bool ipv6;
    std::string table;
    bool hasDefault;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.label; }

class RouteTableTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTableTest, FindsOnlyUsableDefaultRoutes)
{
    const RouteCase& c = GetParam();
    // mkstemp creates and opens a unique file; the table is written and the file closed before the
    // lookup reads it by path.
    char path[] = "/tmp/lilyfling-route-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    std::fputs(c.table.c_str(), file);
    std::fclose(file);
    EXPECT_EQ(RouteTableHasDefault(path, c.ipv6), c.hasDefault) << c.table;
    std::remove(path);
}

// Each false IPv4 case alters the working eth0 line: a nonzero destination with a mask, the lo
// interface, or other flags. Each false IPv6 case offers only the lo line or a non-default prefix.
INSTANTIATE_TEST_SUITE_P(
    Tables, RouteTableTest,
    ::testing::Values(
        RouteCase{"v4_default_via_eth0", false, std::string(kV4Header) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
        RouteCase{"v4_subnet_only", false, std::string(kV4Header) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
        RouteCase{"v4_default_on_lo", false, std::string(kV4Header) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        RouteCase{"v4_default_not_up", false, std::string(kV4Header) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        RouteCase{"v4_header_only", false, kV4Header, false},
        RouteCase{"v6_lo_reject_only", true, kV6LoopbackReject, false},
        RouteCase{"v6_default_via_eth0", true,
                  std::string(kV6LoopbackReject) +
                      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                      "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
                  true},
        RouteCase{"v6_prefix_only", true,
                  "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
                  "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n",
                  false}),
    ByPrintedName());

TEST(RouteTable, MissingFileHasNoRoute) { EXPECT_FALSE(RouteTableHasDefault("/nonexistent/route", false)); }

TEST(InternetConnection, TracesOneOfItsLinesAndAgreesWithIt)
{
    CaptureDebugLog log;
    bool online = CheckInternetConnection();
    std::smatch match;
    // The regex matches only when the whole log is one such line; then the reported state must
    // equal the result, be the OR of the two route flags, and never name lo.
    if (std::regex_match(log.text, match,
                         std::regex("Network state = ([01]) \\(interface [^ ]+, default route IPv4 ([01]), IPv6 ([01])\\)\n"))) {
        EXPECT_EQ(match[1] == "1", online);
        EXPECT_EQ(online, match[2] == "1" || match[3] == "1");
        EXPECT_EQ(log.text.find("interface lo,"), std::string::npos);
    } else {
        // Otherwise the check must have failed and logged exactly one of the two no-connection
        // lines.
        EXPECT_FALSE(online);
        EXPECT_TRUE(log.text == "No network interface up.  No Internet connection.\n" ||
                    log.text == "Network interfaces not readable.  No Internet connection.\n")
            << log.text;
    }
}

}  // namespace
