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
        # Three runs of each, alternating, and the medians: this machine is noisy.
        bs=() ps=() wbs=() wps=()
        for _ in 1 2 3; do
            commands=$(QT_QPA_PLATFORM=offscreen "$build/bench/vellomar-window-bench" "$f" 2>/dev/null)
            widget=$(QT_QPA_PLATFORM=offscreen "$build/bench/vellomar-window-bench" --widget "$f" 2>/dev/null)
            echo "$commands"
            echo "$widget"
            read -r b p < <(echo "$commands" | sed -E 's/.*browse +([0-9.]+) s +process +([0-9.]+) s.*/\1 \2/')
            read -r wb wp < <(echo "$widget" | sed -E 's/.*browse text +([0-9.]+) s +process text +([0-9.]+) s.*/\1 \2/')
            bs+=("$b") ps+=("$p") wbs+=("$wb") wps+=("$wp")
        done
        median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
        b=$(median "${bs[@]}") p=$(median "${ps[@]}") wb=$(median "${wbs[@]}") wp=$(median "${wps[@]}")
        printf '%-18s medians: browse %.2f s / widget %.2f s = %.2fx   process %.2f s / widget %.2f s = %.2fx\n' \
            "$(basename "$f")" "$b" "$wb" "$(echo "$b / $wb" | bc -l)" "$p" "$wp" "$(echo "$p / $wp" | bc -l)"
    done
done
