#!/usr/bin/env bash
# Runs a command against a private PostgreSQL server made for it: initdb and
# pg_ctl in a temporary folder, listening only on a Unix socket in that
# folder, stopped and removed afterwards whatever happens. PostgreSQL refuses
# to run as root, so as root the server runs as the `postgres` user.
# The command finds the database in LILYSCORES_TEST_DB.
set -euo pipefail

bindir=""
for candidate in ${PG_BINDIR:-} $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then bindir=$candidate; break; fi
done
if [ -z "$bindir" ]; then
  echo "with_postgres.sh: initdb and pg_ctl not found (Debian package postgresql)" >&2
  exit 1
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/lily-pg-XXXXXX")
owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
if [ "$(id -u)" = 0 ]; then chown postgres: "$folder"; fi

stop() {
  owner "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

if ! owner "$bindir/initdb" -D "$folder/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
     >"$folder/initdb.log" 2>&1; then
  cat "$folder/initdb.log" >&2
  exit 1
fi
if ! owner "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
     -o "-k $folder -c listen_addresses='' -c max_connections=100" start >/dev/null; then
  cat "$folder/server.log" >&2
  exit 1
fi

export LILYSCORES_TEST_DB="postgresql:///postgres?host=$folder&user=postgres"
status=0
"$@" || status=$?
exit $status
