# Sourced by run.sh and program.sh: a private 0700 work folder and a private
# Xvfb display ($work, $display; its screen $VK_XVFB_SCREEN, default
# 640x700x24), both taken down on exit together with the program under
# measure ($app_pid), and the wake-up count of a process.
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 700 "$work"

# Xvfb picks a free display and writes its number to fd 3.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 "${VK_XVFB_SCREEN:-640x700x24}" -nolisten tcp 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"

switches_of() { awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s}' "/proc/$1/status"; }
