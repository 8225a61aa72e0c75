#!/usr/bin/env bash
# Installs the built program into a scratch prefix and checks the desktop entry, the
# thumbnailer entry, the comic MIME definitions and the software-centre data.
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
         share/icons/hicolor/256x256/apps/$id.png \
         share/man/man1/tessarine.1.gz share/man/man1/tessarine-thumbnailer.1.gz \
         share/doc/tessarine/copyright share/doc/tessarine/changelog.gz \
         share/tessarine/translations/tessarine_de.qm; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for f in bin/tessarine bin/tessarine-thumbnailer; do
  [ -x "$prefix/$f" ] || { echo "$f is not executable"; exit 1; }
done

source "$(dirname "$0")/DesktopFiles.bash"
check_desktop_files "$prefix/share"

# Comic MIME types are defined by the install only where the system lacks them: all
# four against an empty database, and what was installed against this system's.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
missing_types() {
  cmake -DDEFINITIONS="$source_dir/resources/desktop/$id.mime.xml" -DSYSTEM_PACKAGES="$1" -DOUTPUT="$2" \
    -P "$source_dir/cmake/MissingMimeTypes.cmake" >/dev/null
}
mkdir "$prefix/empty"
missing_types "$prefix/empty" "$prefix/all.xml"
[ "$(grep -c '<mime-type ' "$prefix/all.xml")" = 4 ] || { echo "not every comic type defined:"; cat "$prefix/all.xml"; exit 1; }
missing_types /usr/share/mime/packages "$prefix/system.xml"
if [ -e "$prefix/system.xml" ]; then
  cmp -s "$prefix/system.xml" "$prefix/share/mime/packages/$id.xml" || { echo "installed MIME definitions differ"; exit 1; }
else
  [ ! -e "$prefix/share/mime/packages/$id.xml" ] || { echo "MIME types defined that the system has"; exit 1; }
fi

# The page decoders of AVIF, JPEG XL and PDF are no part of what every start loads: the
# programs load them on first use, from where the install put them, away from the build.
for f in bin/tessarine bin/tessarine-thumbnailer; do
  if readelf -d "$prefix/$f" | grep -E 'NEEDED.*(libavif|libjxl|libpoppler)'; then
    echo "$f links a page decoder at start"; exit 1
  fi
done
mkdir "$prefix/avif"
convert -size 300x600 xc:red "$prefix/avif/01.avif"
(cd "$prefix/avif" && zip -q comic.cbz 01.avif)
QT_QPA_PLATFORM=offscreen "$prefix/bin/tessarine-thumbnailer" "$prefix/avif/comic.cbz" "$prefix/avif/cover.png" 128
[ "$(identify -format '%m %wx%h' "$prefix/avif/cover.png")" = "PNG 64x128" ] \
  || { echo "the installed thumbnailer did not read an AVIF page"; exit 1; }

# The installed icon is a real 256 x 256 picture.
identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/$id.png" | grep -qx 256x256
echo "install OK"
