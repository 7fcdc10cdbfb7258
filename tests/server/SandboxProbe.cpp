// Stands in for the proof checker to try the walls of its sandbox: it reads
// what to try on standard input and says what came of it on standard output
// (as the checker would print its verdict), or dies trying.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main()
{
    char what[64] = "";
    const ssize_t got = read(STDIN_FILENO, what, sizeof what - 1);
    std::string trial(what, got > 0 ? static_cast<size_t>(got) : 0);
    if (trial == "socket") {
        for (int family : {AF_INET, AF_INET6, AF_UNIX}) {
            const int fd = socket(family, SOCK_STREAM, 0);
            std::printf("socket %d: %s\n", family, fd >= 0 ? "made" : std::strerror(errno));
        }
    } else if (trial == "file") {
        char path[] = "/tmp/lily-sandbox-probe-XXXXXX";
        const int fd = mkstemp(path);
        const bool wrote = fd >= 0 && write(fd, "x", 1) == 1;
        if (fd >= 0) unlink(path);
        std::printf("file: %s\n", wrote ? "written" : std::strerror(errno));
    } else if (trial == "descriptors") {
        int open = 0;
        for (int fd = 3; fd < 1024; ++fd) open += fcntl(fd, F_GETFD) >= 0;
        std::printf("descriptors beyond the standard three: %d\n", open);
    } else if (trial == "memory") {
        // 2 GB, touched page by page.
        std::vector<char> block;
        try {
            block.assign(size_t{2} << 30, 'x');
            std::printf("memory: 2 GB taken\n");
        } catch (...) {
            std::printf("memory: refused\n");
            return 2;
        }
    } else if (trial == "spin") {
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
    } else if (trial == "sleep") {
        sleep(100);
    } else {
        std::fprintf(stderr, "nothing to try\n");
        return 2;
    }
    return 0;
}
