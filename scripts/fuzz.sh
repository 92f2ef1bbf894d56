#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs them in parallel.
#   scripts/fuzz.sh SECONDS [HARNESS...]   each harness for SECONDS; a crash
#                                          is kept and the harness goes on
#   scripts/fuzz.sh --brief                each over its seed corpus plus a
#                                          few thousand new inputs (the test run)
# Findings go to build-fuzz/fuzz-findings/HARNESS/; new corpus entries to
# build-fuzz/fuzz-work/HARNESS/ (the committed seeds stay as they are).
# Prints per harness: executions and crashes. Exit status 1 on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every harness: each fuzz/fuzz_NAME.cpp is the harness NAME.
ALL=()
for source in fuzz/fuzz_*.cpp; do
  name=${source#fuzz/fuzz_}
  ALL+=("${name%.cpp}")
done
brief=0
seconds=0
if [ "${1:-}" = "--brief" ]; then
  brief=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
else
  echo "usage: scripts/fuzz.sh SECONDS [HARNESS...] | --brief" >&2
  exit 2
fi
harnesses=()
# A harness may be named with or without its file's fuzz_ prefix; an unknown
# name is refused before anything is built.
for h in "$@"; do
  h=${h#fuzz_}
  h=${h%.cpp}
  [ -f "fuzz/fuzz_$h.cpp" ] || { echo "scripts/fuzz.sh: no harness $h (known: ${ALL[*]})" >&2; exit 2; }
  harnesses+=("$h")
done
[ ${#harnesses[@]} -eq 0 ] && harnesses=("${ALL[@]}")

JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -DVK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$JOBS" >/dev/null

out=build-fuzz/fuzz-findings
work=build-fuzz/fuzz-work
mkdir -p "$out" "$work"

# One harness: runs until its time is up, starting again after a crash.
run_one() {
  local name=$1 bin=build-fuzz/fuzz/fuzz_$1 seeds=fuzz/corpus/$1
  local findings=$out/$name log=$out/$name.log
  mkdir -p "$findings" "$work/$name"
  : >"$log"
  local execs=0 crashes=0 start now left rc
  start=$(date +%s)
  while :; do
    local args=(-print_final_stats=1 -artifact_prefix="$findings/" -timeout=25 -rss_limit_mb=2048)
    if [ $brief -eq 1 ]; then
      # The replay harness starts the program for every input, and the JSON
      # harness reads a whole collection: fewer of them.
      local runs=3000
      [ "$name" = replay_script ] && runs=150
      [ "$name" = import_json ] && runs=300
      args+=(-runs=$runs)
    else
      now=$(date +%s)
      left=$((seconds - (now - start)))
      [ $left -le 0 ] && break
      args+=(-max_total_time=$left)
    fi
    rc=0
    "$bin" "${args[@]}" "$work/$name" "$seeds" >>"$log" 2>&1 || rc=$?
    local n
    n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
    execs=$((execs + ${n:-0}))
    # Counted once per run; the next run's stats line replaces this one.
    sed -i 's/stat::number_of_executed_units/stat::counted_units/' "$log"
    if [ $rc -ne 0 ]; then
      crashes=$((crashes + 1))
      [ $brief -eq 1 ] && break
    else
      [ $brief -eq 1 ] && break
      now=$(date +%s)
      [ $((now - start)) -ge "$seconds" ] && break
    fi
  done
  echo "$name: $execs executions, $crashes crashes" >"$out/$name.summary"
}

pids=()
for h in "${harnesses[@]}"; do
  run_one "$h" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
status=0
for h in "${harnesses[@]}"; do
  cat "$out/$h.summary"
  grep -q ', 0 crashes' "$out/$h.summary" || { status=1; echo "  see $out/$h.log and $out/$h/" ; }
done
exit $status
