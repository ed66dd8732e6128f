#!/usr/bin/env bash
# The instructions of each side of a benchmark (ours, raw, ...), counted by callgrind over every thread: figures that
# do not depend on the machine's load. The benchmark's sides mark themselves (support/SideBySide.h: TimesOf with a
# side's name); the data is made before the first side uninstrumented.
#   bench/count_instructions.sh build/bench/dbengine/bench_dbengine --benchmark_filter='BM_OpenAndVisit/pg:0'
# The benchmark's own environment variables pass through (a smaller data size for the slower counted run). Prints,
# per side, the mean instructions of one iteration and each side's ratio to "raw".
set -euo pipefail
if [ $# -lt 1 ]; then
    sed -n '2,7p' "$0"
    exit 2
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.%p" "$@" >"$out/log" 2>&1 || {
    tail -20 "$out/log"
    exit 1
}
python3 - "$out" <<'PY'
import glob, os, re, sys
sums, runs = {}, {}
for path in glob.glob(os.path.join(sys.argv[1], "cg.*")):
    side, total = None, None
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"desc: Trigger: Client Request: (\S+)", line)
            if m:
                side = m.group(1)
            m = re.match(r"(?:summary|totals): (\d+)", line)
            if m:
                total = int(m.group(1))
    if side and total is not None:
        sums[side] = sums.get(side, 0) + total
        runs[side] = runs.get(side, 0) + 1
if not sums:
    sys.exit("no side was counted: does the benchmark mark its sides?")
raw = sums.get("raw", 0) / runs["raw"] if "raw" in runs else None
for side in sorted(sums):
    mean = sums[side] / runs[side]
    ratio = f"{mean / raw:.2f}" if raw else "-"
    print(f"{side:>12} {mean / 1e6:12.1f} M instructions per iteration ({runs[side]} iterations)  ÷ raw {ratio}")
PY
