#!/usr/bin/env bash
# Start-up benchmark (`make bench`, under Xvfb with a session bus): builds the floor program, then
# compares Vellumar's start-up time and peak memory with it. Extra arguments go to bench/startup.mjs
# (for example --runs 7).
set -euo pipefail
cd "$(dirname "$0")/.."

floor_source=bench/floor/floor.cpp
floor_binary=build/bench/floor

mkdir -p "$(dirname "$floor_binary")"
if [[ ! "$floor_binary" -nt "$floor_source" ]]; then
  read -ra webkit_flags <<<"$(pkg-config --cflags --libs webkit2gtk-4.1)"
  g++ -std=c++23 -O2 -Wall -Wextra -o "$floor_binary" "$floor_source" "${webkit_flags[@]}"
fi

node bench/startup.mjs --floor "$floor_binary" --vellumar build/vellumar \
  --out bench/results/startup.json "$@"
