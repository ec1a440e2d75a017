#!/usr/bin/env python3
# Start-up timeline of `zelvo --path examples/hello -q` under Xvfb: the time
# from the process's exec to `main`, to the first main-loop iteration and to
# its exit, median of several runs. The engine prints nothing at those
# points, so the times come from perf's uprobes on the optimized binary
# (Debian's linux-perf, run as root):
#
#   xvfb-run -a python3 bench/startup_timeline.py build/release/bin/zelvo [runs]
#
# Companion of bench_startup, which times the whole run-and-quit.

import os
import statistics
import subprocess
import sys
import tempfile

PROBES = {"main": "main", "iteration": "Main::iteration("}


def symbol_address(binary, prefix):
    listing = subprocess.run(["nm", "-C", binary], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "Tt" and "[clone" not in parts[2]:
            if parts[2] == prefix or (prefix.endswith("(") and parts[2].startswith(prefix)):
                return int(parts[0], 16)
    sys.exit("no symbol %s in %s" % (prefix, binary))


def add_probes(binary):
    group = "zelvo_timeline"
    subprocess.run(["perf", "probe", "-q", "-d", group + ":*"], capture_output=True)
    for name, symbol in PROBES.items():
        probe_def = "%s:%s=0x%x" % (group, name, symbol_address(binary, symbol))
        subprocess.run(["perf", "probe", "-q", "-x", binary, "-a", probe_def], check=True)
    return group


def one_run(binary, group, project, data):
    events = ["sched:sched_process_exec", group + ":*", "sched:sched_process_exit"]
    command = ["perf", "record", "-q", "-o", data]
    for event in events:
        command += ["-e", event]
    command += ["--", binary, "--path", project, "-q"]
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    script = subprocess.run(["perf", "script", "-i", data, "-F", "time,event"], capture_output=True, text=True).stdout
    start, firsts, end = None, {}, None
    for line in script.split("\n"):
        fields = line.split()
        if len(fields) < 2:
            continue
        time, event = float(fields[0].rstrip(":")), fields[1].rstrip(":")
        if event == "sched:sched_process_exec" and start is None:
            start = time
        elif event == "sched:sched_process_exit":
            end = time
        elif event.startswith(group + ":"):
            firsts.setdefault(event.split(":")[1], time)
    if start is None or end is None or len(firsts) != len(PROBES):
        sys.exit("incomplete trace: is perf allowed to add uprobes here?")
    times = {name: (t - start) * 1000 for name, t in firsts.items()}
    times["exit"] = (end - start) * 1000
    return times


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: startup_timeline.py ZELVO_BINARY [runs]")
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    project = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "hello")
    group = add_probes(binary)
    with tempfile.TemporaryDirectory() as tmp:
        results = [one_run(binary, group, project, os.path.join(tmp, "perf.data")) for _ in range(runs)]
    subprocess.run(["perf", "probe", "-q", "-d", group + ":*"], capture_output=True)
    for name in ["main", "iteration", "exit"]:
        values = [r[name] for r in results]
        print("exec to %-10s median %7.1f ms  min %7.1f ms  (%d runs)" % (name, statistics.median(values), min(values), runs))


if __name__ == "__main__":
    main()
