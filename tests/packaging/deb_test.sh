#!/usr/bin/env bash
# cpack makes a .deb whose dependencies come from the libraries it links;
# dpkg installs it into a throwaway root, the program runs from there, and
# removing it leaves nothing of it. Where dpkg cannot work in a throwaway
# root (no root rights), the package is unpacked and run instead.
# Usage: deb_test.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/common.sh"

(cd "$BUILD" && cpack -G DEB -B "$SCRATCH/out" >"$SCRATCH/cpack.log" 2>&1) || fail "cpack: $(cat "$SCRATCH/cpack.log")"
deb=$(ls "$SCRATCH"/out/vireskalen_*_*.deb)

info=$(dpkg-deb -I "$deb")
deps=(libsdl2-2.0-0 libcurl4 libarchive13 libfontconfig1 libjpeg62-turbo libpng16-16 libc6)
# FreeType is a dependency only where the program links its shared library
# (a build may link it from its archive into the program).
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/vireskalen/vireskalen > "$SCRATCH/program"
if readelf -d "$SCRATCH/program" | grep -q 'NEEDED.*libfreetype'; then deps+=(libfreetype6); fi
for dep in "${deps[@]}"; do
  grep -q "^ Depends:.*\b$dep\b" <<<"$info" || fail "the package does not depend on $dep: $info"
done
grep -q '^ Section: education' <<<"$info" || fail "section"
contents=$(dpkg-deb -c "$deb")
for f in './usr/bin/vireskalen -> ../lib/vireskalen/vireskalen' './usr/bin/vireskal-pack -> ../lib/vireskalen/vireskal-pack' \
         ./usr/lib/vireskalen/vireskalen ./usr/lib/vireskalen/fetch.so ./usr/lib/vireskalen/container.bin ./usr/lib/vireskalen/installed \
         ./usr/share/applications/vireskalen.desktop ./usr/share/icons/hicolor/scalable/apps/vireskalen.svg \
         ./usr/share/man/man1/vireskalen.1.gz; do
  grep -qF -- "$f" <<<"$contents" || fail "the package lacks $f"
done
grep -q ' root/root ' <<<"$contents" || fail "files not owned by root"

ROOT="$SCRATCH/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status"
# The maintainer scripts only refresh the linker cache; in a throwaway root
# they run outside it, with a stand-in that leaves the machine's cache alone.
mkdir -p "$SCRATCH/stub"
printf '#!/bin/sh\nexit 0\n' > "$SCRATCH/stub/ldconfig"
chmod +x "$SCRATCH/stub/ldconfig"
force=(--force-depends --force-script-chrootless)
[ "$(id -u)" -ne 0 ] && force+=(--force-not-root)
dpkg_root() { PATH="$SCRATCH/stub:$PATH" dpkg --root="$ROOT" --log="$SCRATCH/dpkg.log" "${force[@]}" "$@"; }
if dpkg_root -i "$deb" >"$SCRATCH/dpkg.out" 2>&1; then
  dpkg_root -s vireskalen | grep '^Status: install ok installed' >/dev/null || fail "dpkg does not list the package"
  out=$(run_installed "$ROOT/usr/bin/vireskalen" "$SCRATCH/home" "$SCRATCH/data")
  grep -q '^state mode=0 .* question=[0-9]' <<<"$out" || fail "the installed program did not run: $out"
  [ -f "$SCRATCH/data/vireskalen/vireskal.cfg" ] || fail "no statistics in the data folder"
  dpkg_root -r vireskalen >"$SCRATCH/dpkg.out" 2>&1 || fail "dpkg -r: $(cat "$SCRATCH/dpkg.out")"
  left=$(cd "$ROOT" && find usr -mindepth 1 2>/dev/null | grep -i vireskal || true)
  [ -z "$left" ] || fail "left after removal: $left"
  echo "deb test passed (installed and removed with dpkg in a throwaway root)"
else
  echo "dpkg cannot install into a throwaway root here: $(cat "$SCRATCH/dpkg.out"); unpacking instead"
  dpkg-deb -x "$deb" "$ROOT"
  out=$(run_installed "$ROOT/usr/bin/vireskalen" "$SCRATCH/home" "$SCRATCH/data")
  grep -q '^state mode=0 .* question=[0-9]' <<<"$out" || fail "the unpacked program did not run: $out"
  echo "deb test passed (inspected and unpacked)"
fi
