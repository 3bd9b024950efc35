#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite headless inside a
# private D-Bus session with an unlocked gnome-keyring and a throw-away HOME.
# KOLVANE_BUILD_DIR=<folder> builds and tests another build folder, configured
# beforehand (a sanitizer build: README, "Sanitizers").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${KOLVANE_BUILD_DIR:-build}"
if [ "$build" != build ]; then
  CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 cmake --build "$build"
elif [ $# -eq 0 ]; then
  bash scripts/build.sh
else
  # Tests named (`-R tst_storage` …): build only the programs they run, and
  # the programs those need (sandbox, host …: the targets' own dependencies).
  # Each test is labelled with its program (tests/CMakeLists.txt): ctest names
  # a test's command only once the program exists.
  bash scripts/build.sh --configure-only
  mapfile -t targets < <(ctest --test-dir build -N -V "$@" 2>/dev/null \
    | sed -n 's#^Labels: \([A-Za-z0-9_-]*\)$#\1#p' | sort -u)
  if [ ${#targets[@]} -eq 0 ]; then
    echo "test: no test matches $*" >&2
    exit 1
  fi
  bash scripts/build.sh "${targets[@]}"
fi

root="$PWD"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"

# With a DISPLAY a locked keyring would open a prompt and hang the run.
unset DISPLAY WAYLAND_DISPLAY
# Read only by a sanitizer build: what the libraries we do not build leak or race on.
# ThreadSanitizer keeps the longest history it can, so that the far side of a
# report (often a QtConcurrent task made long before) has its stack to match.
sanitizers="$root/scripts/sanitizers"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$sanitizers/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$sanitizers/tsan.supp:print_suppressions=0:second_deadlock_stack=1:history_size=7}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
env -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
  dbus-run-session -- bash -c '
    printf %s kolvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    ctest --test-dir "$1" --output-on-failure -j "$(nproc)" "${@:2}"
  ' _ "$build" "$@"
