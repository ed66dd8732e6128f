#!/usr/bin/env bash
# Every benchmark program once, full size, one after the other, and one table of each case's ours ÷ raw: the run
# the README's performance table is made from (on a quiet machine; the load is printed before and after each
# program, with the date).
#   bench/run_all.sh [build dir] [out dir]          (defaults: build, bench-results)
#   BENCH_FILTER='bench_dbengine|bench_document' bench/run_all.sh      only the programs whose names match
#   BENCH_ARGS='--benchmark_repetitions=3 --benchmark_report_aggregates_only=true' bench/run_all.sh
# Both backends: the cases that take the PostgreSQL test server read SENVARA_TEST_PG_HOST, _PORT and _USER (set
# here to the shared test server unless already set); a case whose server is missing shows its error. Each
# program's JSON stays in the out dir; the table is printed and written to <out dir>/ratios.md.
set -uo pipefail
build=${1:-build}
out=${2:-bench-results}
mkdir -p "$out"
export SENVARA_TEST_PG_HOST=${SENVARA_TEST_PG_HOST:-127.0.0.1} SENVARA_TEST_PG_PORT=${SENVARA_TEST_PG_PORT:-55432}
export SENVARA_TEST_PG_USER=${SENVARA_TEST_PG_USER:-postgres} QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# glibc reads the time zone file at each local time made unless TZ names it
export TZ=${TZ:-:/etc/localtime}
unset SENVARA_BENCH_SHORT SENVARA_BENCH_DIVIDE
log="$out/loads.txt"
: >"$log"
mapfile -t programs < <(find "$build/bench" -type f -executable -name 'bench_*' | sort)
for program in "${programs[@]}"; do
    name=$(basename "$program")
    if [ -n "${BENCH_FILTER:-}" ] && ! [[ $name =~ $BENCH_FILTER ]]; then
        continue
    fi
    echo "$(date -u '+%F %T') UTC $name before: $(uptime | sed 's/.*load average: //')" | tee -a "$log"
    # shellcheck disable=SC2086
    "$program" --benchmark_out="$out/$name.json" --benchmark_out_format=json ${BENCH_ARGS:-} >"$out/$name.txt" 2>&1 ||
        echo "$name: exit $? (see $out/$name.txt)" | tee -a "$log"
    echo "$(date -u '+%F %T') UTC $name after: $(uptime | sed 's/.*load average: //')" | tee -a "$log"
done
python3 - "$out" <<'PY' | tee "$out/ratios.md"
import glob, json, os, sys
out = sys.argv[1]
print("| program | case | ours ms | raw ms | ours cpu ms | raw cpu ms | ratio | goal |")
print("|---|---|---|---|---|---|---|---|")
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    try:
        data = json.load(open(path))
    except ValueError:
        print(f"| {os.path.basename(path)} | (no JSON: the program stopped) | | | | | | |")
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("name", "")
        if b.get("error_occurred"):
            print(f"| {os.path.basename(path)[:-5]} | {name} | error: {b.get('error_message', '')} | | | | | |")
            continue
        def f(key, digits=1):
            v = b.get(key)
            return "" if v is None else f"{v:.{digits}f}"
        ours = f("ours_ms") or f"{b.get('real_time', 0):.1f} {b.get('time_unit', '')}"
        print(f"| {os.path.basename(path)[:-5]} | {name} | {ours} | {f('raw_ms')} | {f('ours_cpu_ms')} | "
              f"{f('raw_cpu_ms')} | {f('ratio', 2)} | {f('goal', 2)} |")
PY
