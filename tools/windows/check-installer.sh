#!/bin/sh
# Checks kessaria-<version>-setup.exe under wine: a silent install puts the game, the uninstaller
# and the Start-menu shortcut (working folder = the game's folder) in place for this user; a
# silent uninstall keeps the player's config.ini and hisc.sav and removes everything else; with
# no player files left, the folder goes too. Run with WINEPREFIX set and a wine server running.
set -eu
setup=$1
[ -f "$setup" ] || { echo "check-installer: no installer at $setup (make windows builds it)" >&2; exit 1; }
wine=/usr/lib/wine/wine64

fail() {
  echo "check-installer: $*" >&2
  exit 1
}
unix_path() {
  $wine winepath -u "$1" 2>/dev/null | tr -d '\r'
}

local_app_data=$($wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
programs=$($wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')'\Microsoft\Windows\Start Menu\Programs'
folder=$(unix_path "$local_app_data\\Programs\\Kessaria")
shortcut=$(unix_path "$programs\\Kessaria.lnk")
rm -rf "$folder" "$shortcut"

install() {
  $wine "$setup" /S || fail "the silent install failed"
  for file in kessaria.exe uninstall.exe README.txt res licences; do
    [ -e "$folder/$file" ] || fail "not installed: $file"
  done
  [ -f "$shortcut" ] || fail "no Start-menu shortcut"
  strings -el "$shortcut" | grep -qx ".*Programs\\\\Kessaria" || fail "the shortcut's working folder is not the game's folder"
}
# The uninstaller copies itself away and returns at once; wait for the copy to finish.
uninstall() {
  $wine "$local_app_data\\Programs\\Kessaria\\uninstall.exe" /S || fail "the silent uninstall failed"
  for _ in $(seq 50); do
    [ -e "$folder/uninstall.exe" ] || break
    sleep 0.2
  done
  sleep 1
  [ ! -e "$shortcut" ] || fail "the shortcut is still there"
}

install
printf '[Volume]\r\nMusic=3\r\n' >"$folder/config.ini"
printf 'best' >"$folder/hisc.sav"
uninstall
# shellcheck disable=SC2012 # the names are the installer's and the test's own, without spaces
[ "$(ls "$folder" | sort | tr '\n' ' ')" = "config.ini hisc.sav " ] ||
  fail "a silent uninstall should keep exactly config.ini and hisc.sav, left: $(ls "$folder")"

rm -rf "$folder"
install
uninstall
[ ! -e "$folder" ] || fail "the game's folder is still there: $(ls "$folder")"
echo "check-installer: install, shortcut and uninstall all right"
