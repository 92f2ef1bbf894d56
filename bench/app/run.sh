#!/usr/bin/env bash
# Runs the program's figures twice: as built (program folder and temporary
# directory where they are), then with both on tmpfs (/dev/shm, or a tmpfs
# mounted for the run when that is not one).
#   bench/app/run.sh BUILD_DIR [benchmark arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
bench=$build/bench/app/app_bench
"$bench" "$@"
shm=/dev/shm
mounted=""
if [ "$(stat -f -c %T "$shm" 2>/dev/null)" != tmpfs ]; then
  shm=$(mktemp -d)
  mount -t tmpfs -o size=256m tmpfs "$shm"
  mounted=$shm
fi
work=$(mktemp -d "$shm/vk-bench-app.XXXXXX")
trap 'rm -rf "$work"; [ -n "$mounted" ] && umount "$mounted"' EXIT
mkdir -p "$work/tmp"
cp "$bench" "$work/"
VK_MODULE_DIR="$build/app" TMPDIR="$work/tmp" "$work/app_bench" "$@"
