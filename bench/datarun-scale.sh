#!/usr/bin/env bash
# How the data run grows: seeds each contract count (default 20000 and
# 100000, 6 months of history) into a temporary SQLite file; times, by
# sqlite3, the floor (all of NM_ACUMU read once) and the fair reference
# (bench/calculation-base.sql: the calculation base's sums over each
# concept's window, averaged, joined to the population), best of 3; then
# runs `nmqolba report` for June 2026 (type N, 4 threads) in every format
# (json, D, R, X) under /usr/bin/time, which also gives the peak memory
# (the embedded server runs inside the client, so this is the whole
# process).
# Goals: json within 3x of the floor; 100,000 within 5.5x of 20,000; peak
# memory under 500 MB in every format.
# The binaries come from $VARUNO_BIN (default build-bench/bin);
# VARUNO_FORMATS picks the formats (default "json D R X").
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${VARUNO_BIN:-build-bench/bin}
read -ra formats <<< "${VARUNO_FORMATS:-json D R X}"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(20000 100000)
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "sqlite3 not found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/varuno-datarun-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'clave-del-banco-de-pruebas\n' > "$work/clave"
fair_sql=bench/calculation-base.sql

now() { date +%s.%N; }
ratio() { echo "$1 / $2" | bc -l; }

# Best of three wall times of sqlite3 reading its statement from standard input.
sqlite_best() {  # db, statement file
  local best= start t
  for _ in 1 2 3; do
    start=$(now)
    sqlite3 -readonly "$1" < "$2" > /dev/null
    t=$(echo "$(now) - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

declare -A json_seconds
for n in "${counts[@]}"; do
  db="$work/banco-$n.db"
  start=$(now)
  "$bin/nmqolba" seed --db "sqlite:$db" --contracts "$n" --months 6 --hasta 2026-06 --password-file "$work/clave" > /dev/null
  printf '%d contracts: seed %.1f s\n' "$n" "$(echo "$(now) - $start" | bc)"
  echo "SELECT SUM(CAN_ACUM), SUM(VAL_ACUM), SUM(BAS_ACUM), COUNT(*) FROM NM_ACUMU;" > "$work/suelo.sql"
  floor=$(sqlite_best "$db" "$work/suelo.sql")
  fair=$(sqlite_best "$db" "$fair_sql")
  printf '  floor (sqlite3, all of NM_ACUMU): %.3f s; fair reference (sqlite3): %.3f s\n' "$floor" "$fair"
  for format in "${formats[@]}"; do
    out="$work/report-$n.$format"
    /usr/bin/time -v -o "$work/time" "$bin/nmqolba" report --db "sqlite:$db" --user DEMO --company 1 \
      --from 2026-06-01 --to 2026-06-30 --type N --threads 4 --format "$format" --out "$out" \
      --password-file "$work/clave" 2> "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$work/time" |
              awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    [ "$format" = json ] && json_seconds[$n]=$elapsed
    printf '  %-4s %6.2f s = %5.2fx the floor, %5.2fx the fair reference%s; peak RSS %4d MB; output %d MB\n' \
      "$format" "$elapsed" "$(ratio "$elapsed" "$floor")" "$(ratio "$elapsed" "$fair")" \
      "$([ -n "${json_seconds[$n]:-}" ] && [ "$format" != json ] && printf ', %.2fx json' "$(ratio "$elapsed" "${json_seconds[$n]}")")" \
      $((rss / 1024)) $(($(stat -c %s "$out") / 1048576))
    rm -f "$out"
  done
done
if [ ${#counts[@]} -ge 2 ] && [ -n "${json_seconds[${counts[0]}]:-}" ]; then
  first=${counts[0]}; last=${counts[-1]}
  printf 'growth %d -> %d contracts (json): %.2fx time for %.1fx contracts\n' "$first" "$last" \
    "$(ratio "${json_seconds[$last]}" "${json_seconds[$first]}")" "$(ratio "$last" "$first")"
fi
