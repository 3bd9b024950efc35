#!/usr/bin/env bash
# Start-up to the first (sign-in) window against a bare Qt window, both timed
# from outside by window_watch (from the start of the process to the window
# mapped) inside one Xvfb, in alternating pairs; prints the medians, their
# ratio and the peak resident memory of each at its window. A client that
# opens any other window (the 1000 x 600 order list of a saved session) stops
# the run: that start-up is not the one measured here.
# `bash bench/bench_startup.sh [pairs]` (default 7), optimised build in
# build-release/. The sandbox listens on BENCH_PORT, +1 and +2 (default 9443).
set -euo pipefail
script="$(realpath "$0")"
cd "$(dirname "$0")/.."

# Runs inside the private display and session bus (the script calls itself).
measure() {
  local root="$1" scratch="$2" pairs="$3" port="$4"
  "$root/build-release/bin/kolvane-sandbox" --port "$port" --chat-port "$((port + 1))" \
    --drive-port "$((port + 2))" >"$scratch/sandbox.log" 2>&1 &
  local sandbox=$!
  trap 'kill '"$sandbox"' 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    grep -q 'ready' "$scratch/sandbox.log" 2>/dev/null && break
    sleep 0.1
  done
  local watch="$root/build-release/bench/window_watch"
  local bare=("$watch" bare "$root/build-release/bench/bare_window")
  local app=("$watch" Ostrela "$root/build-release/bin/kolvanedisk")
  # Both open a window titled "Ostrela": only its size tells the sign-in
  # window (400 x 500) from the order list (1000 x 600).
  signInWindow() {
    local figures
    figures="$("${app[@]}")"
    if [ "$(awk '{ print $3 "x" $4 }' <<<"$figures")" != 400x500 ]; then
      echo "bench_startup: the client opened a $(awk '{ print $3 " x " $4 }' <<<"$figures") window, not the" \
        "400 x 500 sign-in window (a saved session opens the order list); nothing measured" >&2
      return 1
    fi
    echo "$figures"
  }
  # One of each first: the disk cache and the first run's files.
  "${bare[@]}" >/dev/null
  signInWindow >/dev/null
  : >"$scratch/bare.txt"
  : >"$scratch/app.txt"
  for _ in $(seq 1 "$pairs"); do
    "${bare[@]}" >>"$scratch/bare.txt"
    signInWindow >>"$scratch/app.txt"
  done
  median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
  local bareMs appMs bareMiB appMiB
  bareMs="$(median "$scratch/bare.txt" 1)"
  appMs="$(median "$scratch/app.txt" 1)"
  bareMiB="$(median "$scratch/bare.txt" 2)"
  appMiB="$(median "$scratch/app.txt" 2)"
  echo "bare Qt window:      median ${bareMs} ms, peak resident ${bareMiB} MiB ($pairs runs)"
  echo "sign-in window:      median ${appMs} ms, peak resident ${appMiB} MiB ($pairs runs)"
  awk -v a="$appMs" -v b="$bareMs" 'BEGIN { printf "ratio of medians:    %.2f (target <= 1.3; memory target <= 40 MiB)\n", a / b }'
}
if [ "${1:-}" = --inside ]; then
  shift
  measure "$@"
  exit
fi

pairs="${1:-7}"
port="${BENCH_PORT:-9443}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_WERROR=ON -DKOLVANE_TESTS=OFF >/dev/null
cmake --build build-release --target App kolvanedisk kolvane-sandbox bare_window window_watch

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/documents" "$scratch/runtime" "$scratch/home"
chmod 700 "$scratch/runtime"
cat >"$scratch/config/user-dirs.dirs" <<DIRS
XDG_DOCUMENTS_DIR="$scratch/documents"
DIRS

env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
    printf %s kolvane-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    bash "$0" --inside "${@:1}"
  ' "$script" "$PWD" "$scratch" "$pairs" "$port"
