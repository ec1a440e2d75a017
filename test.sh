#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests and runs them.
#
#   ./test.sh                  AddressSanitizer and UndefinedBehaviorSanitizer,
#                              in build/test
#   ./test.sh --tsan           ThreadSanitizer, in build/tsan; fails on any
#                              report, from the test programs or the engine
#                              executable they start
#   ./test.sh --tsan -L threads
#                              the same, only the test programs that start
#                              threads (what CI runs)
#
# Arguments after the mode go to ctest. The two sanitizers cannot share a
# build, hence two folders; ccache keeps the second one cheap. With
# ZELVO_CI_TIMES naming a log (as .ci/run does), each phase's time goes there
# for tools/ci_time.sh.
set -euo pipefail
cd "$(dirname "$0")"

phase() {
	if [ -n "${ZELVO_CI_TIMES:-}" ]; then
		./tools/ci_time.sh phase "$ZELVO_CI_TIMES" "$@"
	else
		shift
		"$@"
	fi
}

phase "dependency check" ./tools/install_deps.sh

mode=asan
if [ "${1:-}" = "--tsan" ]; then
	mode=tsan
	shift
fi

if [ "$mode" = asan ]; then
	build=build/test
	cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_TESTS=ON -DZELVO_SANITIZE=ON -DZELVO_WERROR=ON >/dev/null
	phase "build (ASan, UBSan)" cmake --build "$build"

	# intercept_tls_get_addr=0: the leak checker's record of dynamic TLS
	# now and then holds a stale range once Mesa's driver is loaded, and its
	# walk of the threads at exit then crashes ("Tracer caught signal 11")
	# after every test passed. Our code's TLS is static and still scanned.
	export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
	export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
	phase "tests (ASan, UBSan)" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
	exit 0
fi

build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_TESTS=ON -DZELVO_TSAN=ON -DZELVO_WERROR=ON >/dev/null
# Only the threaded programs (and what they run) when only they will run.
target=all
for ((i = 1; i <= $#; i++)); do
	arg="${!i}"
	next=$((i + 1))
	if [ "$arg" = "-Lthreads" ] || { [ "$arg" = "-L" ] && [ "${!next:-}" = "threads" ]; }; then
		target=threaded_tests
	fi
done
phase "build (TSan, $target)" cmake --build "$build" --target "$target"

# Every process writes its reports to a file here, so reports from the
# engine executable the start-up tests run, or from a test whose exit
# status is not looked at, are not lost.
reports="$PWD/$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# die_after_fork=0: start-up tests fork the engine's set-up, which starts
# threads, while a helper thread of the test serves it.
export TSAN_OPTIONS="${TSAN_OPTIONS:-} suppressions=$PWD/tools/tsan.supp log_path=$reports/report second_deadlock_stack=1 die_after_fork=0"
status=0
phase "tests (TSan)" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?

if compgen -G "$reports/report.*" >/dev/null; then
	cat "$reports"/report.*
	echo "ThreadSanitizer reported the problems above." >&2
	exit 1
fi
exit $status
