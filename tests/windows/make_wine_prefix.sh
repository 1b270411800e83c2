#!/bin/sh
# Makes a fresh Wine prefix for Velquin's Windows tests at the folder given:
# nothing kept from an earlier one, Windows 10, and no offer to download
# Wine's Mono or Gecko (nothing here uses .NET or HTML). Each test run makes
# its own; tests copy it rather than boot Wine again.
# With a size, windows show on Wine's own desktop of that size, one X window
# in which Wine draws every window with its title bar and frame, as Windows
# does (the desktop is chosen when Wine starts, so it is set here).
#   make_wine_prefix.sh <folder> [<width>x<height>]
set -eu
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: make_wine_prefix.sh <folder> [<width>x<height>]" >&2; exit 2; }
prefix=$1
desktop=${2:-}
wine=${VELQUIN_WINE:-/usr/lib/wine/wine64}
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
# No display: booting needs none, and shows nothing.
unset DISPLAY WAYLAND_DISPLAY
# Nor may Wine's menu builder mirror Windows shortcuts into the Linux desktop's
# menus and file types under ~/.local: the tests' prefixes stay to themselves.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$wine" wineboot --init
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null
# Qt's offscreen platform (the headless tests) reads fonts from one folder on
# Windows: the one fontconfig gives the Linux tests their Chinese font from.
# Wine keeps QT_* variables of the Linux environment from Windows programs,
# so the prefix sets it.
"$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\wqy' /f >/dev/null
if [ -n "$desktop" ]; then
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop" /f >/dev/null
fi
# The registry reaches the disk once the server has stopped.
"$(dirname "$wine")/wineserver" -w
touch "$prefix/.complete"
