#!/usr/bin/env bash
# Fails, listing each one, when a coroutine of the product (app/, platform/,
# host/) takes a parameter by reference: the reference points into its
# caller, which may be gone by the first co_await (a menu's lambda, a
# temporary). A coroutine takes its parameters by value.
#
# The rule is clang-tidy's cppcoreguidelines-avoid-reference-coroutine-parameters,
# run as Debian 12's clang-tidy-16 has it. That version also reports the
# reference parameters of whatever lies inside a coroutine (a lambda written
# in one, the copy constructor of a lambda or struct made in one, a function
# that holds a coroutine lambda): these too take a value where a copy is
# cheap, or say on the line before why not:
#   // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): <why>
#
# Usage: scripts/check-coroutine-params.sh [build folder]   (default build/,
# configured and built: it reads compile_commands.json and the generated
# sources). Runs one unit per processor; KOLVANE_CHECK_JOBS=<n> to change.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
tidy=clang-tidy-16
command -v "$tidy" >/dev/null || { echo "check-coroutine-params: $tidy is missing (scripts/setup.sh)" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "check-coroutine-params: no $build/compile_commands.json" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# -fcoroutines is g++'s; clang has coroutines in C++20 and refuses the flag.
sed 's/ -fcoroutines\b//g' "$build/compile_commands.json" >"$scratch/compile_commands.json"

# The product's units: its sources are compiled in batches (unity_*.cxx that
# include them), and a few on their own. A batch costs about what one of its
# sources costs alone, so the batches are read, and the findings kept by the
# path of the source they are in.
units="$scratch/units"
grep -o '"file": *"[^"]*"' "$scratch/compile_commands.json" | sed 's/^"file": *"//; s/"$//' \
  | grep -E "^$build/(app|host)/CMakeFiles/(App|HostPlugins|kolvanedisk)\.dir/Unity/unity_[0-9]+_cxx\.cxx$|^$root/(app|platform|host)/.*\.cpp$" \
  | sort -u >"$units"
[ -s "$units" ] || { echo "check-coroutine-params: no unit of the product in $build/compile_commands.json" >&2; exit 2; }

check=cppcoreguidelines-avoid-reference-coroutine-parameters
# Sources that a batch includes are not its main file: the header filter
# reports them, and the product's headers, but nothing of Qt or QCoro.
filter="^$root/(app|platform|host)/"
export tidy scratch check filter
jobs="${KOLVANE_CHECK_JOBS:-$(nproc)}"
status=0
xargs -P "$jobs" -I{} sh -c '
  out="$scratch/$(basename "{}").$$.txt"
  "$tidy" -p "$scratch" --quiet --checks="-*,$check" --header-filter="$filter" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error "{}" >"$out" 2>&1 && exit 0
  # Findings are warnings: it fails only on a unit it could not read.
  if grep -Eq "(^|: )(fatal )?error: " "$out"; then
    echo "check-coroutine-params: {} does not compile for $tidy" >&2; grep -E "(^|: )(fatal )?error: " "$out" >&2
  else
    echo "check-coroutine-params: $tidy failed on {}" >&2; tail -n 40 "$out" >&2
  fi
  exit 255' <"$units" || status=$?
[ "$status" -eq 0 ] || { echo "check-coroutine-params: could not read every unit" >&2; exit 2; }

# A source or header read by several units is reported once.
findings="$scratch/findings"
cat "$scratch"/*.txt | grep -E "^$root/(app|platform|host)/[^:]*:[0-9]+:[0-9]+: warning: .*\[$check\]$" \
  | sed "s#^$root/##" | sort -u -t: -k1,1 -k2,2n -k3,3n >"$findings" || true
if [ -s "$findings" ]; then
  while IFS=: read -r file line column _; do
    echo "$file:$line:$column: a reference parameter in a coroutine; take it by value, or say why not"
    echo "    $(sed -n "${line}p" "$root/$file")"
  done <"$findings"
  echo "check-coroutine-params: $(wc -l <"$findings") reference parameter(s) in coroutines ($check)" >&2
  exit 1
fi
echo "check-coroutine-params: no coroutine takes a parameter by reference ($(wc -l <"$units") units)"
