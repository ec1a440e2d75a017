#!/bin/sh
# Makes the small audio clips the tests and fuzz seeds use, with sox and
# oggenc (Debian: sox, vorbis-tools). Run only to regenerate them; the
# outputs are committed under tests/data/audio/ and tests/fuzz/corpus/.
#
#   tools/gen/make_audio_fixtures.sh
set -eu
cd "$(dirname "$0")/../.."
out=tests/data/audio
seeds=tests/fuzz/corpus/ogg_vorbis
mkdir -p "$out" "$seeds"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A fixed serial number keeps the files identical from run to run.
encode() { oggenc --quiet --serial 1 -q "$1" -o "$3" "$2"; }

# One second of a 441 Hz sine, mono, 44100 Hz: the looping fixture.
sox -R -D -n -r 44100 -c 1 -b 16 "$tmp/sine_mono.wav" synth 1.0 sine 441 vol 0.5
encode 0 "$tmp/sine_mono.wav" "$out/sine_441hz_mono_1s.ogg"

# A quarter second of two tones, stereo, 22050 Hz: the resampled fixture.
sox -R -D -n -r 22050 -c 2 -b 16 "$tmp/stereo.wav" synth 0.25 sine 300 sine 500 vol 0.5
encode 0 "$tmp/stereo.wav" "$out/tones_stereo_22050hz.ogg"

# Fuzz seeds: the two clips, and one short clip of noise.
cp "$out/sine_441hz_mono_1s.ogg" "$out/tones_stereo_22050hz.ogg" "$seeds/"
sox -R -D -n -r 8000 -c 1 -b 16 "$tmp/noise.wav" synth 0.05 whitenoise vol 0.3
encode -1 "$tmp/noise.wav" "$seeds/noise_8000hz.ogg"
