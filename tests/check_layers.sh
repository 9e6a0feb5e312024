#!/bin/sh
# The layer check. Usage: check_layers.sh ROOT LAYER... (the layers lowest first)
# - an include in a layer (any file under its folder, subfolders too) names only that layer or a
#   lower one;
# - no layer includes tools/, tests/ or bench/; the data builder in tools/ includes no program/;
# - only host/ includes SDL, sockets, threads or the file system;
# - no game layer includes host/headless/, the controls tests use to script the host and make it
#   fail: only host/ itself, program/ and what is no layer (tests/, bench/, the frame tools in
#   tools/) do.
root="$1"
shift
status=0

bad=$(cd "$root" && for layer in "$@"; do [ -d "$layer" ] && echo "$layer"; done | \
    xargs -r grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' \
        --include='*.h' --include='*.cpp' | \
    awk -v layers="$*" '
        BEGIN { n = split(layers, order, " "); for (i = 1; i <= n; i++) rank[order[i]] = i }
        {
            split($0, at, ":"); from = at[1]; sub(/\/.*/, "", from)
            target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
            to = target; sub(/\/.*/, "", to)
            if (to == "tools" || to == "tests" || to == "bench") { print; next }
            if (!(to in rank) || rank[to] <= rank[from]) next
            print
        }')
if [ -n "$bad" ]; then
    echo "Includes that point up the layers ($*):"
    echo "$bad"
    status=1
fi

bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"program/' "$root/tools" 2>/dev/null)
if [ -n "$bad" ]; then
    echo "The data builder includes no program:"
    echo "$bad"
    status=1
fi

game_layers=""
for layer in "$@"; do [ "$layer" != host ] && [ -d "$root/$layer" ] && game_layers="$game_layers $root/$layer"; done
bad=$(grep -rnE '#\s*include\s*[<"](SDL|sys/socket|netinet/|arpa/|thread>|filesystem>)' \
    $game_layers 2>/dev/null)
if [ -n "$bad" ]; then
    echo "Game layers must reach the system through host/ only:"
    echo "$bad"
    status=1
fi

bad=$(for layer in "$@"; do
    case "$layer" in host | program) continue ;; esac
    [ -d "$root/$layer" ] &&
        grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"host/headless/' "$root/$layer"
done)
if [ -n "$bad" ]; then
    echo "The game layers include nothing of host/headless/ (its controls are for tests):"
    echo "$bad"
    status=1
fi

[ $status = 0 ] && echo "layering: clean ($*)"
exit $status
