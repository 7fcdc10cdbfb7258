// Prints check(VALUE, STAMP) with the key KEY, so the scripted tests can make
// registrations the server accepts. Usage: lily_score_check_print KEY VALUE STAMP
#include "score/ScoreCheck.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ScoreKey key;
    char problem[160];
    if (argc != 4) {
        std::fprintf(stderr, "usage: lily_score_check_print KEY VALUE STAMP\n");
        return 2;
    }
    if (!ParseScoreKey(argv[1], &key, problem, sizeof problem)) {
        std::fprintf(stderr, "lily_score_check_print: %s\n", problem);
        return 2;
    }
    std::printf("%d\n", ScoreCheck(std::atoi(argv[2]), std::atoi(argv[3]), key));
    return 0;
}
