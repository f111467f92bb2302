#!/usr/bin/env bash
# The type of game records as a desktop sees it after `cmake --install`: the
# prefix's database of types knows it (the install ran update-mime-database),
# xdg-mime names it for a record whatever the file's name (the "ZREC" magic)
# and for a *.zrec, not for another file, and the desktop entry, valid, opens
# it with the game (%f) and is the one the prefix's desktop database offers.
#
#   record_type.sh <source folder> <build folder>
set -euo pipefail

SRC="$(cd "$1" && pwd)"
BUILD="$(cd "$2" && pwd)"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
TYPE=application/x-zephyrion-record

for tool in xdg-mime update-mime-database desktop-file-validate mimetype; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is missing (./run-tests installs xdg-utils, shared-mime-info, desktop-file-utils, libfile-mimeinfo-perl)"; exit 77; }
done

P="$T/prefix"
cmake --install "$BUILD" --prefix "$P" --component game >"$T/install.log" 2>&1 ||
  { cat "$T/install.log"; fail "cmake --install"; }

[ -f "$P/share/mime/packages/zephyrion.xml" ] || fail "no share/mime/packages/zephyrion.xml in the install"
[ -f "$P/share/mime/mime.cache" ] || fail "the install did not bring the prefix's database of types up to date"
grep -q "$TYPE" "$P/share/mime/types" || fail "the prefix's database of types does not list $TYPE"

DESKTOP="$P/share/applications/zephyrion.desktop"
desktop-file-validate "$DESKTOP" || fail "the desktop entry is not valid"
grep -qx "MimeType=$TYPE;" "$DESKTOP" || fail "the desktop entry does not list $TYPE"
grep -qx "Exec=zephyrion %f" "$DESKTOP" || fail "the desktop entry does not take the file (%f)"
grep -q "^$TYPE=.*zephyrion.desktop" "$P/share/applications/mimeinfo.cache" ||
  fail "the prefix's desktop database does not offer the game for $TYPE"

# Files to type: a record as the game writes it, the same under other names,
# and two that are not records.
mkdir -p "$T/files"
printf 'ZREC\002\001some record bytes' >"$T/files/LastGame.rec"
cp "$T/files/LastGame.rec" "$T/files/sent-by-a-friend.zrec"
cp "$T/files/LastGame.rec" "$T/files/no-extension"
printf 'plain words\n' >"$T/files/notes.txt"
printf 'RECZ not a record' >"$T/files/other.rec"

# A desktop without a known environment: xdg-mime asks mimetype, which reads
# the databases of XDG_DATA_HOME and XDG_DATA_DIRS.
query() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$T/nobody" XDG_DATA_DIRS="$P/share:/usr/share" xdg-mime query filetype "$1"
}
for f in LastGame.rec sent-by-a-friend.zrec no-extension; do
  got="$(query "$T/files/$f")"
  [ "$got" = "$TYPE" ] || fail "xdg-mime types $f as '$got', not $TYPE"
done
for f in notes.txt other.rec; do
  got="$(query "$T/files/$f")"
  [ "$got" != "$TYPE" ] || fail "xdg-mime types $f, which is no record, as $TYPE"
done
echo "ok: $TYPE known, records typed by their header, the desktop entry opens them"
