#!/usr/bin/env bash
# The thumbnailer file managers call: a PNG cover for every comic kind its entry
# lists (CBZ, CBR, CB7, CBT), and for a damaged file a one-line error in the
# window's words, a non-zero exit and no output file.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
skip_without_program "$1"
thumbnailer=$(cd "$1" && pwd)/desktop/tessarine-thumbnailer
[ -x "$thumbnailer" ] || { echo "no thumbnailer at $thumbnailer"; exit 1; }
fixtures=$(cd "$(dirname "$0")/../.." && pwd)/../shared/fixtures/rar
[ -f "$fixtures/unrar-js_test.rar" ] || { echo "the shared RAR fixture $fixtures/unrar-js_test.rar is missing (see ../shared/fixtures/rar/README)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# A CBZ whose first page is tall and red, the second blue.
mkdir "$work/pages"
convert -size 300x600 xc:red "$work/pages/01.png"
convert -size 600x300 xc:blue "$work/pages/02.jpg"
(cd "$work/pages" && zip -q "$work/Red Comic.cbz" 01.png 02.jpg)

"$thumbnailer" "$work/Red Comic.cbz" "$work/cbz.png" 128
[ "$(identify -format '%m %wx%h' "$work/cbz.png")" = "PNG 64x128" ] || { echo "CBZ thumbnail: $(identify "$work/cbz.png")"; exit 1; }
convert "$work/cbz.png" -format '%[pixel:p{32,64}]' info: | grep -qi 'red\|rgb(255,0,0)\|srgb(255,0,0)' \
  || { echo "CBZ thumbnail is not the red first page"; exit 1; }

# A file URI works as well as a path.
"$thumbnailer" "file://$work/Red%20Comic.cbz" "$work/uri.png" 256
[ "$(identify -format '%wx%h' "$work/uri.png")" = "128x256" ] || { echo "URI thumbnail has the wrong size"; exit 1; }

# A CBR: the shared RAR fixture holding one JPEG in a folder.
"$thumbnailer" "$fixtures/unrar-js_test.rar" "$work/cbr.png" 256
identify -format '%m' "$work/cbr.png" | grep -qx PNG || { echo "CBR thumbnail is not a PNG"; exit 1; }

# A CB7 and a CBT of the same pages: the red first page again.
(cd "$work/pages" && bsdtar --format 7zip -cf "$work/Red Comic.cb7" 01.png 02.jpg && tar -cf "$work/Red Comic.cbt" 01.png 02.jpg)
for kind in cb7 cbt; do
  "$thumbnailer" "$work/Red Comic.$kind" "$work/$kind.png" 128
  [ "$(identify -format '%m %wx%h' "$work/$kind.png")" = "PNG 64x128" ] || { echo "$kind thumbnail: $(identify "$work/$kind.png")"; exit 1; }
done

# An empty file is named as the window names it.
: >"$work/Empty.cbz"
if "$thumbnailer" "$work/Empty.cbz" "$work/empty.png" 128 2>"$work/err"; then echo "no failure for an empty file"; exit 1; fi
grep -q ': The file is empty\.$' "$work/err" || { echo "empty file: $(cat "$work/err")"; exit 1; }

# Damaged and non-comic files: one line on stderr, non-zero exit, no partial file.
printf 'PK\003\004 broken' >"$work/Broken.cbz"
printf 'just text' >"$work/notes.txt"
for bad in "$work/Broken.cbz" "$work/notes.txt" "$work/missing.cbz"; do
  if "$thumbnailer" "$bad" "$work/bad.png" 128 2>"$work/err"; then
    echo "no failure for $bad"; exit 1
  fi
  [ "$(wc -l <"$work/err")" -eq 1 ] || { echo "error for $bad is not one line:"; cat "$work/err"; exit 1; }
  grep -q '^tessarine-thumbnailer: ' "$work/err" || { echo "unexpected error text: $(cat "$work/err")"; exit 1; }
  [ ! -e "$work/bad.png" ] || { echo "output left behind for $bad"; exit 1; }
  ls "$work" | grep -q 'bad.png' && { echo "temporary output left behind"; exit 1; }
done
echo "thumbnailer OK"
