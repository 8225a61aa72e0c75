#!/usr/bin/env bash
# Writes small seed corpora for the fuzz targets into the folder given:
# zip/, rar/, settings/ and names/. Needs zip and rar.
set -euo pipefail
out=${1:?usage: make_seeds.sh OUTPUT_FOLDER}
mkdir -p "$out"/zip "$out"/rar "$out"/settings "$out"/names
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Tiny pages: a JPEG start, some text that compresses and some that does not.
mkdir -p comic/extras.png
printf '\xff\xd8\xff\xe0page one %.0s' {1..20} > comic/p1.jpg
head -c 300 /dev/urandom > comic/p2.png
printf '<ComicInfo><Title>t</Title></ComicInfo>' > comic/ComicInfo.xml
printf 'notes' > comic/extras.png/notes.txt
cd comic
zip -q -X -r "$out/zip/deflated.cbz" .
zip -q -X -0 -r "$out/zip/stored.cbz" .
zip -q -X -0 -P secret "$out/zip/encrypted.cbz" p1.jpg
zip -q -X "$out/zip/one.cbz" p1.jpg
rar a -idq -r "$out/rar/normal.cbr" .
rar a -idq -r -s "$out/rar/solid.cbr" .
rar a -idq -m0 "$out/rar/stored.cbr" p1.jpg p2.png
rar a -idq -psecret "$out/rar/data-encrypted.cbr" p1.jpg
rar a -idq -hpsecret "$out/rar/headers-encrypted.cbr" p1.jpg
cd ..

# Settings files as the program writes them, and as people edit them. A NUL ends
# the file part; triples after it are settings to make (see the target).
printf '[VComicState]\nVLibraries=2\nDefaultState=1\nDefaultView=0\nTwoPageMove=2\nBackcolor=#000000\nTwoPageDetectWide=1\nThumbnailSize=150\n[VLibraries]\nName0=Comics\nPath0=/home/u/Comics\nName1=a=b\nPath1=/data/100%%%%p%%%%done\n' > "$out/settings/program.ini"
printf '\xef\xbb\xbf; edited\r\n[VComicState]\r\nVLibraries=2\r\n[VLibraries]\r\nName0=A\r\nPath0=/a\r\nName1=a\r\nPath1=/b\r\n' > "$out/settings/edited.ini"
printf '[S]\nk= "quoted" \nn=a%%%%n%%%%b\n[T]\n#c=1\nx\n[S]\nk2=v\0S\0k\0new value\0T\0 bad\0v\0\x01\0Lib\0/lib/path\0S\0k3\0line\nbreak%%\0' > "$out/settings/sets"

printf 'Batman - 012.cbz' > "$out/names/issue"
printf 'Spawn Vol 3 (2010).cbr' > "$out/names/volume"
printf '  /comics/x.CBZ  ' > "$out/names/padded"
printf '/a.b/comic' > "$out/names/folder-dot"
printf 'The Walking Dead #001 (of 12) [2003] (digital).rar' > "$out/names/long"
