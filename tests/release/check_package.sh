#!/usr/bin/env bash
# The portable tarball as a user gets it: made by cpack from this build
# (nothing is rebuilt, and no CMake warning on the way), unpacked into a
# fresh folder whose name has a blank in it, checked for its files, its
# libraries and its desktop entry, and then started from there under a
# private X server, closed through its File menu, and found to have written
# its settings file beside itself.
#
#   check_package.sh <build folder> [cpack]
set -euo pipefail

build=$1
cpack=${2:-cpack}
tmp=$(mktemp -d)
. "$(dirname "$0")/common.sh"
trap 'stop_all; rm -rf "$tmp"' EXIT
need_tools "$cpack" tar ldd Xvfb xdotool xprop desktop-file-validate

# --- The tarball -----------------------------------------------------------
make_package "$cpack" "$build" TGZ "$tmp/out"
tarballs=("$tmp"/out/Dialmira-*-Linux-*.tar.gz)
[ ${#tarballs[@]} -eq 1 ] && [ -f "${tarballs[0]}" ] || fail "expected one Dialmira-*.tar.gz, found: ${tarballs[*]}"
tarball=${tarballs[0]}
top=$(basename "$tarball" .tar.gz)

# One folder, nothing outside it, every file the user needs in it.
tar tzf "$tarball" >"$tmp/list"
grep -v "^$top/" "$tmp/list" && fail "entries outside $top/"
for f in dialmira Sonavix.chm README.md dialmira.desktop install-desktop-entry icons/dialmira.svg \
         icons/dialmira-16.png icons/dialmira-48.png icons/dialmira-256.png; do
  grep -qx "$top/$f" "$tmp/list" || fail "$f is missing from the tarball"
done
# Every picture the README shows travels with it.
shots=$(grep -o 'docs/screenshots/[A-Za-z0-9_-]*\.png' "$(dirname "$0")/../../README.md" | sort -u)
[ -n "$shots" ] || fail "the README shows no screenshots"
for f in $shots; do
  grep -qx "$top/$f" "$tmp/list" || fail "$f, shown in the README, is missing from the tarball"
done
grep -q "Sonavix.ini" "$tmp/list" && fail "the tarball must not carry a settings file (it would overwrite the user's)"

place="$tmp/My Apps"
mkdir -p "$place"
tar xzf "$tarball" -C "$place"
dir="$place/$top"
[ -x "$dir/dialmira" ] && [ -x "$dir/install-desktop-entry" ] || fail "the programs lost their execute bits"
grep -q '^scripts/run ' "$dir/README.md" || fail "README.md is not the user guide"
if ldd "$dir/dialmira" | grep 'not found'; then fail "libraries the program needs are not found"; fi

# --- The desktop entry ----------------------------------------------------
desktop-file-validate "$dir/dialmira.desktop" || fail "the shipped desktop entry is not valid"
home="$tmp/home"
HOME=$home XDG_DATA_HOME= "$dir/install-desktop-entry" >/dev/null
entry="$home/.local/share/applications/dialmira.desktop"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"
grep -qxF "Exec=\"$dir/dialmira\"" "$entry" || fail "the installed entry does not start $dir/dialmira: $(grep ^Exec= "$entry")"
for s in 16 32 48 64 128 256; do
  [ -s "$home/.local/share/icons/hicolor/${s}x${s}/apps/dialmira.png" ] || fail "icon ${s}x${s} not installed"
done
[ -s "$home/.local/share/icons/hicolor/scalable/apps/dialmira.svg" ] || fail "scalable icon not installed"
HOME=$home XDG_DATA_HOME= "$dir/install-desktop-entry" --remove >/dev/null
[ ! -e "$entry" ] && [ ! -e "$home/.local/share/icons/hicolor/48x48/apps/dialmira.png" ] ||
  fail "--remove left the entry or its icon behind"

# --- It runs from there -----------------------------------------------------
start_xvfb

# Started from another working folder: the settings go beside the program.
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && exec "$dir/dialmira") &
app=$!
window=$(wait_window '^ Dialmira$')
# Read whole before looking: grep -q would cut xprop off mid-write.
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ $icon == *"Icon (16 x 16)"* && $icon == *"Icon (128 x 128)"* ]] || fail "the window has no icon"
wmclass=$(xprop -id "$window" WM_CLASS)
[[ $wmclass == *'"Dialmira"'* ]] || fail "WM_CLASS does not match StartupWMClass=Dialmira: $wmclass"

# Closed as a user closes it, so that it saves.
close_by_file_exit "$window"
[ -f "$dir/Sonavix.ini" ] || fail "no Sonavix.ini beside the program"
[ ! -e "$tmp/elsewhere/Sonavix.ini" ] || fail "Sonavix.ini went into the working folder"
grep -qx '\[Application\]' "$dir/Sonavix.ini" && grep -qx '\[Port Settings\]' "$dir/Sonavix.ini" ||
  fail "Sonavix.ini lacks its sections: $(cat "$dir/Sonavix.ini")"
echo "package ok: $(basename "$tarball"), $(du -k "$tarball" | cut -f1) KB"
