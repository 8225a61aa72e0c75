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
for f in bin/tessarine bin/tessarine-thumbnailer share/thumbnailers/$id.thumbnailer \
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

# File managers find the thumbnailer for the comic types the entry claims.
thumbnailer=$prefix/share/thumbnailers/$id.thumbnailer
head -1 "$thumbnailer" | grep -qx '\[Thumbnailer Entry\]' || { echo "thumbnailer file lacks its group"; exit 1; }
grep -q '^Exec=tessarine-thumbnailer %i %o %s$' "$thumbnailer" || { echo "thumbnailer Exec line is wrong"; exit 1; }
for type in application/vnd.comicbook+zip application/vnd.comicbook-rar; do
  grep -q "^MimeType=.*$type;" "$thumbnailer" || { echo "thumbnailer misses MIME type $type"; exit 1; }
done
[ -x "$prefix/bin/tessarine-thumbnailer" ] || { echo "thumbnailer is not executable"; exit 1; }

appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"

# The installed icon is a real 256 x 256 picture.
identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/$id.png" | grep -qx 256x256
echo "install OK"
