#!/usr/bin/env bash
# Measures vellomar-cli against tr, fold, cat and iconv on generated 200 MB texts:
# Chinese and ASCII in UTF-8, the Chinese text in GB18030 and in UTF-16LE with a mark;
# and its counts other than the default (--count, --punctuation) against the default
# on the Chinese text.
# Usage: bench/cli-throughput.sh [build-dir] [megabytes]
# Needs a Release build (scripts/run makes one) with the benchmarks enabled, and
# /usr/bin/time and bc (Debian packages "time" and "bc"). RUNS sets the rounds (5);
# ONLY=counts makes only the tables of the counts.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
size=${2:-200}
runs=${RUNS:-5}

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
{ printf '\xff\xfe'; iconv -f utf-8 -t utf-16le "$work/chinese.txt"; } >"$work/utf16le.txt"

# Runs the commands of one table in rounds, each command once a round, so that a
# drift in the machine's speed weighs on all of them alike. A command's ratio is the
# median over the rounds of its time over vellomar-cli's (the first command's) time
# in the same round.
report() {
    local file=$1
    shift
    local names=() cmds=()
    while (($#)); do
        names+=("$1")
        cmds+=("$2")
        shift 2
    done
    local bytes
    bytes=$(stat -c %s "$file")
    printf '\n%s (%d MB)\n' "$(basename "$file")" $((bytes / 1000000))
    printf '  %-34s %9s %9s %12s %10s\n' command seconds MB/s "peak RSS" "$ratio_label"
    local peaks=() r c t m cli_t
    rm -f "$work"/seconds.* "$work"/ratio.*
    for ((r = 0; r < runs; r++)); do
        for ((c = 0; c < ${#cmds[@]}; c++)); do
            /usr/bin/time -f '%e %M' -o "$work/time" bash -c "${cmds[c]}"
            read -r t m <"$work/time"
            ((c == 0)) && cli_t=$t
            echo "$t" >>"$work/seconds.$c"
            echo "$t / $cli_t" | bc -l >>"$work/ratio.$c"
            ((m > ${peaks[c]:-0})) && peaks[c]=$m
        done
    done
    for ((c = 0; c < ${#cmds[@]}; c++)); do
        t=$(sort -n "$work/seconds.$c" | sed -n "$(((runs + 1) / 2))p")
        printf '  %-34s %9.3f %9.0f %9d KiB %9.2fx\n' "${names[c]}" "$t" \
            "$(echo "$bytes / 1000000 / $t" | bc -l)" "${peaks[c]}" \
            "$(sort -g "$work/ratio.$c" | sed -n "$(((runs + 1) / 2))p")"
    done
}

ratio_label="cli ratio"

# Where a table's results go: `target` is vellomar-cli's -o, `into` what every
# command's standard output goes to.
target=
into=

# The counts other than the default, as times over the default's.
counts() {
    local in=$work/chinese.txt
    ratio_label="x default"
    report "$in" \
        "vellomar-cli -w 10" "'$cli' -q -w 10 -o $target '$in' $into" \
        "--count chars" "'$cli' -q -w 10 --count chars -o $target '$in' $into" \
        "--count graphemes" "'$cli' -q -w 10 --count graphemes -o $target '$in' $into" \
        "--count columns" "'$cli' -q -w 10 --count columns -o $target '$in' $into" \
        "--punctuation" "'$cli' -q -w 10 --punctuation -o $target '$in' $into" \
        "--count graphemes --punctuation" "'$cli' -q -w 10 --count graphemes --punctuation -o $target '$in' $into" \
        "--count columns --punctuation" "'$cli' -q -w 10 --count columns --punctuation -o $target '$in' $into"
    ratio_label="cli ratio"
}

# Every table is made three times: with the outputs in a file on disk, where
# allocating the new output and freeing the one it replaces weigh in, in a file in
# memory (tmpfs), and through a pipe to a reader that counts the bytes.
tables() {
counts
[[ ${ONLY:-} == counts ]] && return
for f in chinese ascii; do
    in=$work/$f.txt
    report "$in" \
        "vellomar-cli -w 10" "'$cli' -q -w 10 -o $target '$in' $into" \
        "tr -d '\\r\\n' | fold -w 10" "tr -d '\\r\\n' <'$in' | fold -w 10 $into" \
        "tr -d '\\r\\n'" "tr -d '\\r\\n' <'$in' $into" \
        "cat" "cat '$in' $into"
done
in=$work/gb18030.txt
report "$in" \
    "vellomar-cli -w 10" "'$cli' -q -w 10 -o $target '$in' $into" \
    "iconv -f gb18030 -t utf-8" "iconv -f gb18030 -t utf-8 '$in' $into" \
    "cat" "cat '$in' $into"
in=$work/utf16le.txt
report "$in" \
    "vellomar-cli -w 10" "'$cli' -q -w 10 -o $target '$in' $into" \
    "iconv -f utf-16 -t utf-8" "iconv -f utf-16 -t utf-8 '$in' $into" \
    "cat" "cat '$in' $into"
}

# tables in a file: the results replace `out` each time.
tablesInFile() {
    local out=$1
    target="'$out'" into=">'$out'"
    tables
    rm -f "$out"
}

echo "=== outputs in a file on disk ($work)"
tablesInFile "$work/out.txt"
if [[ -d /dev/shm ]]; then
    shm=$(mktemp -d /dev/shm/vellomar-bench.XXXXXX)
    trap 'rm -rf "$work" "$shm"' EXIT
    echo
    echo "=== outputs in a file in memory ($shm)"
    tablesInFile "$shm/out.txt"
fi
echo
echo "=== outputs through a pipe"
target=- into="| wc -c >>'$work/piped'"
tables
echo
echo "The cli ratio is the median over the rounds of each command's time over"
echo "vellomar-cli's in the same round: above 1 means vellomar-cli is faster. The"
echo "x default of a count is the median of its time over the default's."
