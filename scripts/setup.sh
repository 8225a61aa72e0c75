#!/usr/bin/env bash
# Installs every Debian package Tessarine needs to build, run and test.
# Safe to run again: it does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-svg-dev libqt6svg6
  libminizip-dev zlib1g-dev libpng-dev libunrar-dev rar
  libboost-dev libboost-regex-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  zip unzip desktop-file-utils appstream dpkg-dev file lintian
  clang libclang-rt-14-dev libfuzzer-14-dev
  libarchive-dev libarchive-tools 7zip libtinyxml2-dev libsqlite3-dev libpoppler-qt6-dev libavif-dev libjxl-dev
  nlohmann-json3-dev qtkeychain-qt6-dev calibre
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# libunrar-dev and rar live in Debian's non-free component. Derive an entry for it
# from the Debian sources this machine already uses, so no mirror is hard-coded.
enable_non_free() {
  local out=/etc/apt/sources.list.d/tessarine-non-free.sources
  local tmp
  tmp=$(mktemp)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    [ "$f" = "$out" ] && continue
    # Keep only stanzas of the Debian archive itself (URI path ending in /debian).
    awk -v RS= -v ORS='\n\n' '
      /(^|\n)URIs:[^\n]*\/debian\/?([ \t][^\n]*)?(\n|$)/ && /(^|\n)Types:[^\n]*deb/ {
        gsub(/(^|\n)Components:[^\n]*/, "\nComponents: non-free non-free-firmware")
        sub(/^\n/, "")
        print
      }' "$f" >> "$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk '$1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      uri = $i; suite = $(i+1)
      if (uri ~ /\/debian\/?$/) {
        opts = ""
        for (j = 2; j < i; j++) opts = opts $j " "
        printf "deb %s%s %s non-free non-free-firmware\n", opts, uri, suite
      }
    }' "$f" >> "$tmp.list"
  done
  if [ -s "$tmp" ]; then
    $SUDO install -m 0644 "$tmp" "$out"
  fi
  if [ -s "$tmp.list" ]; then
    $SUDO install -m 0644 "$tmp.list" /etc/apt/sources.list.d/tessarine-non-free.list
  fi
  rm -f "$tmp" "$tmp.list"
}

enable_non_free
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
