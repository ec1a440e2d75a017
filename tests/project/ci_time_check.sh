#!/bin/sh
# tools/ci_time.sh fails a run past its budget on 8 cores, and only there.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() { echo "$1" >&2; exit 1; }

tools/ci_time.sh start "$log" || fail "start failed"
tools/ci_time.sh phase "$log" "quick step" true || fail "a passing phase failed"
ZELVO_CI_CORES=8 tools/ci_time.sh report "$log" >/dev/null || fail "a short run failed its budget"
grep -q '^phase [0-9.]* 0 quick step$' "$log" || fail "the phase was not recorded"

# The same run begun 46 minutes ago.
sed "s/^start .*/start $(($(date +%s) - 46 * 60))/" "$log" >"$log.old" && mv "$log.old" "$log"
ZELVO_CI_CORES=8 tools/ci_time.sh report "$log" >/dev/null 2>&1 && fail "46 minutes on 8 cores passed"
ZELVO_CI_CORES=2 tools/ci_time.sh report "$log" >/dev/null 2>&1 || fail "46 minutes on 2 cores failed"
exit 0
