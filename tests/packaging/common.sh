# Shared by the packaging tests: a private scratch folder, failure reports,
# and headless runs of an installed program with their own home, data and
# runtime folders.
set -euo pipefail
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vk-packaging-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run_installed PROGRAM HOME DATA [VAR=VALUE...]: answers the first training
# question from another working folder; prints the replay output. DATA
# empty: XDG_DATA_HOME is unset.
RUN_COUNT=0
run_installed() {
  local program=$1 home=$2 data=$3
  shift 3
  RUN_COUNT=$((RUN_COUNT + 1))
  local runtime="$SCRATCH/runtime-$RUN_COUNT" work="$SCRATCH/work-$RUN_COUNT"
  mkdir -p "$runtime" "$work" "$home"
  chmod 700 "$runtime"
  printf 'command 32771\nstate\nwidgets\nkey 1\nbox OK\nstate\ncommand 32777\n' > "$SCRATCH/answer.replay"
  local -a env=(HOME="$home" XDG_RUNTIME_DIR="$runtime" TMPDIR="$SCRATCH")
  [ -n "$data" ] && env+=(XDG_DATA_HOME="$data")
  (cd "$work" && env -u XDG_DATA_HOME -u VK_MODULE_DIR "${env[@]}" "$@" \
    "$program" --headless --replay "$SCRATCH/answer.replay") || fail "$program exited with $?"
  [ -z "$(ls -A "$work")" ] || fail "files were left in the working folder: $(ls -A "$work")"
}

# A listing of a tree that changes with any file's content, size or mode.
tree_state() {
  (cd "$1" && find . -printf '%M %s %p %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
