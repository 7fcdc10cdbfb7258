/*
 * Picks the table's backend from its address, PostgreSQL for a connection address and SQLite for
 * anything else, and refuses PostgreSQL with a null store when built without it.
 */
#include "server/ScoreStore.h"

#include <cstdio>

bool IsPostgresAddress(const std::string& where)
{
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& where)
{
    if (IsPostgresAddress(where)) return OpenPostgresStore(where);
    return OpenSqliteStore(where);
}

#ifndef LILYSCORES_WITH_POSTGRES
// The caller sees the same null as any failed open, so the reason goes to stderr here.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string&)
{
    std::fprintf(stderr, "lilyfling-scores: this build has no PostgreSQL support (libpq was not found)\n");
    return nullptr;
}
#endif
