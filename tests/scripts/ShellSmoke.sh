#!/usr/bin/env bash
# Starts the built program under a real X server with two comics and checks, from a
# screenshot, that the page of the comic opened last is on screen.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
make_program_sandbox "$1"
trap 'rm -rf "$work"' EXIT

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
# The window must reach the X server, whatever platform the caller's environment names.
env -u QT_QPA_PLATFORM xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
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
