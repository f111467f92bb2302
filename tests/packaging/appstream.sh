#!/usr/bin/env bash
# What software centres read of the game: the AppStream metainfo passes
# appstreamcli validate with no error and no warning, names this version as
# its newest release and the installed desktop entry as its launchable; the
# desktop entry passes desktop-file-validate; the icon is there in every size
# of the icon theme, each a square PNG of its size.
#
#   appstream.sh <build folder> <appstream id> <version> <icon sizes...>
set -euo pipefail

BUILD="$(cd "$1" && pwd)"
ID="$2" VERSION="$3"
shift 3
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
META="$BUILD/packaging/$ID.metainfo.xml"
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v appstreamcli >/dev/null || { echo "SKIP: appstreamcli is missing (./run-tests installs appstream)"; exit 77; }
[ -f "$META" ] || fail "no $META (configured from tools/packaging/zephyrion.metainfo.xml.in)"

# Errors and warnings fail; infos and pedantic remarks are shown.
out="$(appstreamcli validate --no-net --pedantic "$META" 2>&1)" && status=0 || status=$?
echo "$out"
[ "$status" -eq 0 ] || fail "appstreamcli validate: status $status"
! grep -qE '^(E|W): ' <<<"$out" || fail "appstreamcli validate finds errors or warnings"

python3 - "$META" "$ID" "$VERSION" <<'PY'
import sys
import xml.etree.ElementTree as ET
meta, ident, version = sys.argv[1:4]
root = ET.parse(meta).getroot()
def fail(message):
    sys.exit("FAIL: " + message)
if root.findtext("id") != ident:
    fail("the metainfo's id is %r, not %r" % (root.findtext("id"), ident))
releases = root.findall("releases/release")
if not releases or releases[0].get("version") != version:
    fail("the newest release is %r, not this version %s" % (releases[0].get("version") if releases else None, version))
if root.findtext("launchable[@type='desktop-id']") != "zephyrion.desktop":
    fail("the launchable is not zephyrion.desktop")
controls = {c.text for c in root.findall("supports/control")}
if not {"keyboard", "pointing", "gamepad"} <= controls:
    fail("the supported controls %s lack keyboard, pointing or gamepad" % sorted(controls))
if root.find("content_rating[@type='oars-1.1']") is None:
    fail("no OARS content rating")
shots = root.findall("screenshots/screenshot")
if not shots or shots[0].get("type") != "default" or any(not s.findtext("caption") for s in shots):
    fail("the screenshots need a default one first and a caption each")
PY

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$SRC/tools/packaging/zephyrion.desktop" || fail "the desktop entry is not valid"
fi
for size in "$@"; do
  png="$BUILD/share/icons/hicolor/${size}x${size}/apps/zephyrion.png"
  [ -f "$png" ] || fail "no icon of $size x $size ($png)"
  file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "$png: $(file -b "$png")"
done
echo "metainfo, desktop entry and icons as software centres want them"
