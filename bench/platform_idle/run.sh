#!/usr/bin/env bash
# Idle cost of the platform: runs the demo program (a window, a one-second
# timer that repaints a label) in the desktop backend under a private Xvfb
# display for a number of real seconds and reports the CPU time it used and
# how often it woke up. Target: under 1 % of one core.
#
# usage: run.sh DEMO_APP [SECONDS]
set -euo pipefail
app=${1:?usage: run.sh DEMO_APP [SECONDS]}
seconds=${2:-10}
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
  local label=$1; shift
  DISPLAY=$display XDG_RUNTIME_DIR=$work "$@" >/dev/null 2>&1 &
  app_pid=$!
  sleep 1  # start-up is not idle time
  local c0 w0 c1 w1
  c0=$(cpu_of "$app_pid"); w0=$(switches_of "$app_pid")
  sleep "$seconds"
  c1=$(cpu_of "$app_pid"); w1=$(switches_of "$app_pid")
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=
  awk -v l="$label" -v c=$((c1 - c0)) -v t="$ticks" -v s="$seconds" -v w=$((w1 - w0)) 'BEGIN {
    cpu = c / t
    printf "%-10s %5.2f s CPU in %d s idle = %.2f %% of one core, %d wake-ups (%.1f per second)\n",
           l, cpu, s, 100 * cpu / s, w, w / s }'
}

measure desktop "$app" --scale 2
measure headless "$app" --headless
