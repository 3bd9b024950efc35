#!/usr/bin/env bash
# Fails, listing each one, when a coroutine of the product (app/, platform/,
# host/) takes a parameter by reference: the reference points into its
# caller, which may be gone by the first co_await (a menu's lambda, a
# temporary). A coroutine takes its parameters by value.
#
# The rule is cppcoreguidelines-avoid-reference-coroutine-parameters. Debian
# 12's clang-tidy-16 also reports every reference parameter of whatever lies
# inside a coroutine (a lambda's parameters, the copy constructor of a lambda
# passed by value, a function holding a coroutine lambda): five findings in
# six are none. So the same rule is asked of the same front end through
# clang-query-16, about the coroutine's own parameters only. A parameter
# whose referent outlives every suspension may say so on its line:
#   // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters): <why>
#
# Usage: scripts/check-coroutine-params.sh [build folder]   (default build/,
# configured and built: it reads compile_commands.json and the generated
# sources). Runs one unit per processor; KOLVANE_CHECK_JOBS=<n> to change.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
query=clang-query-16
command -v "$query" >/dev/null || { echo "check-coroutine-params: $query is missing (scripts/setup.sh)" >&2; exit 2; }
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

# A coroutine's body is a coroutine body statement, neither a compound
# statement nor a function try block (clang-query 16 has no matcher for it).
# A parameter belongs to the function that is its declaration context: a
# lambda's to the lambda.
matcher='parmVarDecl(hasType(qualType(hasCanonicalType(referenceType()))), hasDeclContext(functionDecl(hasBody(stmt(unless(anyOf(compoundStmt(), cxxTryStmt())))))))'
export query scratch matcher
jobs="${KOLVANE_CHECK_JOBS:-$(nproc)}"
status=0
xargs -P "$jobs" -I{} sh -c '
  out="$scratch/$(basename "{}").$$.txt"
  if ! "$query" -p "$scratch" --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error -c "set output diag" -c "match $matcher" "{}" >"$out" 2>&1; then
    echo "check-coroutine-params: $query failed on {}" >&2; cat "$out" >&2; exit 255
  fi
  if grep -Eq "(^|: )(fatal )?error: " "$out"; then
    echo "check-coroutine-params: {} does not compile for $query" >&2; grep -E "(^|: )(fatal )?error: " "$out" >&2; exit 255
  fi' <"$units" || status=$?
[ "$status" -eq 0 ] || { echo "check-coroutine-params: could not read every unit" >&2; exit 2; }

findings="$scratch/findings"
cat "$scratch"/*.txt | sed -n "s#^\($root/\(app\|platform\|host\)/[^:]*:[0-9]*:[0-9]*\): note: \"root\" binds here#\1#p" \
  | sort -u -t: -k1,1 -k2,2n -k3,3n >"$findings"
found=0
while IFS=: read -r file line column; do
  text="$(sed -n "${line}p" "$file")"
  case "$text" in *"NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)"*) continue ;; esac
  echo "${file#"$root"/}:$line:$column: a coroutine takes a parameter by reference; take it by value"
  echo "    $text"
  found=$((found + 1))
done <"$findings"
if [ "$found" -gt 0 ]; then
  echo "check-coroutine-params: $found reference parameter(s) of coroutines" >&2
  exit 1
fi
echo "check-coroutine-params: no coroutine takes a parameter by reference ($(wc -l <"$units") units)"
