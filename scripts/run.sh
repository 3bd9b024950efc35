#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback sandbox and runs the
# client against it. Every file of these runs (settings, preferences, picture
# boxes, the daily log, the keyring of a run without a desktop) lives in .run/,
# apart from the user's own. Without a desktop the window opens inside Xvfb.
#
# The sandbox listens on KOLVANE_SANDBOX_PORT (8443) and the three ports after
# it; arguments are handed to the sandbox (`--lose-replies /login` …).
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
  shift
  local port="${KOLVANE_SANDBOX_PORT:-8443}"
  build/bin/kolvane-sandbox --port "$port" "$@" >"$run/sandbox.log" 2>&1 &
  local sandbox=$!
  trap 'kill '"$sandbox"' 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    # The whole line: an error such as "address already in use" holds "ready" too.
    grep -qx 'kolvane-sandbox: ready' "$run/sandbox.log" 2>/dev/null && break
    if ! kill -0 "$sandbox" 2>/dev/null; then
      cat "$run/sandbox.log"
      echo "run: the sandbox did not start; if ports $port to $((port + 3)) are taken, choose others:" \
        "KOLVANE_SANDBOX_PORT=9443 bash scripts/run.sh" >&2
      exit 1
    fi
    sleep 0.1
  done
  cat "$run/sandbox.log"

  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build/bin/kolvanedisk
  else
    # Our own Xvfb rather than xvfb-run's, so that its display can be named.
    local display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
    local xvfb=$!
    trap 'kill '"$sandbox"' '"$xvfb"' 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    echo "run: no desktop here; the window opens inside Xvfb on display :$display."
    echo "run: see it with  DISPLAY=:$display import -window root shot.png  (or a VNC server such as x11vnc -display :$display)"
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb build/bin/kolvanedisk
  fi
}

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # A desktop session: its own keyring keeps the session.
  run_client "$run" "$@"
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
    run_client "$@"
  ' _ "$run" "$@"
fi
