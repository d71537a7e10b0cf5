#!/usr/bin/env bash
# Times Browse, Process and Undo in the window, offscreen, on generated Chinese texts
# of 2, 20 and 100 MB in UTF-8 and GB18030, and its peak memory, beside a baseline:
# a QPlainTextEdit taking the same texts (the loaded text set into it, the result put
# in as one undoable replacement, then undone). Each run is a fresh process; the
# figures are medians of three, and the ratios are to the baseline in the same run.
# Usage: bench/window.sh [build-dir] [sizes in MB...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench-window}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -eq 0 ]] && sizes=(2 20 100)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vellomar-window-bench vellomar-make-text >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "browse process undo peak" of one run.
figures() {
    QT_QPA_PLATFORM=offscreen "$build/bench/vellomar-window-bench" "$@" 2>/dev/null |
        sed -E 's/.*browse +([0-9.]+) s +process +([0-9.]+) s +undo +([0-9.]+) s +peak +([0-9]+) MiB.*/\1 \2 \3 \4/'
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
ratio() { echo "$1 / $2" | bc -l; }

printf '%-16s %27s   %27s   %25s   %s\n' "" "browse s (x baseline)" "process s (x baseline)" \
    "undo s (x baseline)" "peak MiB (x baseline, x file)"
for mb in "${sizes[@]}"; do
    "$build/bench/vellomar-make-text" chinese "$mb" "$mb" >"$work/utf8-$mb.txt"
    iconv -f utf-8 -t gb18030 "$work/utf8-$mb.txt" >"$work/gb18030-$mb.txt"
    for f in "$work/utf8-$mb.txt" "$work/gb18030-$mb.txt"; do
        b=() p=() u=() m=() bb=() bp=() bu=() bm=()
        for _ in 1 2 3; do # alternating, as this machine is noisy
            read -r x y z w < <(figures "$f")
            b+=("$x") p+=("$y") u+=("$z") m+=("$w")
            read -r x y z w < <(figures --baseline "$f")
            bb+=("$x") bp+=("$y") bu+=("$z") bm+=("$w")
        done
        B=$(median "${b[@]}") P=$(median "${p[@]}") U=$(median "${u[@]}") M=$(median "${m[@]}")
        BB=$(median "${bb[@]}") BP=$(median "${bp[@]}") BU=$(median "${bu[@]}") BM=$(median "${bm[@]}")
        size_mib=$(echo "$(stat -c %s "$f") / 1048576" | bc -l)
        printf '%-16s %6.2f / %6.2f = %5.2fx   %6.2f / %6.2f = %5.2fx   %5.2f / %6.2f = %5.2fx   %5d / %5d = %4.2fx, %4.1fx\n' \
            "$(basename "$f")" "$B" "$BB" "$(ratio "$B" "$BB")" "$P" "$BP" "$(ratio "$P" "$BP")" \
            "$U" "$BU" "$(ratio "$U" "$BU")" "$M" "$BM" "$(ratio "$M" "$BM")" "$(ratio "$M" "$size_mib")"
    done
done
