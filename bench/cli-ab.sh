#!/usr/bin/env bash
# Holds one vellomar-cli against another, in alternating pairs (A B A B …), so that a
# drift in the machine's speed weighs on both alike: 100 MB of Chinese text in UTF-8
# and in GB18030 to a result beside the source and to standard output (into a file),
# and 2,000 small files of 2–20 KB in one batch. Prints each case's median seconds
# and the median over the pairs of B's time over A's.
# Usage: bench/cli-ab.sh A-cli B-cli [pairs] (default 7)
# Needs bench/vellomar-make-text of a build (the test build's, or BUILD=<folder>).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
a=$1
b=$2
pairs=${3:-7}
make_text=${BUILD:-$root/build/test}/bench/vellomar-make-text

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_text" chinese 100 1 >"$work/utf8.txt"
iconv -f utf-8 -t gb18030 "$work/utf8.txt" >"$work/gb18030.txt"
mkdir "$work/small"
for ((i = 0; i < 2000; i++)); do
    # iconv -c drops the character cut off at the end, and says so by its status.
    head -c $((2000 + (i * 7919) % 18000)) "$work/utf8.txt" | iconv -f utf-8 -t utf-8 -c >"$work/small/f$i.txt" 2>/dev/null || true
done

source "$root/bench/lib/pairs.sh"

compare() { # compare <name> <command, CLI standing for the program>
    local ta tb ratio
    read -r ta tb ratio < <(paired "$pairs" "${2//CLI/$a}" "${2//CLI/$b}")
    printf '%-44s A %7.3f s   B %7.3f s   B/A %.3f\n' "$1" "$ta" "$tb" "$ratio"
}

cd "$work"
compare "100 MB UTF-8, result beside it" "CLI -q utf8.txt"
compare "100 MB GB18030, result beside it" "CLI -q gb18030.txt"
compare "100 MB UTF-8, to standard output (a file)" "CLI -q -o - utf8.txt > out.txt"
compare "100 MB GB18030, to standard output (a file)" "CLI -q -o - gb18030.txt > out.txt"
compare "2,000 small files, one batch" "CLI -q small/f?.txt small/f??.txt small/f???.txt small/f????.txt"
