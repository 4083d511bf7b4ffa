#!/usr/bin/env bash
# The Debian package as a user gets it, without installing it: made by cpack
# from this build (no CMake warning on the way), its control fields and file
# list checked, lintian, appstreamcli, desktop-file-validate and man run on
# it, then unpacked into a throwaway root (dpkg-deb -x, nothing on this
# machine changes) and the program started from there under a private X
# server, with a home and a configuration folder of its own. An installed
# program answers --version and --help without a display, finds its help
# file in /usr/share/dialmira (and never looks for it in /usr/bin), and keeps
# its settings in the configuration folder - never beside itself, root or
# not. The program carries the hardening Debian's own builds give theirs.
#
#   check_deb.sh <build folder> <cpack> <version> <README.md>
set -euo pipefail

build=$1
cpack=$2
version=$3
readme=$4
tmp=$(mktemp -d)
. "$(dirname "$0")/common.sh"
trap 'stop_all; rm -rf "$tmp"' EXIT
need_tools "$cpack" dpkg dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate man lexgrog \
  readelf Xvfb xdotool

# --- The package -------------------------------------------------------------
make_package "$cpack" "$build" DEB "$tmp/out"
arch=$(dpkg --print-architecture)
deb="$tmp/out/dialmira_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"), found: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dialmira ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = comm ] || fail "Section: $(field Section)"
# Depends as dpkg-shlibdeps computed it from the libraries the program links.
for dep in libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 libchm1 libcups2 qt6-qpa-plugins; do
  [[ ", $(field Depends)," == *", $dep "* || ", $(field Depends)," == *", $dep,"* ]] ||
    fail "Depends lacks $dep: $(field Depends)"
done
for font in fonts-liberation2 fonts-dejavu-core fonts-terminus-otb; do
  [[ $(field Recommends) == *"$font"* ]] || fail "Recommends lacks $font: $(field Recommends)"
done
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "the description has no paragraph: $description"
[[ $description != *'&'[a-z]*';'* ]] || fail "the description shows an escaped character: $description"
# It says what the program does now, in words a package list reader knows.
for words in "serial port" "virtual serial port" TCP UDP "replayed"; do
  [[ $description == *"$words"* ]] || fail "the description does not mention $words: $description"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/list"
for f in /usr/bin/dialmira /usr/share/dialmira/Sonavix.chm /usr/share/applications/dialmira.desktop \
         /usr/share/metainfo/example.tobrinel.dialmira.metainfo.xml /usr/share/man/man1/dialmira.1.gz \
         /usr/share/icons/hicolor/scalable/apps/dialmira.svg /usr/share/doc/dialmira/copyright \
         /usr/share/doc/dialmira/changelog.gz /usr/share/doc/dialmira/README.gz; do
  grep -qx "$f" "$tmp/list" || fail "$f is missing from the package"
done
for s in 16 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${s}x${s}/apps/dialmira.png" "$tmp/list" || fail "icon ${s}x${s} is missing"
done
grep -v '^/usr/' "$tmp/list" && fail "files outside /usr"
grep -q 'Sonavix.ini' "$tmp/list" && fail "the package must not carry a settings file"
# The developers' README and its screenshots are for a clone of the sources.
grep -E '/usr/share/doc/dialmira/(README\.md|docs/)' "$tmp/list" && fail "the package carries the developers' README"

# lintian: no errors and no hardening notes; every warning that remains is
# explained in the README.
lintian --color never --display-info "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err" || true
grep -q '^E: ' "$tmp/lintian" && { cat "$tmp/lintian" >&2; fail "lintian reports errors"; }
# lintian finds fortify only by a checked libc call in the binary; a program
# whose calls all have sizes the compiler proves safe has none, and the tag
# hardening-no-fortify-functions then says nothing. The build's own compile
# commands are checked for it below instead.
grep -v ': hardening-no-fortify-functions' "$tmp/lintian" | grep '^[EWI]: dialmira[^:]*: hardening-' &&
  fail "lintian finds the program's hardening lacking"
for tag in $(sed -n 's/^W: dialmira[^:]*: \([a-z0-9-]*\).*/\1/p' "$tmp/lintian" | sort -u); do
  grep -q "^| \`$tag\` |" "$readme" || fail "lintian warns $tag, which the README does not explain"
done

# --- Unpacked into a root of its own -----------------------------------------
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
exe="$root/usr/bin/dialmira"

# Hardened as Debian builds its own (dpkg-buildflags, hardening=+all). Read
# whole before looking: grep -q would cut readelf off mid-write.
readelf -hdlW --dyn-syms "$exe" >"$tmp/elf"
grep -q 'Type:.*DYN' "$tmp/elf" && grep -q 'FLAGS_1.*PIE' "$tmp/elf" ||
  fail "the program is not a position-independent executable"
grep -q GNU_RELRO "$tmp/elf" || fail "the program has no read-only relocations (-z relro)"
grep -qE 'BIND_NOW|FLAGS_1.* NOW' "$tmp/elf" || fail "the program's symbols are not bound at start (-z now)"
grep -q ' __stack_chk_fail' "$tmp/elf" || fail "the program has no stack protector"
# Checked libc calls: every source of the program (not the tests' or the
# benches') compiled with _FORTIFY_SOURCE=2 and the optimiser it needs.
[ -s "$build/compile_commands.json" ] || fail "the build has no compile_commands.json"
unfortified=$(awk -F'"' '
  $2 == "command" { command = $4 }
  $2 == "file" && $4 !~ /\/(tests|bench)\// && $4 ~ /\.cpp$/ {
    if (command !~ /-D_FORTIFY_SOURCE=2/ || command !~ / -O[123s] /) print $4
  }' "$build/compile_commands.json")
[ -z "$unfortified" ] || fail "compiled without _FORTIFY_SOURCE=2 and the optimiser: $unfortified"
desktop-file-validate "$root/usr/share/applications/dialmira.desktop" || fail "the desktop entry is not valid"
metainfo="$root/usr/share/metainfo/example.tobrinel.dialmira.metainfo.xml"
grep -q '<id>example.tobrinel.dialmira</id>' "$metainfo" || fail "the AppStream file is not named after its id"
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream" 2>&1 ||
  { cat "$tmp/appstream" >&2; fail "the AppStream metadata is not valid"; }
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the AppStream metadata lacks the release $version"

manpage="$root/usr/share/man/man1/dialmira.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" >"$tmp/man.txt" 2>"$tmp/man.err"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man warns about the manual page"; }
[[ $(lexgrog "$manpage") == *'"dialmira - '* ]] || fail "lexgrog finds no NAME line: $(lexgrog "$manpage")"
grep -q "Dialmira $version" "$tmp/man.txt" || fail "the manual page is not that of Dialmira $version"
for topic in FILES EXAMPLES "EXIT STATUS" "THE DEVICES SECTION" "VIRTUAL PORTS" "PORT NUMBERS" dialout Sonavix.ini; do
  grep -q "$topic" "$tmp/man.txt" || fail "the manual page says nothing of $topic"
done

# --- Answers without a display -------------------------------------------------
home="$tmp/home"
config="$tmp/config"
mkdir "$home"
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$config" "$@"; }
[ "$(headless "$exe" --version)" = "Dialmira $version" ] || fail "--version says: $(headless "$exe" --version)"
headless "$exe" --help >"$tmp/help" || fail "--help did not exit 0"
grep -qxF "  $config/dialmira/Sonavix.ini" "$tmp/help" || fail "--help does not name the settings file: $(cat "$tmp/help")"
grep -qxF "  $root/usr/share/dialmira/Sonavix.chm" "$tmp/help" || fail "--help does not name the installed help file"
grep -qF "$root/usr/bin/Sonavix.chm" "$tmp/help" && fail "an installed program looks for its help file in /usr/bin"
# The README for users of the package, compressed as policy wants.
zcat "$root/usr/share/doc/dialmira/README.gz" >"$tmp/readme"
grep -q '^Dialmira for Debian' "$tmp/readme" && ! grep -q 'scripts/' "$tmp/readme" ||
  fail "/usr/share/doc/dialmira/README.gz is not the README for users of the package"
# Every option --help lists is in the manual page too.
for option in $(grep -oE '^ +(-[a-z], )?--[a-z-]+' "$tmp/help" | grep -oE -- '--[a-z-]+'); do
  grep -qF -- "$option" "$tmp/man.txt" || fail "the manual page does not list $option"
done
status=0
headless "$exe" --no-such-option >"$tmp/out.txt" 2>"$tmp/err.txt" || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with status $status"
[ ! -s "$tmp/out.txt" ] && [ "$(wc -l <"$tmp/err.txt")" -eq 2 ] && grep -q -- '--help' "$tmp/err.txt" ||
  fail "an unknown option should give one line and the hint: $(cat "$tmp/err.txt")"
[ ! -e "$config" ] && [ -z "$(ls -A "$home")" ] || fail "answering the command line wrote files"

# --- It runs from there ---------------------------------------------------------
find "$root" | sort >"$tmp/before"
start_xvfb
# Qt's own options still reach Qt: the display is named by -display alone.
(cd "$tmp" && exec env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$config" "$exe" -display "$DISPLAY") &
app=$!
window=$(wait_window '^ Dialmira$')
# Help > Contents finds the installed user guide: the viewer opens, no error.
xdotool windowfocus --sync "$window"
xdotool key --delay 80 alt+h
sleep 0.3
xdotool key --delay 80 Return
wait_window '^Dialmira Help$' >/dev/null
close_by_file_exit "$window"

ini="$config/dialmira/Sonavix.ini"
[ -f "$ini" ] || fail "no settings file in $config/dialmira: $(find "$tmp" -name Sonavix.ini)"
grep -qx '\[Application\]' "$ini" && grep -qx '\[Port Settings\]' "$ini" || fail "Sonavix.ini lacks its sections"
find "$root" | sort >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "the program wrote into its installed tree"
echo "deb ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB, lintian: $(grep -c '^[WI]: ' "$tmp/lintian" || true) notes"
