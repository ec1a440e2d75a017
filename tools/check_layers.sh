#!/bin/sh
# Fails when a file of a lower layer includes a header of a higher one:
# the core sees only itself, the servers see the core, the scene sees the
# servers and the core. Run from the root of a tree (the checkout, or a test
# fixture shaped like it).
#   check_layers.sh [root]
root=${1:-.}
status=0

# check <folder> <forbidden folders...>
check() {
	dir=$1
	shift
	[ -d "$root/$dir" ] || return 0
	pattern=$(printf '%s|' "$@")
	pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\.\\./)*(${pattern%|})/"
	found=$(cd "$root" && grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' "$pattern" "$dir")
	if [ -n "$found" ]; then
		printf '%s\n' "$found" | sed "s|^|$dir/ may not include a higher layer: |"
		status=1
	fi
}

check core scene servers drivers main platform modules
check servers scene main platform modules
check scene main platform modules
exit $status
