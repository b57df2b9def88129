#!/usr/bin/env bash
# The data run through `vnmqolba-server` on PostgreSQL: seeds one contract
# count (default 20000, 6 months of history) into a database of the test
# cluster (scripts/pg-test-server) and into a SQLite file, times
# `nmqolba report --format json` (June 2026, type N, 4 threads) against the
# server over HTTP and on the embedded database, and checks that both give
# the same JSON. The binaries come from $VARUNO_BIN (default build-bench/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${VARUNO_BIN:-build-bench/bin}
n=${1:-20000}
port=${VARUNO_BENCH_PORT:-8291}

pg=$(./scripts/pg-test-server start | tail -n 1)
# The server's role may not create databases: the cluster's superuser does.
admin=${pg/varuno_test/postgres}
admin=${admin/user=varuno/user=postgres}
bench_db=${pg/varuno_test/varuno_bench}
psql -q "$admin" -c "DROP DATABASE IF EXISTS varuno_bench" -c "CREATE DATABASE varuno_bench OWNER varuno"

work=$(mktemp -d "${TMPDIR:-/tmp}/varuno-datarun-pg-XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
  psql -q "$admin" -c "DROP DATABASE IF EXISTS varuno_bench" || true
}
trap cleanup EXIT
printf 'clave-del-banco-de-pruebas\n' > "$work/clave"

timed() {  # label, command... (its standard output is dropped)
  local label=$1; shift
  local start; start=$(date +%s.%N)
  "$@" > /dev/null
  printf '%s: %.2f s\n' "$label" "$(echo "$(date +%s.%N) - $start" | bc)"
}

timed "seed $n contracts (PostgreSQL)" "$bin/nmqolba" seed --db "$bench_db" --contracts "$n" --months 6 --hasta 2026-06 \
  --password-file "$work/clave"
timed "seed $n contracts (SQLite)" "$bin/nmqolba" seed --db "sqlite:$work/banco.db" --contracts "$n" --months 6 --hasta 2026-06 \
  --password-file "$work/clave"

"$bin/vnmqolba-server" --db "$bench_db" --listen "127.0.0.1:$port" --verbose > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

report=(report --user DEMO --company 1 --from 2026-06-01 --to 2026-06-30 --type N --threads 4 --format json
        --password-file "$work/clave")
timed "report via vnmqolba-server on PostgreSQL" "$bin/nmqolba" "${report[@]}" --server "http://127.0.0.1:$port" \
  --out "$work/pg.json" 2> "$work/pg.err" || { cat "$work/pg.err" >&2; exit 1; }
timed "report on the embedded SQLite database" "$bin/nmqolba" "${report[@]}" --db "sqlite:$work/banco.db" \
  --out "$work/sqlite.json" 2> "$work/sqlite.err" || { cat "$work/sqlite.err" >&2; exit 1; }
tail -n 1 "$work/pg.err"
echo "server calls of the report process (seconds):"
grep -E "Generic|ExecUTh" "$work/server.log" | head -n 8 || true
if cmp -s "$work/pg.json" "$work/sqlite.json"; then
  echo "same JSON on both ($(($(stat -c %s "$work/pg.json") / 1048576)) MB)"
else
  echo "the two reports differ" >&2
  exit 1
fi
