#!/bin/sh
# Makes the small audio clips the tests and fuzz seeds use, with sox and
# oggenc (Debian: sox, vorbis-tools). Run only to regenerate them; the
# outputs are committed under tests/data/audio/ and tests/fuzz/corpus/.
#
#   tools/gen/make_audio_fixtures.sh
set -eu
cd "$(dirname "$0")/../.."
out=tests/data/audio
seeds=tests/fuzz/corpus
mkdir -p "$out" "$seeds/ogg_vorbis" "$seeds/audio_sample" "$seeds/bus_layout"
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

# Ogg Vorbis seeds: four parameter bytes (pitch, loop, loop offset, start)
# before the file.
sox -R -D -n -r 8000 -c 1 -b 16 "$tmp/noise.wav" synth 0.05 whitenoise vol 0.3
encode -1 "$tmp/noise.wav" "$tmp/noise.ogg"
seed() { { printf "$1"; cat "$2"; } >"$3"; }
seed '\014\000\000\000' "$out/sine_441hz_mono_1s.ogg" "$seeds/ogg_vorbis/sine_mono"
seed '\030\001\040\020' "$out/tones_stereo_22050hz.ogg" "$seeds/ogg_vorbis/tones_stereo_looping"
seed '\004\001\377\000' "$tmp/noise.ogg" "$seeds/ogg_vorbis/noise_low_pitch_looping"

# Sample seeds: eight parameter bytes (format + 4 stereo + 8 loop mode,
# loop begin and end as little-endian 16-bit, mix rate / 400, pitch x 32,
# start x 64) before the data.
sox -R -D -n -r 8000 -c 1 -b 8 -e signed-integer -t raw "$tmp/s8.raw" synth 0.02 sine 440
sox -R -D -n -r 8000 -c 2 -b 16 -e signed-integer -t raw "$tmp/s16.raw" synth 0.02 sine 440 sine 660
sox -R -D -n -r 8000 -c 1 -t ima "$tmp/adpcm.ima" synth 0.02 sine 440
seed '\000\000\000\000\000\024\040\000' "$tmp/s8.raw" "$seeds/audio_sample/pcm8_mono"
seed '\015\012\000\120\000\024\060\000' "$tmp/s16.raw" "$seeds/audio_sample/pcm16_stereo_forward_loop"
seed '\020\005\000\200\000\024\050\010' "$tmp/s8.raw" "$seeds/audio_sample/pcm8_ping_pong"
seed '\012\020\000\100\000\024\040\000' "$tmp/adpcm.ima" "$seeds/audio_sample/adpcm_mono_loop"

# Bus layout seeds: property lines as a saved layout holds them.
printf 'bus/0/name Master\nbus/0/volume_db -3\nbus/1/name Sfx\nbus/1/send Master\nbus/1/mute t\nbus/1/effect/0/effect fx\nbus/1/effect/0/enabled t\n' >"$seeds/bus_layout/two_buses"
printf 'bus/2/name A\nbus/2/send B\nbus/1/name B\nbus/1/solo t\nbus/0/effect/1/effect fx\nbus/0/effect/1/enabled f\nbus/3/bypass_fx t\n' >"$seeds/bus_layout/solo_and_sends"
