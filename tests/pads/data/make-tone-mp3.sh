#!/usr/bin/env bash
# Makes tone-1k-44k1.mp3, the MP3 fixture of the pad tests (JUCE writes no MP3): half a
# second of a 1 kHz sine at half scale, 44.1 kHz mono, synthesised here and encoded with
# LAME (Debian package "lame") at 64 kbit/s, kept at 44.1 kHz. Run it from any folder; it writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys, wave
rate, frames = 44100, 22050
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(16383 * math.sin(2 * math.pi * 1000 * i / rate))) for i in range(frames)))
PY
lame --quiet --noreplaygain -m m -b 64 --resample 44.1 "$work/tone.wav" tone-1k-44k1.mp3
