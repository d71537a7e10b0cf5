#!/usr/bin/env bash
# Measures vellomar-cli against tr, fold, cat and iconv on generated 200 MB texts:
# Chinese and ASCII in UTF-8, the Chinese text in GB18030 and in UTF-16LE with a mark;
# its counts other than the default (--count, --punctuation) against the default
# on the Chinese text; the paragraph modes against join on a novel-shaped text; and
# many small files at once, against cp and cat of the same files.
# Usage: bench/cli-throughput.sh [build-dir] [megabytes]
# Needs a Release build (scripts/run makes one) with the benchmarks enabled, and
# /usr/bin/time and bc (Debian packages "time" and "bc"). RUNS sets the rounds (5);
# ONLY=counts makes only the tables of the counts, ONLY=paragraphs only those of the
# paragraph modes, ONLY=many only that of many files.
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

# The paragraph modes, as times over join's, on a novel: paragraphs of 50 to 500
# characters hard-wrapped at 30 and indented with two U+3000.
paragraphs() {
    local in=$work/novel.txt
    [[ -f $in ]] || "$build/bench/vellomar-make-text" novel "$size" 3 >"$in"
    ratio_label="x join"
    report "$in" \
        "--paragraphs join" "'$cli' -q -w 40 -o $target '$in' $into" \
        "--paragraphs lines" "'$cli' -q -w 40 --paragraphs lines -o $target '$in' $into" \
        "--paragraphs blank" "'$cli' -q -w 40 --paragraphs blank -o $target '$in' $into" \
        "--paragraphs indent" "'$cli' -q -w 40 --paragraphs indent -o $target '$in' $into" \
        "--paragraphs indent --indent 2" "'$cli' -q -w 40 --paragraphs indent --indent 2 -o $target '$in' $into"
    ratio_label="cli ratio"
}

# Every table is made three times: with the outputs in a file on disk, where
# allocating the new output and freeing the one it replaces weigh in, in a file in
# memory (tmpfs), and through a pipe to a reader that counts the bytes.
tables() {
if [[ ${ONLY:-} != paragraphs ]]; then
    counts
fi
[[ ${ONLY:-} == counts ]] && return
paragraphs
[[ ${ONLY:-} == paragraphs ]] && return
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

# Cuts `text` at line ends into `count` files of `from` to `to` bytes in `folder`.
smallFiles() {
    local text=$1 folder=$2 count=$3 from=$4 to=$5
    mkdir -p "$folder"
    LC_ALL=C awk -v n="$count" -v dir="$folder" -v from="$from" -v span=$((to - from)) '
        BEGIN { srand(1); f = 0; size = 0; want = from + int(rand() * span) }
        {
            name = dir "/f" f ".txt"
            print > name
            size += length($0) + 1
            if (size >= want) {
                close(name); f++; size = 0; want = from + int(rand() * span)
                if (f >= n) exit
            }
        }' "$text"
}

# Many small files in one command, against a copy of the same files to the same
# disk (cp) and, in memory, against reading them all (cat). The ratio is the median
# over the rounds of vellomar-cli's time over the other's in the same round.
manyFiles() {
    local disk=$work/many shm
    smallFiles "$work/chinese.txt" "$disk" 2000 2000 20000
    mkdir -p "$disk.copies"
    shm=$(mktemp -d /dev/shm/vellomar-many.XXXXXX)
    smallFiles "$work/chinese.txt" "$shm/files" 5000 2000 16000
    printf '\n  %-44s %9s %9s %9s\n' "many files" "cli s" "other s" "cli ratio"
    local name ours theirs r a b
    for name in "2,000 of 2-20 KB on disk vs cp" "5,000 of 2-16 KB on tmpfs vs cat"; do
        if [[ $name == *cp ]]; then
            ours="'$cli' -q '$disk'/f*[0-9].txt" theirs="cp '$disk'/f*[0-9].txt '$disk.copies/'"
        else
            ours="'$cli' -q '$shm'/files/f*[0-9].txt" theirs="cat '$shm'/files/f*[0-9].txt >'$shm/cat.out'"
        fi
        rm -f "$work"/rounds.*
        for ((r = 0; r < runs; r++)); do
            /usr/bin/time -f '%e' -o "$work/time" bash -c "$ours"
            a=$(<"$work/time")
            /usr/bin/time -f '%e' -o "$work/time" bash -c "$theirs"
            b=$(<"$work/time")
            echo "$a" >>"$work/rounds.cli"
            echo "$b" >>"$work/rounds.other"
            echo "$a / $b" | bc -l >>"$work/rounds.ratio"
        done
        printf '  %-44s %9.3f %9.3f %8.2fx\n' "$name" "$(sort -g "$work/rounds.cli" | sed -n "$(((runs + 1) / 2))p")" \
            "$(sort -g "$work/rounds.other" | sed -n "$(((runs + 1) / 2))p")" \
            "$(sort -g "$work/rounds.ratio" | sed -n "$(((runs + 1) / 2))p")"
    done
    rm -rf "$shm" "$disk" "$disk.copies"
}

if [[ ${ONLY:-} == many ]]; then
    manyFiles
    exit 0
fi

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
if [[ -z ${ONLY:-} ]]; then
    echo
    echo "=== many files"
    manyFiles
fi
echo
echo "The cli ratio is the median over the rounds of each command's time over"
echo "vellomar-cli's in the same round: above 1 means vellomar-cli is faster. The"
echo "x default of a count is the median of its time over the default's, and the"
echo "x join of a paragraph mode the median of its time over join's."
