#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan in a
# build folder of their own and runs each for a bounded time. Any crash,
# sanitizer report, leak, timeout or out-of-memory fails the run.
#
#   fuzz/run_all.sh [build folder] [seed folder]
#
# The seed folder, when given, holds the packer's fixture output
# (PackedFile.bin, Casts.bin, Parms.bin). LILY_FUZZ_SECONDS sets the time per
# target (default 45).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
seeds=${2:-}
seconds=${LILY_FUZZ_SECONDS:-45}
targets=(fuzz_packed_file fuzz_parameter_files fuzz_wave fuzz_recording fuzz_server fuzz_proofs)

if ! command -v clang++ > /dev/null; then
    echo "clang++ not found: the fuzz targets need it"
    exit 77
fi

mkdir -p "$out"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
sanitize="$sanitize -Wno-unknown-warning-option"
cmake -S "$root" -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLILYFLING_FUZZ=ON -DLILYFLING_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > "$out/configure.log" 2>&1 ||
    { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j2 --target "${targets[@]}" > "$out/build.log" 2>&1 ||
    { tail -60 "$out/build.log"; exit 1; }

# Seeds: the fixture's packed file behind its cast file (u32 length first),
# and the two parameter files.
mkdir -p "$out/corpus/fuzz_packed_file" "$out/corpus/fuzz_parameter_files" "$out/findings"
if [[ -n "$seeds" && -f "$seeds/PackedFile.bin" ]]; then
    python3 - "$seeds" "$out/corpus" <<'PY'
import struct, sys, os
seeds, corpus = sys.argv[1], sys.argv[2]
read = lambda n: open(os.path.join(seeds, n), "rb").read()
casts, packed, parms = read("Casts.bin"), read("PackedFile.bin"), read("Parms.bin")
open(os.path.join(corpus, "fuzz_packed_file", "seed-with-casts"), "wb").write(struct.pack("<I", len(casts)) + casts + packed)
open(os.path.join(corpus, "fuzz_packed_file", "seed-without-casts"), "wb").write(struct.pack("<I", 0) + packed)
open(os.path.join(corpus, "fuzz_parameter_files", "seed-casts"), "wb").write(casts)
open(os.path.join(corpus, "fuzz_parameter_files", "seed-parms"), "wb").write(parms)
PY
fi

status=0
for t in "${targets[@]}"; do
    echo "== $t for ${seconds}s"
    mkdir -p "$out/corpus/$t"
    dict=()
    [[ -f "$here/${t#fuzz_}/${t#fuzz_}.dict" ]] && dict=(-dict="$here/${t#fuzz_}/${t#fuzz_}.dict")
    if ! ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/${t#fuzz_}/$t" "$out/corpus/$t" "${dict[@]}" \
        -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/findings/$t-" -print_final_stats=1 > "$out/$t.log" 2>&1; then
        echo "$t: FINDING (see $out/$t.log and $out/findings/)"
        tail -40 "$out/$t.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$out/$t.log" | tail -2
    fi
done
exit $status
