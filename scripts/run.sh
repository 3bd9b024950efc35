#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback sandbox and runs the
# client against it. Settings and data of these runs live in .run/, apart from
# the user's own. Without a desktop the window opens inside Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

run="$PWD/.run"
mkdir -p "$run/config" "$run/data"
export XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data"
rm -f "$run/sandbox.log"

build/bin/kolvane-sandbox >"$run/sandbox.log" 2>&1 &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q 'ready' "$run/sandbox.log" 2>/dev/null && break
  kill -0 $sandbox 2>/dev/null || { cat "$run/sandbox.log"; exit 1; }
  sleep 0.1
done
cat "$run/sandbox.log"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/bin/kolvanedisk
else
  echo "run: no desktop here; the window opens inside Xvfb"
  xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bin/kolvanedisk
fi
