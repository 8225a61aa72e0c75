# Sourced by the install and package checks (not a check itself).

# The comic types Tessarine claims, canonical names and their aliases.
comic_types="application/vnd.comicbook+zip application/x-cbz application/vnd.comicbook-rar application/x-cbr application/x-cb7 application/x-cbt"

# The MimeType= list of a desktop-style file, one type a line, sorted.
mime_list() { grep '^MimeType=' "$1" | cut -d= -f2- | tr ';' '\n' | sed '/^$/d' | sort; }
sorted() { printf '%s\n' "$@" | sort; }

# check_desktop_files SHARE: the desktop entry, thumbnailer entry, MIME definitions and
# metainfo installed under SHARE (a prefix's share folder).
check_desktop_files() {
  local share=$1 id=org.tessarine.Tessarine
  local desktop=$share/applications/$id.desktop thumbnailer=$share/thumbnailers/$id.thumbnailer
  local metainfo=$share/metainfo/$id.metainfo.xml

  desktop-file-validate "$desktop"
  # Only comic types and PDF: a plain ZIP, RAR, 7z or tar is not offered to Tessarine.
  # shellcheck disable=SC2086
  [ "$(mime_list "$desktop")" = "$(sorted $comic_types application/pdf)" ] \
    || { echo "desktop entry claims: $(mime_list "$desktop" | tr '\n' ' ')"; return 1; }
  grep -q '^Exec=tessarine %F$' "$desktop" || { echo "Exec line does not take files"; return 1; }
  for word in CBZ CBR CB7 CBT PDF; do
    grep -q "^Comment=.*$word" "$desktop" || { echo "the entry's comment leaves out $word"; return 1; }
  done

  # The thumbnailer is asked for every comic kind it renders, and never for PDF.
  head -1 "$thumbnailer" | grep -qx '\[Thumbnailer Entry\]' || { echo "thumbnailer file lacks its group"; return 1; }
  grep -q '^Exec=tessarine-thumbnailer %i %o %s$' "$thumbnailer" || { echo "thumbnailer Exec line is wrong"; return 1; }
  # shellcheck disable=SC2086
  [ "$(mime_list "$thumbnailer")" = "$(sorted $comic_types)" ] \
    || { echo "thumbnailer claims: $(mime_list "$thumbnailer" | tr '\n' ' ')"; return 1; }

  # Every claimed type is defined, by the system's database or by our own package file,
  # and no definition of ours makes a comic type a kind of PDF.
  local type
  for type in $comic_types application/pdf; do
    grep -qs "type=\"$type\"" /usr/share/mime/packages/*.xml "$share"/mime/packages/*.xml \
      || { echo "no MIME definition of $type"; return 1; }
  done
  if ls "$share"/mime/packages/*.xml >/dev/null 2>&1; then
    ! grep -q 'application/pdf' "$share"/mime/packages/*.xml || { echo "a comic type is made a PDF"; return 1; }
  fi

  # The metainfo names every comic type and passes the pedantic check. The one hint
  # left is the upper-case letter of the ID, which the installed desktop entry's name
  # (and every user's file associations) already carry.
  local provided
  provided=$(grep -o '<mediatype>[^<]*</mediatype>' "$metainfo" | sed 's/<[^>]*>//g' | sort)
  # shellcheck disable=SC2086
  [ "$provided" = "$(sorted $comic_types)" ] || { echo "metainfo provides: $provided"; return 1; }
  for element in '<release ' '<screenshot ' '<content_rating '; do
    grep -q "$element" "$metainfo" || { echo "metainfo without $element"; return 1; }
  done
  local report
  report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || { echo "$report"; return 1; }
  if echo "$report" | grep -E '^[EWIP]: ' | grep -v 'cid-contains-uppercase-letter' | grep -q .; then
    echo "$report"; return 1
  fi
}
