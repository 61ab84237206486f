#!/usr/bin/env bash
# Every real-window test case the test binary holds is registered with ctest, and every
# registered case is in the binary: a case added to the binary but not registered would never
# run, and nothing else would notice.
# usage: check-registered.sh <dovrel_e2e_tests> <build folder>
set -euo pipefail
binary=$1
build=$2

# "Suite." lines, then indented case names (parameterised cases carry a comment after them).
in_binary=$("$binary" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  /   { print suite $1 }' | sort -u)
# ctest names: e2e.<Suite>.<Case>[@scale2][@<locale>][@wayland]
registered=$(cd "$build" && ctest -N -L e2e | sed -n 's/^ *Test *#[0-9]*: e2e\.\([^@ ]*\).*/\1/p' |
    sort -u)

missing=$(comm -23 <(echo "$in_binary") <(echo "$registered"))
stale=$(comm -13 <(echo "$in_binary") <(echo "$registered"))
if [[ -n "$missing" || -n "$stale" ]]; then
    [[ -n "$missing" ]] && printf 'in the test binary but not registered with ctest:\n%s\n' "$missing"
    [[ -n "$stale" ]] && printf 'registered with ctest but not in the test binary:\n%s\n' "$stale"
    exit 1
fi
echo "$(echo "$in_binary" | wc -l) real-window cases, all registered"
