#!/usr/bin/env bash
# Builds benchmarks optimised (Release, into build-release/, apart from the
# Debug build of the tests) and runs them: `bash scripts/bench.sh
# bench_manage_image [args]`; with no name, builds every benchmark and runs none.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_WERROR=ON -DKOLVANE_TESTS=OFF >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build-release --target $(cd bench && ls bench_*.cpp | sed 's/\.cpp$//' | grep -v '^bench_transfer_queue$')
  exit 0
fi
name="$1"
shift
cmake --build build-release --target "$name"
exec "build-release/bench/$name" "$@"
