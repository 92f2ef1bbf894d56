#!/usr/bin/env bash
# The headline figures, each beside its floor in one run, three runs each
# (--benchmark_repetitions: the _median and _stddev lines are over the runs,
# ratio_q1/ratio_q3 the spread of the per-pair ratios within a run), with
# the machine's load average before each: start-up, the bank load and the
# decode (bench_platform_pairs), the answer path on the build's disk and on
# tmpfs, and the peak memory of a training run measured by the exec wrapper.
#   bench/figures.sh BUILD_DIR [BASELINE_PROGRAM]
set -euo pipefail
build=$(cd "$1" && pwd)
baseline=${2:-}
load() { echo "== $1 (load average $(cut -d' ' -f1-3 /proc/loadavg))"; }
pick() { grep -E "_median|_stddev|folder" || true; }
load "platform pairs"
"$build/bench/platform_pairs/bench_platform_pairs" --benchmark_repetitions=3 2>&1 | pick
load "answer path, build's disk"
"$build/bench/app/app_bench" --benchmark_filter=Answer --benchmark_repetitions=3 2>&1 | pick
shm=/dev/shm
[ "$(stat -f -c %T "$shm" 2>/dev/null)" = tmpfs ] || { echo "no tmpfs at $shm" >&2; exit 1; }
work=$(mktemp -d "$shm/vk-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
cp "$build/bench/app/app_bench" "$work/"
load "answer path, tmpfs"
VK_MODULE_DIR="$build/app" TMPDIR="$work/tmp" "$work/app_bench" --benchmark_filter=Answer \
  --benchmark_repetitions=3 2>&1 | pick
load "peak memory"
VK_BENCH_BASELINE_PROGRAM="$baseline" "$build/bench/app/app_bench" --benchmark_filter=Peak 2>&1 |
  grep -E "Peak" || true
load "end"
