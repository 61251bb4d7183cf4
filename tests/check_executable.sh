#!/usr/bin/env bash
# The client executable: PE32 i386 GUI, system DLL imports only, icon 129, manifest, version.
set -euo pipefail
exe="$1"
case "$(file -b "$exe")" in
  *PE32\ executable*GUI*80386*) echo "ok   $(file -b "$exe")" ;;
  *PE32\ executable*80386*GUI*) echo "ok   $(file -b "$exe")" ;;
  *) echo "FAIL not a PE32 i386 GUI program: $(file -b "$exe")"; exit 1 ;;
esac
exec python3 "$(dirname "$0")/check_executable.py" "$exe"
