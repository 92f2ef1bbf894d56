#!/usr/bin/env bash
# Idle cost of the program itself: vireskalen in its desktop window under a
# private Xvfb display, in an exam (the clock label repaints every second),
# for a number of real seconds. Reports the CPU time used (target: under
# 0.2 % of one core), the wake-ups and the resident memory at the end
# (target: under 24 MB). VK_IDLE_SHOT=FILE.png keeps a picture of the window
# at the end, to see that the exam was running.
#
# VK_IDLE_SCALE sets the window's factor (default 2).
#
# usage: program.sh APP_DIR [SECONDS]   (APP_DIR holds vireskalen and container.bin)
set -euo pipefail
dir=${1:?usage: program.sh APP_DIR [SECONDS]}
seconds=${2:-20}
scale=${VK_IDLE_SCALE:-2}
# Room for the window at that factor.
export VK_XVFB_SCREEN=${VK_XVFB_SCREEN:-$((240 * scale + 100))x$((320 * scale + 100))x24}
command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 1; }
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"

# A copy of the program's folder, so that its statistics file stays apart.
cp -r "$dir" "$work/app"
rm -f "$work/app/vireskal.cfg"
# The demo set's notice counted as shown (src/shell/demo_notice.cpp: the
# lines, then the FNV-1a hash of them), so that no box takes the keys below.
python3 - "$work/app/notices.txt" <<'PY'
import sys
body = b"vireskalen notices 1\ndemo\n"
h = 2166136261
for c in body:
    h = ((h ^ c) * 16777619) & 0xFFFFFFFF
open(sys.argv[1], "wb").write(body + b"check %08x\n" % h)
PY

(cd "$work/app" && DISPLAY=$display XDG_RUNTIME_DIR=$work TMPDIR=$work exec ./vireskalen --scale "$scale") >/dev/null 2>&1 &
app_pid=$!
for _ in $(seq 100); do
  win=$(DISPLAY=$display xdotool search --pid "$app_pid" 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "${win:-}" ] || { echo "the program's window did not appear" >&2; exit 1; }
sleep 0.5
# F1 opens "Файл"; the third item is "Экзамен"; Return on the chooser takes
# ticket 1: the exam runs with its clock.
DISPLAY=$display xdotool windowfocus --sync "$win" key F1
sleep 0.3
DISPLAY=$display xdotool key Down Down Down
sleep 0.2
DISPLAY=$display xdotool key Return
sleep 0.3
DISPLAY=$display xdotool key Return
sleep 1  # start-up is not idle time

# Time on a CPU in nanoseconds (all threads), finer than the clock ticks.
cpu_of() { local s=0 f; for f in /proc/$1/task/*/schedstat; do s=$((s + $(cut -d' ' -f1 "$f"))); done; echo "$s"; }
c0=$(cpu_of "$app_pid"); w0=$(switches_of "$app_pid")
sleep "$seconds"
[ -n "${VK_IDLE_SHOT:-}" ] && DISPLAY=$display import -window "$win" "$VK_IDLE_SHOT"
c1=$(cpu_of "$app_pid"); w1=$(switches_of "$app_pid")
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")
threads=$(awk '/^Threads/ {print $2}' "/proc/$app_pid/status")
kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null || true
app_pid=
awk -v f="$scale" -v c=$((c1 - c0)) -v s="$seconds" -v w=$((w1 - w0)) -v r="$rss" -v th="$threads" 'BEGIN {
  cpu = c / 1e9
  printf "factor %d, exam clock ticking: %.3f s CPU in %d s = %.3f %% of one core, %d wake-ups (%.1f per second), RSS %.1f MB, %d threads\n",
         f, cpu, s, 100 * cpu / s, w, w / s, r / 1024, th }'
