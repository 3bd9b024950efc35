#!/usr/bin/env bash
# Configures and builds everything into build/ (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_WERROR=ON >/dev/null
# A header added to an existing build folder updates the target's AutogenInfo
# but not always its moc step; make moc look again when the info is newer.
find build -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' -print0 | while IFS= read -r -d '' info; do
  target_dir="$(dirname "$(dirname "$(dirname "$info")")")"
  name="$(basename "$(dirname "$info")" .dir)"
  stamp="$target_dir/$name/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
done
cmake --build build
