#!/usr/bin/env bash
# The answer path's instructions, a figure the machine's load leaves alone:
# window_bench under callgrind in a private Xvfb at factors 2 and 3, each
# answer and each floor (tjDecompress2 of the same picture bytes) counted
# on its own. Prints for each factor the medians of an answer with a
# picture, of its floor, of their ratio per pair, and of an answer without
# a picture, in millions of instructions.
#
# usage: count.sh WINDOW_BENCH [ANSWERS]   (default 60)
set -euo pipefail
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
bench=$(realpath "${1:?usage: count.sh WINDOW_BENCH [ANSWERS]}")
answers=${2:-60}
export VK_XVFB_SCREEN=1920x1080x24
# shellcheck source=../platform_idle/session.sh
. "$(dirname "$0")/../platform_idle/session.sh"
for scale in 2 3; do
  mkdir -p "$work/counts-$scale"
  (cd "$work" && DISPLAY=$display XDG_RUNTIME_DIR=$work TMPDIR=$work VK_BENCH_SCALE=$scale \
    VK_BENCH_ITERATIONS=$answers valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/counts-$scale/out.%p" \
    "$bench" --benchmark_filter=AnswerToNextQuestionPresented >/dev/null 2>&1)
  # Each dump names what it counted; its totals line the instructions.
  for f in $(ls "$work/counts-$scale"/out.* | sort -t. -k3 -n); do
    what=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    total=$(sed -n 's/^totals: //p' "$f")
    if [ -n "$what" ]; then echo "$what $total"; fi
  done | awk -v f="$scale" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n ? a[int((n + 1) / 2)] : 0
    }
    $1 == "answer-picture" { last = $2 }
    $1 == "answer-plain" { plain[++np] = $2 / 1e6 }
    $1 == "floor" && last { pic[++n] = last / 1e6; flo[n] = $2 / 1e6; ratio[n] = last / $2; last = 0 }
    END {
      printf "factor %d: answer %.2f M instructions, floor %.2f M, ratio %.2f (%d pairs); without a picture %.2f M\n",
        f, median(pic, n), median(flo, n), median(ratio, n), n, median(plain, np)
    }'
done
