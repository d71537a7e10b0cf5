#!/usr/bin/env bash
# Measures vellomar-cli against tr, fold, cat and iconv on generated 200 MB texts.
# Usage: bench/cli-throughput.sh [build-dir] [megabytes]
# Needs a Release build (scripts/run makes one) with the benchmarks enabled, and
# /usr/bin/time (Debian package "time").
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
size=${2:-200}
runs=${RUNS:-3}

if [[ ! -x $build/cli/vellomar-cli || ! -x $build/bench/vellomar-make-text ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_BUILD_TESTS=OFF \
        -DVELLOMAR_BUILD_APP=OFF >/dev/null
    cmake --build "$build" --target vellomar-cli vellomar-make-text >/dev/null
fi
cli=$build/cli/vellomar-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/vellomar-make-text" chinese "$size" 1 >"$work/chinese.txt"
"$build/bench/vellomar-make-text" ascii "$size" 2 >"$work/ascii.txt"
iconv -f utf-8 -t gb18030 "$work/chinese.txt" >"$work/gb18030.txt"

# Median wall seconds and largest peak RSS (KiB) over $runs runs of a shell command.
measure() {
    local cmd=$1 times=() peak=0
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f '%e %M' -o "$work/time" bash -c "$cmd"
        read -r t m <"$work/time"
        times+=("$t")
        ((m > peak)) && peak=$m
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    echo "$median $peak"
}

report() {
    local file=$1
    shift
    local bytes
    bytes=$(stat -c %s "$file")
    printf '\n%s (%d MB)\n' "$(basename "$file")" $((bytes / 1000000))
    printf '  %-34s %9s %9s %12s %10s\n' command seconds MB/s "peak RSS" "cli ratio"
    local cli_s=
    while (($#)); do
        local name=$1 cmd=$2
        shift 2
        read -r s kib < <(measure "$cmd")
        [[ -z $cli_s ]] && cli_s=$s
        printf '  %-34s %9.3f %9.0f %9d KiB %9.2fx\n' "$name" "$s" \
            "$(echo "$bytes / 1000000 / $s" | bc -l)" "$kib" "$(echo "$s / $cli_s" | bc -l)"
    done
}

# Every table is made twice: with the outputs on disk, where allocating the new
# output and freeing the one it replaces weigh in, and with them in memory (tmpfs).
tables() {
local out=$1
for f in chinese ascii; do
    in=$work/$f.txt
    report "$in" \
        "vellomar-cli -w 10" "'$cli' -q -w 10 -o '$out' '$in'" \
        "tr -d '\\r\\n' | fold -w 10" "tr -d '\\r\\n' <'$in' | fold -w 10 >'$out'" \
        "tr -d '\\r\\n'" "tr -d '\\r\\n' <'$in' >'$out'" \
        "cat" "cat '$in' >'$out'"
done
in=$work/gb18030.txt
report "$in" \
    "vellomar-cli -w 10" "'$cli' -q -w 10 -o '$out' '$in'" \
    "iconv -f gb18030 -t utf-8" "iconv -f gb18030 -t utf-8 '$in' >'$out'" \
    "cat" "cat '$in' >'$out'"
rm -f "$out"
}

echo "=== outputs on disk ($work)"
tables "$work/out.txt"
if [[ -d /dev/shm ]]; then
    shm=$(mktemp -d /dev/shm/vellomar-bench.XXXXXX)
    trap 'rm -rf "$work" "$shm"' EXIT
    echo
    echo "=== outputs in memory ($shm)"
    tables "$shm/out.txt"
fi
echo
echo "The cli ratio is each command's time over vellomar-cli's: above 1 means vellomar-cli is faster."
