#!/usr/bin/env bash
# cmake --install into a temporary prefix (DESTDIR), then the installed
# program, started through its link in bin from another working folder,
# keeps its statistics in the learner's data folder, takes a container
# placed there in place of its own, and leaves the installation untouched;
# the installed desktop entry, metainfo and man pages pass their checkers.
# Usage: install_test.sh BUILD_DIR MAKE_TEST_CONTAINER
BUILD=$1
MAKE_CONTAINER=$2
. "$(dirname "$0")/common.sh"

ROOT="$SCRATCH/root"
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null || fail "cmake --install failed"
P="$ROOT/usr"
for f in bin/vireskalen bin/vireskal-pack; do
  [ -L "$P/$f" ] || fail "$f is not a link"
  [ -x "$P/$f" ] || fail "$f does not lead to a program"
done
for f in lib/vireskalen/vireskalen lib/vireskalen/vireskal-pack lib/vireskalen/imaging.so \
         lib/vireskalen/wininet.so lib/vireskalen/fetch.so lib/vireskalen/container.bin lib/vireskalen/installed \
         share/applications/vireskalen.desktop share/metainfo/example.vireskalen.Vireskalen.metainfo.xml \
         share/icons/hicolor/48x48/apps/vireskalen.png share/icons/hicolor/256x256/apps/vireskalen.png \
         share/icons/hicolor/scalable/apps/vireskalen.svg \
         share/man/man1/vireskalen.1.gz share/man/man1/vireskal-pack.1.gz; do
  [ -f "$P/$f" ] || fail "$f is not installed"
done
[ "$(file -b --mime-type "$P/share/icons/hicolor/48x48/apps/vireskalen.png")" = image/png ] || fail "the icon is no PNG"

desktop-file-validate "$P/share/applications/vireskalen.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$P/share/metainfo/example.vireskalen.Vireskalen.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$P/share/metainfo/example.vireskalen.Vireskalen.metainfo.xml")"
for page in vireskalen vireskal-pack; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$P/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

before=$(tree_state "$ROOT")

# Statistics go to $XDG_DATA_HOME/vireskalen/, and the installed demo set is used.
out=$(run_installed "$P/bin/vireskalen" "$SCRATCH/home" "$SCRATCH/data")
grep -q '^state mode=0 .* question=[0-9]' <<<"$out" || fail "no training question: $out"
grep -q 'Текст вопроса' <<<"$out" && fail "the test container was used before it was placed"
cfg="$SCRATCH/data/vireskalen/vireskal.cfg"
[ "$(stat -c %s "$cfg" 2>/dev/null)" = 3224 ] || fail "no statistics file of 3224 bytes in the data folder"
[ "$(stat -c %a "$SCRATCH/data/vireskalen")" = 700 ] || fail "the data folder is not private"
[ "$before" = "$(tree_state "$ROOT")" ] || fail "the installation changed"

# Without XDG_DATA_HOME: ~/.local/share/vireskalen/.
run_installed "$P/bin/vireskalen" "$SCRATCH/home2" "" >/dev/null
[ -f "$SCRATCH/home2/.local/share/vireskalen/vireskal.cfg" ] || fail "no statistics under ~/.local/share/vireskalen"

# A container in the data folder is used in place of the installed one.
"$MAKE_CONTAINER" "$SCRATCH/data/vireskalen/container.bin" || fail "make_test_container"
out=$(run_installed "$P/bin/vireskalen" "$SCRATCH/home" "$SCRATCH/data")
grep -q 'text="Текст вопроса' <<<"$out" || fail "the container in the data folder was not used: $out"
[ "$before" = "$(tree_state "$ROOT")" ] || fail "the installation changed"

# As an ordinary user (nobody, when the test runs as root): a marathon begun,
# left, and offered to be continued where it stopped, its file in the data
# folder; the installation stays as it was.
chmod 755 "$SCRATCH"
uhome="$SCRATCH/user-home" udata="$SCRATCH/user-data" utmp="$SCRATCH/user-tmp" urun="$SCRATCH/user-run"
uwork="$SCRATCH/user-work"
mkdir -p "$uhome" "$udata/vireskalen" "$utmp" "$urun" "$uwork"
cp "$SCRATCH/data/vireskalen/container.bin" "$udata/vireskalen/container.bin"
chmod 700 "$urun"
asuser=()
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$uhome" "$udata" "$utmp" "$urun" "$uwork"
  asuser=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# marathon_run ANSWERS: starts the marathon, says yes to going on, answers
# ANSWERS questions right and quits; prints the boxes that came.
marathon_run() {
  local answers=$1 line got k
  coproc VK { cd "$uwork" && exec "${asuser[@]}" env -u XDG_DATA_HOME -u VK_MODULE_DIR \
    HOME="$uhome" XDG_DATA_HOME="$udata" XDG_RUNTIME_DIR="$urun" TMPDIR="$utmp" \
    "$P/bin/vireskalen" --headless --replay - 2>/dev/null; }
  local to=${VK[1]} from=${VK[0]} pid=$VK_PID
  # Reads up to the next state line into $got (no subshell: it would not
  # have the coprocess's descriptors).
  upto_state() {
    got=""
    while IFS= read -r -t 30 line <&"$from"; do
      got+="$line"$'\n'
      [[ $line == state* ]] && return 0
    done
    return 1
  }
  printf 'command 32812\nstate\n' >&"$to"
  upto_state || fail "the marathon did not start"
  if grep '^box ' <<<"$got"; then printf 'box Yes\n' >&"$to"; fi
  for ((i = 0; i < answers; i++)); do
    printf 'widgets\nstate\n' >&"$to"
    upto_state || fail "no widgets"
    k=$(awk '/^Button/ { n++ } /^Button.*text="Верный ответ"/ { print n; exit }' <<<"$got")
    [ -n "$k" ] || fail "no right answer on screen: $got"
    printf 'key %s\nstate\n' "$k" >&"$to"
    upto_state || fail "no state after an answer"
  done
  printf 'quit\n' >&"$to"
  exec {to}>&-
  wait "$pid" || fail "the marathon run exited with $?"
}
first=$(marathon_run 3)
[ -z "$first" ] || fail "a first marathon was offered to be continued: $first"
[ -f "$udata/vireskalen/vireskal.mar" ] || fail "no marathon file in the data folder"
[ -e "$P/lib/vireskalen/vireskal.mar" ] && fail "a marathon file in the installation"
again=$(marathon_run 1)
[[ "$again" == *"Пройдено 3 из 800."* ]] || fail "the marathon was not offered to go on: $again"
[ "$before" = "$(tree_state "$ROOT")" ] || fail "the installation changed"

# The installed tool writes fetched tickets where the installed program looks.
rm "$SCRATCH/data/vireskalen/container.bin"
(cd "$SCRATCH" && HOME="$SCRATCH/home" XDG_DATA_HOME="$SCRATCH/data" TMPDIR="$SCRATCH" \
  "$P/bin/vireskal-pack" fetch --from "$(dirname "$0")/../../content/demo" >/dev/null) || fail "fetch"
listing=$("$P/bin/vireskal-pack" list "$SCRATCH/data/vireskalen/container.bin") || fail "list"
[[ "$listing" == "question set: Билеты A, B (demo"* ]] || fail "fetch did not write the learner's container: $listing"
[ "$before" = "$(tree_state "$ROOT")" ] || fail "the installation changed"
echo "install test passed"
