#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root, validates what it
# installs for the desktop and starts the unpacked program on the sample comic.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
make_program_sandbox "$1"
build=$(cd "$1" && pwd)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/tessarine_*_*.deb)
echo "built $(basename "$deb")"

# The shared-library dependencies were computed, not left empty.
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libqt6widgets6' || { echo "no Qt in Depends: $depends"; exit 1; }
echo "$depends" | grep -q 'libunrar' || { echo "no UnRAR library in Depends: $depends"; exit 1; }

root=$work/root
dpkg-deb -x "$deb" "$root"
id=org.tessarine.Tessarine
for f in usr/bin/tessarine usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg; do
  [ -f "$root/$f" ] || { echo "not in the package: $f"; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for f in "$root"/usr/share/thumbnailers/*.thumbnailer; do
  [ -e "$f" ] || continue
  grep -q '^Exec=' "$f" || { echo "thumbnailer entry without Exec: $f"; exit 1; }
done

# The unpacked program shows the sample comic's paper on screen.
sample="$build/sample/Tessarine Sample 001.cbz"
[ -f "$sample" ] || { echo "no sample comic at $sample"; exit 1; }
export program="$root/usr/bin/tessarine" sample work
# The window must reach the X server, whatever platform the caller's environment names.
env -u QT_QPA_PLATFORM xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  "$program" "$sample" >"$work/program.log" 2>&1 &
  pid=$!
  found=0
  for attempt in $(seq 1 40); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; cat "$work/program.log"; exit 1; }
    import -window root "$work/shot.png" 2>/dev/null || continue
    pixels=$(convert "$work/shot.png" -alpha off -fuzz 3% -fill black +opaque "#FFF4D6" -fill white \
             -opaque "#FFF4D6" -format "%[fx:int(mean*w*h+0.5)]" info:)
    if [ "$pixels" -ge 20000 ]; then found=1; break; fi
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ "$found" = 1 ] || { echo "no page on screen (${pixels:-0} page pixels)"; exit 1; }
'
echo "package OK"
