#!/bin/sh
# Keeps SDL, sockets and threads out of the game layers: only host/ may include them.
root="$1"
bad=$(grep -rnE '#\s*include\s*[<"](SDL|sys/socket|netinet/|arpa/|thread>|filesystem>)' \
    "$root/platform" "$root/engine3d" "$root/race" "$root/game" "$root/sound" "$root/frontend" 2>/dev/null)
if [ -n "$bad" ]; then
    echo "Game layers must reach the system through host/ only:"
    echo "$bad"
    exit 1
fi
echo "layering: clean"
