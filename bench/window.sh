#!/usr/bin/env bash
# Times Browse and Process in the window, offscreen, on generated Chinese texts of
# 2, 20 and 100 MB in UTF-8 and GB18030, beside the text area's own cost.
# Usage: bench/window.sh [build-dir] [sizes in MB...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench-window}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -eq 0 ]] && sizes=(2 20 100)

if [[ ! -x $build/bench/vellomar-window-bench ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target vellomar-window-bench vellomar-make-text >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mb in "${sizes[@]}"; do
    "$build/bench/vellomar-make-text" chinese "$mb" "$mb" >"$work/utf8-$mb.txt"
    iconv -f utf-8 -t gb18030 "$work/utf8-$mb.txt" >"$work/gb18030-$mb.txt"
    for f in "$work/utf8-$mb.txt" "$work/gb18030-$mb.txt"; do
        QT_QPA_PLATFORM=offscreen "$build/bench/vellomar-window-bench" "$f"
    done
done
