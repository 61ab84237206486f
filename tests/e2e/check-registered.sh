#!/usr/bin/env bash
# Every real-window test case the test binaries hold is registered with ctest, and every
# registered case is in a binary: a case added to a binary but not registered would never run,
# and nothing else would notice.
# usage: check-registered.sh <build folder> <test binary>...
set -euo pipefail
build=$1
shift

# "Suite." lines, then indented case names (parameterised cases carry a comment after them).
in_binary=$(for binary in "$@"; do
    "$binary" --gtest_list_tests | awk '
        /^[^ ]/ { suite = $1; next }
        /^  /   { print suite $1 }'
done | sort -u)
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
