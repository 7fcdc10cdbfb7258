#!/usr/bin/env bash
# Instruction counts of the composition benchmark (repeatable, unlike time).
set -euo pipefail
build="${1:-build}"
out=$(mktemp -d)
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$build/bench/compose/bench_compose" 200 2>"$out/log"
grep -E "Collected" "$out/log" || true
callgrind_annotate "$out/cg.out" 2>/dev/null | head -25
rm -rf "$out"
