# Sourced by the program's script checks (not a check itself).

# A build without the desktop program (the sanitizer build) has nothing to check.
skip_without_program() {
  if grep -q '^TESSARINE_BUILD_DESKTOP:BOOL=OFF$' "$1/CMakeCache.txt" 2>/dev/null; then
    echo "desktop program not built: skipped"
    exit 0
  fi
}

# Sets $program, and $work: a scratch folder holding a private HOME and XDG folders,
# whose settings keep the start-up version check on a closed loopback port. The private
# runtime folder also gives the program a one-window socket of its own, so a check never
# hands its comics to a Tessarine running elsewhere on the machine.
make_program_sandbox() {
  skip_without_program "$1"
  program=$(cd "$1" && pwd)/desktop/tessarine
  [ -x "$program" ] || { echo "no program at $program"; exit 1; }
  work=$(mktemp -d)
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
         XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$XDG_CONFIG_HOME/Velloran" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf '[VersionCheck]\nHost=127.0.0.1\nPort=9\n' >"$XDG_CONFIG_HOME/Velloran/Tessarine.conf"
}

# When the check ends: stops the program whose pid is in $pid, if one was started, and
# removes $work.
stop_program_on_exit() {
  pid=
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
}
