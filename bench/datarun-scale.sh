#!/usr/bin/env bash
# How the data run grows: seeds each contract count (default 20000 and
# 100000, 6 months of history) into a temporary SQLite file and times
# `nmqolba report --format json` for June 2026 (type N, 4 threads) with
# /usr/bin/time, which also gives the client's peak memory (the embedded
# server runs inside the client, so this is the whole process).
# Goals: 100,000 within 5.5x of 20,000; peak memory under 1 GB.
# The binaries come from $VARUNO_BIN (default build-bench/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${VARUNO_BIN:-build-bench/bin}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(20000 100000)
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/varuno-datarun-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'clave-del-banco-de-pruebas\n' > "$work/clave"

declare -A seconds
for n in "${counts[@]}"; do
  db="$work/banco-$n.db"
  start=$(date +%s.%N)
  "$bin/nmqolba" seed --db "sqlite:$db" --contracts "$n" --months 6 --hasta 2026-06 --password-file "$work/clave" > /dev/null
  printf 'seed %d contracts: %.1f s\n' "$n" "$(echo "$(date +%s.%N) - $start" | bc)"
  /usr/bin/time -v -o "$work/time-$n" "$bin/nmqolba" report --db "sqlite:$db" --user DEMO --company 1 \
    --from 2026-06-01 --to 2026-06-30 --type N --threads 4 --format json --out "$work/report-$n.json" \
    --password-file "$work/clave" 2> "$work/stderr-$n" || { cat "$work/stderr-$n" >&2; exit 1; }
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$work/time-$n" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time-$n")
  seconds[$n]=$elapsed
  printf 'report %d contracts: %s s, peak RSS %d MB, output %d MB; %s\n' "$n" "$elapsed" $((rss / 1024)) \
    $(($(stat -c %s "$work/report-$n.json") / 1048576)) "$(tail -n 1 "$work/stderr-$n" | tr -d '\r')"
done
if [ ${#counts[@]} -ge 2 ]; then
  first=${counts[0]}; last=${counts[-1]}
  printf 'growth %d -> %d contracts: %.2fx time for %.1fx contracts\n' "$first" "$last" \
    "$(echo "${seconds[$last]} / ${seconds[$first]}" | bc -l)" "$(echo "$last / $first" | bc -l)"
fi
