#!/usr/bin/env bash
# Runs a Windows test program under Wine. A persistent wineserver, warmed once, keeps
# Wine's helper processes from inheriting CTest's pipes (which makes CTest hang).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../scripts/winenv"
bits=64
case "$(file -b "$1")" in *PE32+*) bits=64 ;; *PE32*) bits=32 ;; esac
jc_winenv "$bits"
if "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
  "$JC_WINE" cmd /c exit </dev/null >/dev/null 2>&1
fi
exec "$JC_WINE" "$@"
