#!/usr/bin/env bash
# Times fetch from a local archive of a full-size synthetic collection with
# its reference of signs, markings and fines (310 + 47 SVG pictures, 118
# penalty lines) against the same fetch with --no-reference, in one run.
#   bench/import/fetch_reference.sh PATH/TO/vireskal-pack PATH/TO/vk_bench_import_collection [ROUNDS]
# Each round times both, one after the other; the figure is the median of
# the rounds' ratios (with / without).
set -euo pipefail
tool=$1 generator=$2 rounds=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/vk-bench-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$generator" "$work/pdd_russia-master" 540 --reference
tar -C "$work" -czf "$work/master.tar.gz" pdd_russia-master

timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1
}
report() {  # name wall user sys
  awk -v n="$1" -v w="$2" -v u="$3" -v s="$4" \
    'BEGIN { printf "%-40s wall %6.3f s   cpu %6.3f s\n", n, w, u + s }'
}
echo "round  command"
ratios=()
for r in $(seq 1 "$rounds"); do
  read -r w u s < <(timed "$tool" fetch --from "$work/master.tar.gz" -o "$work/with.bin")
  [ -s "$work/with.bin" ] || { echo "fetch failed" >&2; exit 1; }
  report "$r  fetch (with the reference)" "$w" "$u" "$s"
  ww=$w
  read -r w u s < <(timed "$tool" fetch --no-reference --from "$work/master.tar.gz" -o "$work/without.bin")
  [ -s "$work/without.bin" ] || { echo "fetch --no-reference failed" >&2; exit 1; }
  report "$r  fetch --no-reference" "$w" "$u" "$s"
  ratios+=("$(awk -v a="$ww" -v b="$w" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "with / without the reference: median %.3f over %d rounds (from %.3f to %.3f)\n", m, NR, v[1], v[NR] }'
"$tool" fetch --from "$work/master.tar.gz" -o "$work/with.bin" | grep '^reference:'
echo "containers: $(stat -c %s "$work/with.bin") bytes with, $(stat -c %s "$work/without.bin") without"
echo "threads: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
