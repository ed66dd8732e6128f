#!/usr/bin/env bash
# Builds everything and runs every test, on SQLite and on a throwaway PostgreSQL 15 server.
# Installs what is missing first (apt-get). Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_packages tests
configure_and_build

PGBIN=/usr/lib/postgresql/15/bin
PGTMP=$(mktemp -d /tmp/senvara-pg.XXXXXX)
chmod 755 "$PGTMP"
chown postgres:postgres "$PGTMP" 2>/dev/null || true

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then
    su postgres -s /bin/bash -c "$*"
  else
    bash -c "$*"
  fi
}

stop_pg() {
  if [ -f "$PGTMP/data/postmaster.pid" ]; then
    as_postgres "$PGBIN/pg_ctl -D '$PGTMP/data' -m immediate -w stop" >/dev/null 2>&1 || true
  fi
  rm -rf "$PGTMP"
}
trap stop_pg EXIT

log "starting a throwaway PostgreSQL server in $PGTMP"
as_postgres "$PGBIN/initdb -D '$PGTMP/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" >"$PGTMP/initdb.log" 2>&1 \
  || { cat "$PGTMP/initdb.log"; exit 1; }
PGPORT=""
for port in $(shuf -i 20000-60000 -n 20); do
  if as_postgres "$PGBIN/pg_ctl -D '$PGTMP/data' -l '$PGTMP/server.log' -w -t 60 \
        -o \"-c listen_addresses=127.0.0.1 -p $port -k '$PGTMP' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=800\" start" >/dev/null 2>&1; then
    PGPORT=$port
    break
  fi
done
if [ -z "$PGPORT" ]; then
  cat "$PGTMP/server.log" >&2 || true
  log "could not start PostgreSQL"
  exit 1
fi
export SENVARA_TEST_PG_HOST=127.0.0.1 SENVARA_TEST_PG_PORT=$PGPORT SENVARA_TEST_PG_USER=postgres
export QT_QPA_PLATFORM=offscreen
log "PostgreSQL listens on 127.0.0.1:$PGPORT"

cd "$SENVARA_BUILD"
# A first run knows no test's time: the times of an earlier whole run (tests/ctest-costs.txt) let CTest start the
# longest tests first, so that none of them starts last and keeps the run going alone; later runs go by their own.
if [ ! -f Testing/Temporary/CTestCostData.txt ] && [ -f "$SENVARA_ROOT/tests/ctest-costs.txt" ]; then
  mkdir -p Testing/Temporary
  cp "$SENVARA_ROOT/tests/ctest-costs.txt" Testing/Temporary/CTestCostData.txt
fi
# Half as many tests again as processors: a test of the program spends much of its time waiting (for the database
# server, for an editor to open, for a worker's read), and the processors would stand idle at one test each.
SENVARA_TEST_JOBS=${SENVARA_TEST_JOBS:-$(( $(nproc) * 3 / 2 ))}
ctest --output-on-failure -j"$SENVARA_TEST_JOBS"
