// Whose program listens on a loopback port, read from the kernel's socket
// tables: fixtures in the tables' own format, then a socket of this test's.
#include "platform/net/PortOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The heading and rows as /proc/net/tcp writes them on this kind of machine
// (little-endian): 127.0.0.1:11000 listened on by uid 1000, 0.0.0.0:8650 by
// uid 0, a connection (state 01) from port 11000 of uid 1001, and
// 192.0.2.2:12000 (not reachable from loopback) by uid 1002.
const char* const kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:2AF8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1265 1 0 100 0 0 10 0\n"
    "   1: 00000000:21CA 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1266 1 0 100 0 0 10 0\n"
    "   2: 0100007F:2AF8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 1267 1 0 20 4 30 10 -1\n"
    "   3: 020200C0:2EE0 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002        0 1268 1 0 100 0 0 10 0\n";

// /proc/net/tcp6: [::1]:11001 by uid 1000, [::]:11002 by uid 1001,
// [::ffff:127.0.0.1]:11003 by uid 1002, [fd00::2]:11004 by uid 1003.
const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:2AF9 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1000        0 2001 1 0 100 0 0 10 0\n"
    "   1: 00000000000000000000000000000000:2AFA 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1001        0 2002 1 0 100 0 0 10 0\n"
    "   2: 0000000000000000FFFF00000100007F:2AFB 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1002        0 2003 1 0 100 0 0 10 0\n"
    "   3: 000000FD000000000000000002000000:2AFC 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1003        0 2004 1 0 100 0 0 10 0\n";

struct OwnerCase {
    const char* table;
    uint16_t port;
    uid_t uid;
    PortOwner owner;
};

class PortOwnerTableTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(PortOwnerTableTest, ReadsTheListenersALoopbackConnectionCouldReach)
{
    const OwnerCase& c = GetParam();
    // The tables are little-endian words: only this kind of machine reads them so.
    const uint32_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) != 1) GTEST_SKIP() << "fixtures written on little-endian";
    EXPECT_EQ(PortOwnerInTable(c.table, c.port, c.uid, PortOwner::Nobody), c.owner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortOwnerTableTest,
    ::testing::Values(OwnerCase{kTcp, 11000, 1000, PortOwner::Us},        // its own server
                      OwnerCase{kTcp, 11000, 1001, PortOwner::Another},   // another account's, whatever connects
                      OwnerCase{kTcp, 8650, 1000, PortOwner::Another},    // a wildcard listener takes loopback too
                      OwnerCase{kTcp, 8650, 0, PortOwner::Us},
                      OwnerCase{kTcp, 12000, 1000, PortOwner::Nobody},    // bound to another address only
                      OwnerCase{kTcp, 40000, 1001, PortOwner::Nobody},    // a connection's port is no listener
                      OwnerCase{kTcp6, 11001, 1000, PortOwner::Us},       // [::1]
                      OwnerCase{kTcp6, 11002, 1000, PortOwner::Another},  // [::]
                      OwnerCase{kTcp6, 11003, 1000, PortOwner::Another},  // [::ffff:127.0.0.1]
                      OwnerCase{kTcp6, 11004, 1000, PortOwner::Nobody},   // [fd00::2]
                      OwnerCase{"", 11000, 1000, PortOwner::Nobody},
                      OwnerCase{"heading only\n  0: garbage\n 1: 0100007F:2AF8 x 0A\n", 11000, 1000,
                                PortOwner::Nobody}));

// What one table found is kept while the next is read.
TEST(PortOwnerTable, ATableWithNothingThereKeepsWhatWasSeen)
{
    EXPECT_EQ(PortOwnerInTable(kTcp6, 11000, 1000, PortOwner::Us), PortOwner::Us);
}

TEST(PortOwner, AListenerOfThisProcessIsOurs)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    uint16_t port = ntohs(address.sin_port);
    // Bound but not listening: nothing answers there yet.
    EXPECT_EQ(LoopbackPortOwner(port), PortOwner::Nobody);
    ASSERT_EQ(listen(listener, 4), 0);
    EXPECT_EQ(LoopbackPortOwner(port), PortOwner::Us);
    close(listener);
    EXPECT_EQ(LoopbackPortOwner(port), PortOwner::Nobody);
}

}  // namespace
