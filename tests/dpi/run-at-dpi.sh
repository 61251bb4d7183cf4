#!/usr/bin/env bash
# usage: run-at-dpi.sh DPI BITS PREFIX_ROOT PROGRAM [ARGS...]
# Runs a Windows test program on a screen of the given DPI: a Wine prefix of its own per DPI
# (Wine reads the scale once, when its server starts, from the user's "LogPixels"), made here
# the first time, and a private X server large enough for the main window at 200 %. The test
# program is told the DPI it must find (JC_EXPECT_DPI).
set -u
dpi="$1" bits="$2" root="$3"
shift 3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../../scripts/winenv"

prefix="$root/dpi$bits-$dpi"
mkdir -p "$root"
if [ "$bits" = 32 ]; then export JC_WINEPREFIX32="$prefix"; else export JC_WINEPREFIX64="$prefix"; fi
jc_winenv "$bits"
run=()
[ "$bits" = 32 ] && run=(jc_run32)

# A display of our own, on a number the X server picks itself (runs side by side never meet).
xfd="$(mktemp)"
Xvfb -displayfd 3 -screen 0 2400x1700x24 -nolisten tcp 3>"$xfd" >/dev/null 2>&1 &
xpid=$!
cleanup() {
  WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  rm -f "$xfd"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$xfd" ] && break; sleep 0.1; done
[ -s "$xfd" ] || { echo "run-at-dpi: no X server could be started" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$xfd")"

jc_wineprefix "$bits" || exit 1
if [ "$(cat "$prefix/.jichuan-dpi" 2>/dev/null)" != "$dpi" ]; then
  for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "${run[@]}" "$JC_WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 ||
      { echo "run-at-dpi: could not write LogPixels under $key in $prefix" >&2; exit 1; }
  done
  # The server keeps the registry in memory and reads the scale when it starts: both must
  # happen again before the test program sees the new value.
  "$WINESERVER" -w
  echo "$dpi" >"$prefix/.jichuan-dpi"
fi
echo "run-at-dpi: prefix $prefix, display $DISPLAY, $dpi DPI"
JC_EXPECT_DPI="$dpi" "$here/../../cmake/wine-emulator.sh" "$@"
