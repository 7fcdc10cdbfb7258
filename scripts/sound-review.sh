#!/usr/bin/env bash
# Builds the game's sounds and lays them out for review: every sound as a WAV
# file in out/sounds/ to listen to, out/sounds/sheet.png with a labelled
# spectrogram and waveform of each, to see at a glance that none is empty,
# clipped or too long, and out/sounds/levels.txt (printed too) with each
# sound's role, peak, RMS and loudness, to hear in numbers that the sounds of
# play stand above the buttons and the buttons above the title page's idling.
#
#   bash scripts/sound-review.sh            (build folder: build)
#   BUILD_DIR=build-mine bash scripts/sound-review.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="${OUT_DIR:-out/sounds}"

for tool in sox montage convert python3; do
  command -v "$tool" >/dev/null || { echo "sound-review: $tool is missing (bash scripts/deps-test.sh)" >&2; exit 1; }
done

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target lily_sounds -j2
synth="$build/tools/synth/lily_synth"

mkdir -p "$out"
rm -f "$out"/*.wav "$out"/*.png "$out"/levels.txt
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Measured on the built files by the synthesiser's own measure (lily_synth
# --levels): peak and RMS in dBFS as sox stats reads them, loudness in LUFS.
"$synth" --levels "$build/sounds" > "$out/levels.txt"

# One tile per sound, in the game's order: spectrogram (0 to 5.5 kHz) above
# the waveform, whose grey band marks full scale.
names=$(sed -n '/^set(LILY_SOUND_NAMES/,/)/p' tools/synth/CMakeLists.txt | tr -d '()' | sed 's/set//; s/LILY_SOUND_NAMES//')
tiles=()
for name in $names; do
  wav="$build/sounds/$name.wav"
  [ -f "$wav" ] || { echo "sound-review: $wav was not built" >&2; exit 1; }
  cp "$wav" "$out/"
  sox "$wav" -n spectrogram -x 360 -y 129 -z 60 -r -o "$work/$name-spec.png"
  label=$(python3 - "$wav" "$work/$name-wave.pgm" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at, samples = 12, b''
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
    if tag == b'data':
        samples = data[at + 8:at + 8 + size]
        break
    at += 8 + size + size % 2
width, height = 360, 64
rows = [[235] * width for _ in range(height)]
for x in range(width):
    part = samples[x * len(samples) // width:max((x + 1) * len(samples) // width, x * len(samples) // width + 1)]
    if not part:
        continue
    lo, hi = min(part), max(part)
    for v in range(lo, hi + 1):
        rows[(255 - v) * (height - 1) // 255][x] = 40
for x in range(width):
    rows[0][x] = rows[height - 1][x] = 150
with open(sys.argv[2], 'wb') as f:
    f.write(b'P5 %d %d 255\n' % (width, height) + bytes(v for row in rows for v in row))
print('%d ms, %d..%d' % (len(samples) * 1000 // 11025, min(samples, default=128), max(samples, default=128)))
EOF
)
  # The role and the levels from the table: peak and RMS in dBFS, loudness.
  levels=$(awk -v f="$name.wav" '$1 == f { printf "%s, peak %s, RMS %s, %s LUFS", $2, $5, $6, $7 }' "$out/levels.txt")
  convert "$work/$name-spec.png" "$work/$name-wave.pgm" -append "$work/$name.png"
  tiles+=(-label "$name  ($label)\n$levels" "$work/$name.png")
done

montage "${tiles[@]}" -tile 4x -geometry +6+6 -pointsize 13 -background white "$out/sheet.png"
cat "$out/levels.txt"
echo "sound-review: $(ls "$out"/*.wav | wc -l) sounds, the sheet and the table of levels are in $out/ (open $out/sheet.png)"
