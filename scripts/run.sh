#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback sandbox and runs the
# client against it. Every file of these runs (settings, preferences, picture
# boxes, the daily log, the keyring of a run without a desktop) lives in .run/,
# apart from the user's own. Without a desktop the window opens inside Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only what the run needs: the tests and benchmarks are left to scripts/test.sh.
# The host loads the library at run time, so it is named as well.
bash scripts/build.sh App kolvanedisk kolvane-sandbox

run="$PWD/.run"
mkdir -p "$run/config" "$run/data" "$run/cache" "$run/documents" "$run/pictures" "$run/downloads" "$run/tmp"
export XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$run/cache" TMPDIR="$run/tmp"
# The documents folder holds the picture boxes and the daily log.
cat >"$run/config/user-dirs.dirs" <<DIRS
XDG_DOCUMENTS_DIR="$run/documents"
XDG_PICTURES_DIR="$run/pictures"
XDG_DOWNLOAD_DIR="$run/downloads"
DIRS
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p "$run/runtime"
  chmod 700 "$run/runtime"
  export XDG_RUNTIME_DIR="$run/runtime"
fi
rm -f "$run/sandbox.log"

# Runs the sandbox and the client; the sandbox ends with the client.
run_client() {
  local run="$1"
  build/bin/kolvane-sandbox >"$run/sandbox.log" 2>&1 &
  local sandbox=$!
  trap 'kill '"$sandbox"' 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    # The whole line: an error such as "address already in use" holds "ready" too.
    grep -qx 'kolvane-sandbox: ready' "$run/sandbox.log" 2>/dev/null && break
    kill -0 "$sandbox" 2>/dev/null || { cat "$run/sandbox.log"; exit 1; }
    sleep 0.1
  done
  cat "$run/sandbox.log"

  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build/bin/kolvanedisk
  else
    echo "run: no desktop here; the window opens inside Xvfb"
    xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bin/kolvanedisk
  fi
}

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # A desktop session: its own keyring keeps the session.
  run_client "$run"
else
  # No desktop session: a private bus with a keyring kept in .run/, unlocked
  # with a password made for this checkout once, so that a sign-in is kept
  # from one run to the next as on a desktop.
  if [ ! -s "$run/keyring-password" ]; then
    (umask 077 && head -c 24 /dev/urandom | base64 | tr -d "\n" >"$run/keyring-password")
  fi
  export -f run_client
  dbus-run-session -- bash -c '
    gnome-keyring-daemon --unlock --components=secrets <"$1/keyring-password" >/dev/null
    run_client "$1"
  ' _ "$run"
fi
