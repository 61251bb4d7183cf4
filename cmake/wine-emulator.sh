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
# A program that ends with a failure having printed nothing did not get as far as its first
# line - Wine could not start it, or it crashed while starting. That is the run's result, and it
# is reported as such: starting it again could hide a crash that comes now and then. The one
# further run below only adds what Wine's loader says about it; its result does not count.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$JC_WINE" "$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-emulator: $1 ended with exit $rc and printed nothing (Wine did not start it, or it crashed starting)" >&2
  echo "wine-emulator: running it once more for Wine's loader messages only; the exit $rc above stands" >&2
  WINEDEBUG="${WINEDEBUG:+$WINEDEBUG,}err+module,err+seh" timeout 300 "$JC_WINE" "$@" 2>&1 |
    sed 's/^/wine-emulator (diagnostic run): /' >&2
  echo "wine-emulator: diagnostic run ended with exit ${PIPESTATUS[0]}" >&2
fi
exit "$rc"
