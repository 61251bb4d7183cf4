#!/usr/bin/env bash
# The installer in a fresh 32-bit Wine prefix of its own, for each case of the table below:
# installed silently, checked and run by the probe (its files, shortcuts, Add/Remove Programs
# entry, client.ini, and the installed client's skinned main window against the reference
# service), then the viewer's settings files and start-up shortcut are made, and the silent
# uninstall must leave the prefix's files and registry keys exactly as they were before the
# install, the settings files (and the folder made for them) apart.
#   check-installer.sh SETUP_EXE PROBE_EXE
# Needs the reference service (JC_REFSERVICE_HOST, JC_REFSERVICE_CONTROL_PORT) and a display.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
setup="$1" probe="$2"
. "$top/scripts/winenv"
jc_winenv 32
# A viewer's Windows is Chinese. Wine writes a shortcut's target in the ANSI code page, so under
# another locale the shortcuts to the Chinese-named folder would name "??????" (Windows itself
# keeps them in UTF-16); the client's own independence from the locale is LocaleTest's part.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
work="$(mktemp -d /tmp/jc-installer-check.XXXXXX)"
export WINEPREFIX="$work/prefix"
cleanup() { "$WINESERVER" -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp "$setup" "$probe" "$work/"
wine() { jc_run32 "$JC_WINE" "$@" </dev/null; }
c="$WINEPREFIX/drive_c"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Files and folders under drive_c, then every registry key and value name of the prefix's
# hives (their data and time stamps change as Wine runs; what matters is what exists).
listing() {
  "$WINESERVER" -w  # the server writes the hives when it ends
  (cd "$c" && find . -mindepth 1 -printf 'file %P\n')
  for hive in system.reg user.reg userdef.reg; do
    awk -v hive="$hive" '
      /^\[/ { key = $0; sub(/\][^\]]*$/, "]", key); print "key " hive " " key; next }
      /^(@|"([^"\\]|\\.)*")=/ { name = $0; sub(/=.*/, "", name); print "value " hive " " key " " name }
    ' "$WINEPREFIX/$hive"
  done
}
# "C:\a\b" as the path under the prefix's drive_c, relative to it.
unix_rel() { printf '%s\n' "$1" | sed -e 's|^[Cc]:\\||' -e 's|\\|/|g'; }

echo "== fresh 32-bit prefix in $WINEPREFIX"
t=$(date +%s)
# Without the web engine's add-on set up, wineboot leaves its install prompt open on the display,
# and waiting for the server to end then waits for a click that never comes.
WINEDLLOVERRIDES="mscoree=;mshtml=" wine wineboot -i >/dev/null 2>&1 || true
"$WINESERVER" -w
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# One restart before the first listing, so that the restart each case ends with changes
# nothing of Wine's own.
wine wineboot -r >/dev/null 2>&1 || true
echo "   ready in $(( $(date +%s) - t )) s"

product="霁川在线直播"
# name | installer arguments | installed folder (Windows) | StartupShortcut written into client.ini
cases=(
  "default folder|/S|C:\\Program Files\\$product|"
  "chosen folder|/S /D=C:\\视频 工具\\霁川|C:\\视频 工具\\霁川|C:\\users\\Public\\自启动\\霁川"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name args folder startup <<<"$row"
  echo "== case: $name (setup $args)"
  before="$work/before.txt" after="$work/after.txt"
  listing | LC_ALL=C sort >"$before"

  # shellcheck disable=SC2086
  wine "$work/$(basename "$setup")" $args
  "$WINESERVER" -w
  [ -f "$c/$(unix_rel "$folder")/jichuan.exe" ] || fail "$name: no jichuan.exe in $folder"
  wine "$work/$(basename "$probe")" check "$folder" || fail "$name: the probe's checks of the installed client"
  "$WINESERVER" -w

  ini="$c/$(unix_rel "$folder")/client.ini"
  if [ -n "$startup" ]; then
    mkdir -p "$c/$(unix_rel "${startup%\\*}")"
    # client.ini is GBK.
    gbk="$(printf '%s' "$startup" | iconv -f UTF-8 -t GBK)"
    LC_ALL=C sed -i "s|^StartupShortcut=.*|StartupShortcut=${gbk//\\/\\\\}\r|" "$ini"
  fi
  wine "$work/$(basename "$probe")" viewer "$folder" >"$work/viewer.txt" || fail "$name: the viewer's files"
  tr -d '\r' <"$work/viewer.txt" | sed 's/^/   /'
  "$WINESERVER" -w
  if [ -n "$startup" ]; then
    # The folder the deployment named for the shortcut was made for it here, not by the installer.
    grep -qxF "made $startup.lnk" <(tr -d '\r' <"$work/viewer.txt") || fail "$name: the shortcut is not where client.ini says"
  fi

  uninst="$folder\\uninst.exe"
  wine "$uninst" /S
  # The uninstaller runs from a copy in the temporary folder, which Windows removes at the next
  # start: wait for it to finish, then restart the prefix.
  "$WINESERVER" -w
  wine wineboot -r >/dev/null 2>&1 || true
  listing | LC_ALL=C sort >"$after"
  if [ -n "$startup" ]; then
    rmdir "$c/$(unix_rel "${startup%\\*}")" 2>/dev/null || fail "$name: something is left in the shortcut's folder"
    sed -i "\|^file $(unix_rel "${startup%\\*}")\$|d" "$after"
  fi

  # What the viewer keeps: the settings files, and the folders made for them.
  allowed="$work/allowed.txt"
  : >"$allowed"
  while read -r kind path; do
    [ "$kind" = kept ] || continue
    rel="$(unix_rel "$path")"
    if [ -f "$c/$rel" ]; then echo "   kept: $path"; else fail "$name: the settings file $path was removed"; fi
    while [ "$rel" != . ]; do echo "file $rel"; rel="$(dirname "$rel")"; done >>"$allowed"
  done < <(tr -d '\r' <"$work/viewer.txt")
  LC_ALL=C sort -u -o "$allowed" "$allowed"
  # The system's shared web cache and WinINet's own settings fill as any program fetches over
  # HTTP (the client's location lookup and pages): the system's, not the installer's to remove.
  web='^(file users/[^/]+/AppData/Local/Microsoft/Windows/(INetCache|INetCookies)(/.*)?|value user\.reg \[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Internet Settings\] .*)$'
  gone="$(LC_ALL=C comm -23 "$before" "$after" | grep -Ev "$web" || true)"
  left="$(LC_ALL=C comm -13 "$before" "$after" | LC_ALL=C comm -23 - "$allowed" | grep -Ev "$web" || true)"
  [ -z "$gone" ] || fail "$name: the uninstall removed what was there before:"$'\n'"$gone"
  [ -z "$left" ] || fail "$name: left behind after the uninstall:"$'\n'"$left"
  echo "   listing before the install: $(wc -l <"$before") entries; after the uninstall: $(wc -l <"$after")"

  # The next case starts from a prefix without the viewer's files.
  while read -r kind path; do
    [ "$kind" = kept ] && rm -f "$c/$(unix_rel "$path")"
  done < <(tr -d '\r' <"$work/viewer.txt")
  rmdir "$c/users/$(id -un)/AppData/Roaming/$product" 2>/dev/null || true
done
[ $failed = 0 ] && echo "installer check passed"
exit $failed
