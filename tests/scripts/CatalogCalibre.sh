#!/usr/bin/env bash
# calibre's content server on loopback, with and without a user and password: its
# catalog is browsed and searched and a comic downloaded and saved through the
# catalog client (tests/desktop/CatalogCalibreTest.cpp, given the server's address).
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
skip_without_program "$1"
probe=$(cd "$1" && pwd)/tests/CatalogCalibreTest
[ -x "$probe" ] || { echo "no catalog test program at $probe"; exit 1; }
for tool in calibre-server calibredb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh"; exit 1; }
done

work=$(mktemp -d)
server=
stop_server() {
  [ -n "$server" ] || return 0
  kill "$server" 2>/dev/null || true
  # A bounded wait, then no more asking.
  for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.2; done
  kill -9 "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}
trap 'stop_server; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
       XDG_DATA_HOME=$work/home/.local/share CALIBRE_CONFIG_DIRECTORY=$work/calibre-config \
       QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$CALIBRE_CONFIG_DIRECTORY"

# Three comics of three pages each in a fresh calibre library.
mkdir "$work/pages"
for page in 1 2 3; do convert -size 60x90 "xc:rgb($((page * 60)),0,0)" "$work/pages/$page.png"; done
for title in "Saga One" "Saga Two" "Other Story"; do
  (cd "$work/pages" && zip -q "$work/$title.cbz" 1.png 2.png 3.png)
  calibredb add --library-path "$work/library" --title "$title" --authors "Test Author" "$work/$title.cbz" >/dev/null
done

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts the server with the extra arguments given and waits, at most a minute, until
# it answers on its port.
start_server() {
  port=$(free_port)
  calibre-server --listen-on 127.0.0.1 --port "$port" "$@" "$work/library" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 300); do
    if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" 2>/dev/null; then
      return 0
    fi
    kill -0 "$server" 2>/dev/null || { echo "calibre-server ended:"; cat "$work/server.log"; exit 1; }
    sleep 0.2
  done
  echo "calibre-server did not start listening:"; cat "$work/server.log"; exit 1
}

run_probe() {
  TESSARINE_CALIBRE_OPDS="http://127.0.0.1:$port/opds" "$probe" --gtest_brief=1 \
    || { echo "catalog client failed against calibre-server ($*):"; tail -20 "$work/server.log"; exit 1; }
}

start_server
run_probe "open server"
stop_server

calibre-server --userdb "$work/users.sqlite" --manage-users -- add reader "s3cret pass" >/dev/null
start_server --enable-auth --userdb "$work/users.sqlite" --auth-mode basic
# Without the password the server refuses, and the client says so.
if TESSARINE_CALIBRE_OPDS="http://127.0.0.1:$port/opds" "$probe" --gtest_brief=1 >"$work/refused.log" 2>&1; then
  echo "the catalog opened without its password"; exit 1
fi
grep -q '(401)' "$work/refused.log" || { echo "no 401 message:"; cat "$work/refused.log"; exit 1; }
TESSARINE_CALIBRE_USER=reader TESSARINE_CALIBRE_PASSWORD="s3cret pass" run_probe "with a user and password"
stop_server
echo "calibre catalog OK"
