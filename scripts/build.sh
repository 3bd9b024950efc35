#!/usr/bin/env bash
# Configures and builds into build/ (warnings are errors): everything, or only
# the targets named (`bash scripts/build.sh App kolvanedisk`), or nothing
# (`--configure-only`).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# A build that no compiler cache can help (a fresh machine, an empty or
# disabled cache, as a first CI run) leaves out debug information: a third of
# every compile and most of every link. Decided when the build folder is made,
# so that a later build does not recompile everything for a changed flag
# (`rm -rf build`, or configure with -DKOLVANE_DEBUG_INFO=ON, to change it).
configure=(-DCMAKE_BUILD_TYPE=Debug -DKOLVANE_WERROR=ON)
if [ ! -f build/CMakeCache.txt ]; then
  cached_files=0
  if command -v ccache >/dev/null; then
    cached_files="$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }' || true)"
  fi
  if [ -n "${CCACHE_DISABLE:-}" ] || [ "${cached_files:-0}" -lt 1000 ]; then
    configure+=(-DKOLVANE_DEBUG_INFO=OFF)
    # An empty cache only costs such a build an extra preprocessor run per file.
    export CCACHE_DISABLE=1
  fi
fi
cmake -S . -B build -G Ninja "${configure[@]}" >/dev/null
[ "${1:-}" = "--configure-only" ] && exit 0
# A header added to an existing build folder updates the target's AutogenInfo
# but not always its moc step; make moc look again when the info is newer.
find build -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' -print0 | while IFS= read -r -d '' info; do
  target_dir="$(dirname "$(dirname "$(dirname "$info")")")"
  name="$(basename "$(dirname "$info")" .dir)"
  stamp="$target_dir/$name/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
done
cmake --build build ${1:+--target "$@"}
