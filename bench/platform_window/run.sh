#!/usr/bin/env bash
# Runs window_bench under a private Xvfb display at factors 2 and 3, RUNS
# times each (default 3), and prints for each factor the median of the
# per-pair ratios of every run, their median and their spread.
#
# usage: run.sh WINDOW_BENCH [RUNS]
set -euo pipefail
bench=$(realpath "${1:?usage: run.sh WINDOW_BENCH [RUNS]}")
runs=${2:-3}
export VK_XVFB_SCREEN=1920x1080x24
# shellcheck source=../platform_idle/session.sh
. "$(dirname "$0")/../platform_idle/session.sh"
for scale in 2 3; do
  ratios=()
  for run in $(seq "$runs"); do
    line=$(cd "$work" && DISPLAY=$display XDG_RUNTIME_DIR=$work TMPDIR=$work VK_BENCH_SCALE=$scale \
      "$bench" --benchmark_counters_tabular=false 2>/dev/null | grep "^AnswerToNextQuestionPresented" || true)
    echo "factor $scale, run $run: $line"
    ratios+=("$(sed -n 's/.*ratio=\([0-9.]*\).*/\1/p' <<<"$line")")
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk -v f="$scale" '{ r[NR] = $1 } END {
    printf "factor %d: median ratio %.2f over %d runs (spread %.2f to %.2f)\n", f, r[int((NR + 1) / 2)], NR, r[1], r[NR] }'
done
