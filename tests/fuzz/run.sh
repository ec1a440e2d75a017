#!/bin/sh
# Builds the libFuzzer targets with clang and runs them for a time budget.
#   tests/fuzz/run.sh <target|all> [seconds per target] [fuzzing jobs]
# With more than one fuzzing job, libFuzzer's fork mode runs that many
# processes over one shared corpus.
# New inputs go to build-fuzz-clang/corpus/<target>/ (the checked-in corpus
# is read, never written); crashes, hangs and leaks to
# build-fuzz-clang/artifacts/<target>/. Add a finding to
# tests/fuzz/corpus/<target>/ once it is fixed.
# FUZZ_JOBS sets the build jobs (default 4); FUZZ_BUILD the build folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz-clang}
jobs=${FUZZ_JOBS:-4}

if [ $# -lt 1 ]; then
	echo "usage: $0 <target|all> [seconds] [fuzzing jobs]" >&2
	exit 2
fi
which=$1
seconds=${2:-600}
fuzz_jobs=${3:-1}
case $fuzz_jobs in
'' | *[!0-9]* | 0)
	echo "fuzzing jobs must be a positive number: $fuzz_jobs" >&2
	exit 2
	;;
esac

targets=$(sed -n '/^set(ZELVO_FUZZ_TARGETS/,/^)/p' "$here/CMakeLists.txt" | sed '1d;$d' | tr -d '\t ')
if [ "$which" != all ] && ! echo "$targets" | grep -qx "$which"; then
	echo "unknown target: $which (one of: $(echo $targets))" >&2
	exit 2
fi

# The fuzzing build's own packages, apart from the normal build's.
missing=""
for p in $(cat "$here/packages.txt"); do
	dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
	sudo=""
	[ "$(id -u)" -eq 0 ] || sudo=sudo
	$sudo apt-get install -y $missing
fi

if [ ! -f "$build/build.ninja" ]; then
	CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_TESTS=ON -DZELVO_SANITIZE=ON \
		-DZELVO_WERROR=OFF -DZELVO_FUZZ=ON
fi
[ "$which" = all ] && run=$targets || run=$which
ninja -C "$build" -j"$jobs" $(for t in $run; do echo "fuzz_$t"; done)

status=0
for t in $run; do
	mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
	dict=""
	[ -f "$here/dict/$t.dict" ] && dict="-dict=$here/dict/$t.dict"
	fork=""
	[ "$fuzz_jobs" -gt 1 ] && fork="-fork=$fuzz_jobs"
	echo "== $t: $seconds s, $fuzz_jobs job(s)"
	"$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 $fork \
		-artifact_prefix="$build/artifacts/$t/" $dict \
		"$build/corpus/$t" "$here/corpus/$t" || status=1
done
exit $status
