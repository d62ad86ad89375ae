#!/usr/bin/env bash
# The benchmarks (`make bench`, under Xvfb with a session bus): start-up time and peak memory
# against a bare WebKitGTK window (the floor), the spaces list with thousands of spaces, then the
# editor and autosave over generated spaces of up to 5 MB and in-space search over spaces of up
# to 2 MB, the search across 10,000 generated spaces, the space history of a 1 MB space edited
# 1,000 times and the History overlay over 1,000 versions of spaces of 64 KB and 1 MB, and last
# spaces of 10 MB and 50 MB (minutes each): that they open, save, stay within their memory and are
# written when closing.
# Extra arguments go to bench/startup.mjs (for example --runs 7).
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
node bench/spaces-list.mjs --out bench/results/spaces-list.json
node bench/editor.mjs --out bench/results/editor.json
node bench/autosave.mjs --out bench/results/autosave.json
node bench/search.mjs --out bench/results/search.json
cmake --build build --target vellumar_search_bench
node bench/space-search.mjs --out bench/results/space-search.json
# Configured again, so that a Google Benchmark installed since the first configuration is found.
cmake -S . -B build >/dev/null
cmake --build build --target vellumar_history_bench
build/vellumar_history_bench --benchmark_out=bench/results/history.json --benchmark_out_format=json
node bench/history.mjs --out bench/results/history-overlay.json
node bench/large-spaces.mjs --out bench/results/large-spaces.json
