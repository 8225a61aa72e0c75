#!/usr/bin/env bash
# Starts the built program under a real X server with two comics and checks, from a
# screenshot, that the page of the comic opened last is on screen.
set -euo pipefail
# A build without the desktop program (the sanitizer build) has nothing to check here.
if grep -q '^TESSARINE_BUILD_DESKTOP:BOOL=OFF$' "$1/CMakeCache.txt" 2>/dev/null; then
  echo "desktop program not built: skipped"
  exit 0
fi
build=$(cd "$1" && pwd)
program=$build/desktop/tessarine
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Keep the start-up version check on a closed loopback port.
mkdir -p "$XDG_CONFIG_HOME/Velloran"
printf '[VersionCheck]\nHost=127.0.0.1\nPort=9\n' >"$XDG_CONFIG_HOME/Velloran/Tessarine.conf"

# Two comics of solid pages in colours nothing else on screen uses.
first_colour='#2040C0'
shown_colour='#D0209A'
make_comic() {
  local name=$1 colour=$2
  mkdir -p "$work/$name"
  for page in 1 2 3; do
    convert -size 300x450 "xc:$colour" "$work/$name/page$page.png"
  done
  (cd "$work/$name" && zip -q -0 "$work/$name.cbz" page1.png page2.png page3.png)
}
make_comic first "$first_colour"
make_comic second "$shown_colour"

# Pixels of one colour in a picture.
cat >"$work/count_colour.sh" <<'SCRIPT'
convert "$1" -alpha off -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
  -format '%[fx:int(mean*w*h+0.5)]' info:
SCRIPT
count_colour() { bash "$work/count_colour.sh" "$@"; }

export program work shown_colour
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  count_colour() { bash "$work/count_colour.sh" "$@"; }
  "$program" "$work/first.cbz" "$work/second.cbz" >"$work/program.log" 2>&1 &
  pid=$!
  found=0
  for attempt in $(seq 1 40); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; cat "$work/program.log"; exit 1; }
    import -window root "$work/shot.png" 2>/dev/null || continue
    pixels=$(count_colour "$work/shot.png" "$shown_colour")
    if [ "$pixels" -ge 20000 ]; then found=1; break; fi
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ "$found" = 1 ] || { echo "no page on screen (${pixels:-0} page pixels)"; exit 1; }
'
# Only the selected comic is drawn: the first one waits in its own tab.
first_pixels=$(count_colour "$work/shot.png" "$first_colour")
[ "$first_pixels" -lt 1000 ] || { echo "the first comic is on screen too ($first_pixels pixels)"; exit 1; }
echo "smoke OK"
