#!/usr/bin/env bash
# Builds the Debian package and its debug-symbols package, unpacks them into a scratch
# root, checks that the programs are stripped with their debug information beside them,
# validates what the package installs for the desktop, runs lintian (no errors allowed)
# and starts the unpacked program on the sample comic.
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
for f in usr/bin/tessarine usr/bin/tessarine-thumbnailer usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml usr/share/thumbnailers/$id.thumbnailer \
         usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/doc/tessarine/copyright; do
  [ -f "$root/$f" ] || { echo "not in the package: $f"; exit 1; }
done
source "$(dirname "$0")/DesktopFiles.bash"
check_desktop_files "$root/usr/share"

# Stripped programs; their debug information is in the debug-symbols package, under
# the programs' build IDs.
ddeb=$(ls "$work"/package/tessarine-dbgsym_*_*.ddeb)
dpkg-deb -x "$ddeb" "$work/debug"
for program in tessarine tessarine-thumbnailer; do
  kind=$(file -b "$root/usr/bin/$program")
  [[ $kind == *", stripped"* ]] || { echo "$program is not stripped: $kind"; exit 1; }
  build_id=$(readelf -n "$root/usr/bin/$program" | sed -n 's/.*Build ID: //p')
  debug=$work/debug/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  [[ -f $debug && $(file -b "$debug") == *"with debug_info"* ]] || { echo "no debug information for $program at $debug"; exit 1; }
done
echo "installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"

# Lintian on both packages: errors fail the check; its warnings are shown.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" "$ddeb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" = 0 ] || { echo "lintian reports errors"; exit 1; }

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
