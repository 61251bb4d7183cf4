#!/usr/bin/env bash
# Runs a Windows test program under Wine. A persistent wineserver, warmed once, keeps
# Wine's helper processes from inheriting CTest's pipes (which makes CTest hang).
# A 32-bit program runs through jc_run32 where the kernel cannot execute 32-bit code itself.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../scripts/winenv"
bits=64
case "$(file -b "$1")" in *PE32+*) bits=64 ;; *PE32*) bits=32 ;; esac
if [ "$bits" = 32 ] && ! jc_win32_native; then
  exec bash -c '. "$0/../scripts/winenv"; jc_run32 "$@"' "$here" bash "$0" "$@"
fi
jc_winenv "$bits"
if "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
  "$JC_WINE" cmd /c exit </dev/null >/dev/null 2>&1
fi
# Now and then Wine fails to start a program at all: it ends at once, having printed nothing.
# That is no verdict on the test, so the program is started again (at most twice more).
# A program that printed anything keeps its exit code.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
  "$JC_WINE" "$@" >"$out" 2>&1
  rc=$?
  cat "$out"
  if [ "$rc" -ne 0 ] && [ ! -s "$out" ] && [ "$attempt" -lt 3 ]; then
    echo "wine-emulator: Wine did not start $1 (exit $rc); starting it again" >&2
    sleep 1
    continue
  fi
  exit "$rc"
done
