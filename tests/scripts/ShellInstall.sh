#!/usr/bin/env bash
# Installs the built program into a scratch prefix and checks that the desktop
# entry and the software-centre data pass their validators.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
skip_without_program "$1"
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.tessarine.Tessarine
for f in bin/tessarine \
         share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/256x256/apps/$id.png; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$prefix/bin/tessarine" ] || { echo "binary is not executable"; exit 1; }

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop"
# File managers offer Tessarine for comics only if the entry claims both kinds.
for type in application/vnd.comicbook+zip application/vnd.comicbook-rar application/x-cb7 application/x-cbt application/pdf; do
  grep -q "^MimeType=.*$type;" "$desktop" || { echo "missing MIME type $type"; exit 1; }
done
grep -q '^Exec=tessarine %F$' "$desktop" || { echo "Exec line does not take files"; exit 1; }

appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"

# The installed icon is a real 256 x 256 picture.
identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/$id.png" | grep -qx 256x256
echo "install OK"
