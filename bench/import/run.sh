#!/usr/bin/env bash
# Times the whole import of a full-size synthetic collection beside
# ImageMagick's `mogrify -resize 240x` of the same pictures alone, in one run.
#   bench/import/run.sh PATH/TO/vireskal-pack PATH/TO/vk_bench_import_collection [ROUNDS]
# Each round times both, one after the other; the figure is the median of
# the rounds' ratios.
set -euo pipefail
tool=$1 generator=$2 rounds=${3:-3}
command -v mogrify >/dev/null || { echo "mogrify (imagemagick) is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vk-bench-import.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$generator" "$work/collection" 540

# "wall user sys" of one command, output discarded.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1
}
report() {  # name wall user sys
  awk -v n="$1" -v w="$2" -v u="$3" -v s="$4" \
    'BEGIN { printf "%-34s wall %6.3f s   cpu %6.3f s   cores %4.2f\n", n, w, u + s, (w > 0 ? (u + s) / w : 0) }'
}
echo "round  command"
ratios=()
for r in $(seq 1 "$rounds"); do
  read -r w u s < <(timed "$tool" import "$work/collection" --category A_B -o "$work/container.bin")
  [ -s "$work/container.bin" ] || { echo "the import failed" >&2; exit 1; }
  report "$r  vireskal-pack import (all)" "$w" "$u" "$s"
  iw=$w
  rm -rf "$work/pictures" && cp -r "$work/collection/images/A_B" "$work/pictures"
  read -r w u s < <(timed mogrify -resize 240x "$work"/pictures/*.jpg)
  report "$r  mogrify -resize 240x (pictures)" "$w" "$u" "$s"
  ratio=$(awk -v a="$iw" -v b="$w" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
  echo "$r  import / mogrify: $ratio"
  ratios+=("$ratio")
done
# The median of the per-round ratios, with their spread.
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "import / mogrify: median %.3f over %d rounds (from %.3f to %.3f)\n", m, NR, v[1], v[NR] }'
echo "threads: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "container: $(stat -c %s "$work/container.bin") bytes"
