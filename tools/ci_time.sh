#!/usr/bin/env bash
# Times the phases of a CI run and guards its budget.
#
#   tools/ci_time.sh start <log>
#       begins a run: empties the log and notes the start
#   tools/ci_time.sh phase <log> <name> <command> [args...]
#       runs the command, records its time and exit status under <name>,
#       and exits with the command's status
#   tools/ci_time.sh report <log> [build folder...]
#       prints each phase, the total and the ten slowest tests of each build
#       folder's last CTest run; fails when the total passes the budget
#       (45 minutes) on a machine with 8 or more cores
#
# A run that doubles CI time should fail in its own submission, not push the
# next one past the hard limit. ZELVO_CI_CORES stands in for nproc, to check
# the check itself.
set -uo pipefail

BUDGET_SECONDS=$((45 * 60))
BUDGET_CORES=8

now() { date +%s.%N; }

usage() {
	sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
	exit 2
}

seconds() { awk -v s="$1" 'BEGIN { printf "%.0f", s }'; }

clock() {
	local s
	s=$(seconds "$1")
	printf '%d:%02d' $((s / 60)) $((s % 60))
}

# The ten slowest tests of a build folder's last CTest run, and those that
# took more than a tenth of their time-out: on a busier machine they would
# be the first to fail.
test_times() {
	local folder="$1"
	[ -f "$folder/Testing/Temporary/LastTest.log" ] || return 0
	# Listing the tests writes a new LastTest.log: read the run's first.
	local times
	times=$(mktemp)
	cp "$folder/Testing/Temporary/LastTest.log" "$times"
	(cd "$folder" && ctest --show-only=json-v1 2>/dev/null) | python3 -c '
import json, re, sys
folder, times_file = sys.argv[1], sys.argv[2]
timeouts = {}
try:
    for test in json.load(sys.stdin).get("tests", []):
        for prop in test.get("properties", []):
            if prop["name"] == "TIMEOUT":
                timeouts[test["name"]] = float(prop["value"])
except ValueError:
    pass
times = []
name = None
with open(times_file, errors="replace") as log:
    for line in log:
        m = re.match(r"\d+/\d+ Test: (.*)$", line)
        if m:
            name = m.group(1).strip()
            continue
        m = re.match(r"Test time = +([0-9.]+) sec", line)
        if m and name is not None:
            times.append((float(m.group(1)), name))
            name = None
times.sort(reverse=True)
print("Slowest tests in %s (%d run):" % (folder, len(times)))
for seconds, test in times[:10]:
    print("  %8.1f s  %s" % (seconds, test))
# CTest default time-out where a test sets none.
late = [(s, t) for s, t in times if s > timeouts.get(t, 1500) / 10]
if late:
    print("Past a tenth of their time-out:")
    for seconds, test in late:
        print("  %8.1f s  %s (time-out %d s)" % (seconds, test, timeouts.get(test, 1500)))
' "$folder" "$times"
	rm -f "$times"
}

cmd="${1:-}"
[ $# -ge 2 ] || usage
log="$2"
shift 2

case "$cmd" in
start)
	mkdir -p "$(dirname "$log")"
	printf 'start %s\n' "$(now)" >"$log"
	;;
phase)
	[ $# -ge 2 ] || usage
	name="$1"
	shift
	begin=$(now)
	"$@"
	status=$?
	end=$(now)
	printf 'phase %s %s %s\n' "$(awk -v a="$begin" -v b="$end" 'BEGIN { printf "%.1f", b - a }')" "$status" "$name" >>"$log"
	exit $status
	;;
report)
	[ -f "$log" ] || { echo "ci_time: no log $log" >&2; exit 2; }
	start=$(awk '$1 == "start" { print $2 }' "$log")
	[ -n "$start" ] || { echo "ci_time: $log has no start" >&2; exit 2; }
	total=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
	cores="${ZELVO_CI_CORES:-$(nproc)}"

	echo "CI phases ($cores cores):"
	awk '$1 == "phase" {
		name = $4; for (i = 5; i <= NF; i++) name = name " " $i
		s = int($2 + 0.5)
		printf "  %-32s %4d:%02d%s\n", name, s / 60, s % 60, $3 == 0 ? "" : "  (failed, status " $3 ")"
	}' "$log"
	printf '  %-32s %7s\n' "total" "$(clock "$total")"

	for folder in "$@"; do
		test_times "$folder"
	done

	if [ "$cores" -ge "$BUDGET_CORES" ] && [ "$(seconds "$total")" -gt "$BUDGET_SECONDS" ]; then
		echo "ci_time: the run took $(clock "$total"), past its budget of $(clock "$BUDGET_SECONDS") on $cores cores." >&2
		echo "ci_time: make the new tests cheaper (docs/ARCHITECTURE.md, Tests) before adding more." >&2
		exit 1
	fi
	;;
*)
	usage
	;;
esac
