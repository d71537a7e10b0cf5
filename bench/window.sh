#!/usr/bin/env bash
# Times the window on generated Chinese texts, in a real X server (Xvfb) when there
# is one, else offscreen:
#  1. Browse, Process and Undo of 2, 20 and 100 MB in UTF-8 and GB18030, and the peak
#     memory, beside a baseline: a QPlainTextEdit taking the same texts (the loaded
#     text set into it, the result put in as one undoable replacement, then undone);
#  2. the same 20 and 50 MB texts as one line each, beside them in lines of 10 to 80
#     characters;
#  3. 500 MB: Browse, Process and Undo, peak memory over the file's size, the longest
#     stall of the GUI thread, a key at the end of the loaded text and of the result
#     (press to idle), Cancel at 10, 50, 95 and 100 % of the bar, and the longest
#     time the bar stood still in Browse and in Process;
#  4. Process of 100 MB by display columns with the punctuation rule, beside Process
#     by the default count in the same run;
#  5. a key at the end of 100 MB, loaded and processed, with the accessibility bus up
#     (dbus-run-session, at-spi2-core), as a screen reader has it.
# Each run is a fresh process; figures are medians of three, ratios are to the
# baseline or the lined text of the same round.
# Usage: bench/window.sh [build-dir] [sections 1 2 3...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench-window}
shift || true
sections=("$@")
[[ ${#sections[@]} -eq 0 ]] && sections=(1 2 3 4 5)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vellomar-window-bench vellomar-make-text >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench=("$build/bench/vellomar-window-bench")
if command -v xvfb-run >/dev/null; then
    bench=(xvfb-run -a -s "-screen 0 1280x1024x24" "${bench[@]}")
else
    export QT_QPA_PLATFORM=offscreen
fi

# Prints "browse process undo peak stall key-loaded key-result" of one run.
figures() {
    "${bench[@]}" "$@" 2>/dev/null | grep -E ' browse ' |
        sed -E 's/.*browse +([0-9.]+) s +process +([0-9.]+) s +undo +([0-9.]+) s +peak +([0-9]+) MiB( +stall +([0-9]+) ms +key +([0-9.]+) ms +([0-9.]+) ms)?.*/\1 \2 \3 \4 \6 \7 \8/'
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
ratio() { echo "$1 / $2" | bc -l; }
mib() { echo "$(stat -c %s "$1") / 1048576" | bc -l; }
text() { # text <mb>: the generated Chinese text of that size
    [[ -f $work/utf8-$1.txt ]] || "$build/bench/vellomar-make-text" chinese "$1" "$1" >"$work/utf8-$1.txt"
    echo "$work/utf8-$1.txt"
}

for section in "${sections[@]}"; do
    case $section in
    1)
        printf '%-16s %27s   %27s   %25s   %s\n' "" "browse s (x baseline)" "process s (x baseline)" \
            "undo s (x baseline)" "peak MiB (x baseline, x file)"
        for mb in 2 20 100; do
            iconv -f utf-8 -t gb18030 "$(text "$mb")" >"$work/gb18030-$mb.txt"
            for f in "$(text "$mb")" "$work/gb18030-$mb.txt"; do
                b=() p=() u=() m=() bb=() bp=() bu=() bm=()
                for _ in 1 2 3; do # alternating, as this machine is noisy
                    read -r x y z w _ < <(figures "$f")
                    b+=("$x") p+=("$y") u+=("$z") m+=("$w")
                    read -r x y z w _ < <(figures --baseline "$f")
                    bb+=("$x") bp+=("$y") bu+=("$z") bm+=("$w")
                done
                B=$(median "${b[@]}") P=$(median "${p[@]}") U=$(median "${u[@]}") M=$(median "${m[@]}")
                BB=$(median "${bb[@]}") BP=$(median "${bp[@]}") BU=$(median "${bu[@]}") BM=$(median "${bm[@]}")
                printf '%-16s %6.2f / %6.2f = %5.2fx   %6.2f / %6.2f = %5.2fx   %5.2f / %6.2f = %5.2fx   %5d / %5d = %4.2fx, %4.1fx\n' \
                    "$(basename "$f")" "$B" "$BB" "$(ratio "$B" "$BB")" "$P" "$BP" "$(ratio "$P" "$BP")" \
                    "$U" "$BU" "$(ratio "$U" "$BU")" "$M" "$BM" "$(ratio "$M" "$BM")" "$(ratio "$M" "$(mib "$f")")"
            done
        done
        ;;
    2)
        printf '\n%-16s %24s   %24s   %10s   %s\n' "" "browse s (x lined)" "process s (x lined)" "stall ms" \
            "key at the end ms (loaded, result)"
        for mb in 20 50; do
            lined=$(text "$mb")
            tr -d '\r\n' <"$lined" >"$work/line-$mb.txt"
            b=() p=() s=() k=() lb=() lp=()
            for _ in 1 2 3; do
                read -r x y _ _ _ _ _ < <(figures "$lined")
                lb+=("$x") lp+=("$y")
                read -r x y _ _ st k1 k2 < <(figures "$work/line-$mb.txt")
                b+=("$x") p+=("$y") s+=("$st") k+=("$k1/$k2")
            done
            B=$(median "${b[@]}") P=$(median "${p[@]}") LB=$(median "${lb[@]}") LP=$(median "${lp[@]}")
            printf '%-16s %5.2f / %5.2f = %5.2fx   %5.2f / %5.2f = %5.2fx   %10s   %s\n' "one line, $mb MB" \
                "$B" "$LB" "$(ratio "$B" "$LB")" "$P" "$LP" "$(ratio "$P" "$LP")" "$(median "${s[@]}")" "${k[*]}"
        done
        ;;
    3)
        f=$(text 500)
        printf '\n500 MB: browse s, process s, undo s, peak MiB (x file), stall ms, key at the end ms (loaded, result)\n'
        for _ in 1 2 3; do
            read -r x y z w st k1 k2 < <(figures "$f")
            printf '  %5.2f  %5.2f  %5.2f  %5d (%3.1fx)  %4d  %5.1f %5.1f\n' "$x" "$y" "$z" "$w" \
                "$(ratio "$w" "$(mib "$f")")" "$st" "$k1" "$k2"
        done
        "${bench[@]}" --cancel "$f" 2>/dev/null | grep 'cancelled at'
        "${bench[@]}" --progress "$f" 2>/dev/null | grep 'bar still'
        ;;
    4)
        f=$(text 100)
        printf '\n100 MB: process s by the default count, by columns with punctuation (x default)\n'
        d=() c=()
        for _ in 1 2 3; do
            read -r x y < <("${bench[@]}" --rules "$f" 2>/dev/null | grep 'by columns' |
                sed -E 's/.*process +([0-9.]+) s +by columns with punctuation +([0-9.]+) s.*/\1 \2/')
            d+=("$x") c+=("$y")
            printf '  %5.2f  %5.2f (%4.2fx)\n' "$x" "$y" "$(ratio "$y" "$x")"
        done
        D=$(median "${d[@]}") C=$(median "${c[@]}")
        printf '  median %5.2f  %5.2f (%4.2fx)\n' "$D" "$C" "$(ratio "$C" "$D")"
        ;;
    5)
        f=$(text 100)
        printf '\n100 MB with the accessibility bus up: key at the end ms (loaded, result)\n'
        if ! command -v dbus-run-session >/dev/null || [[ ! -x /usr/libexec/at-spi-bus-launcher ]]; then
            echo "  needs dbus-run-session and at-spi2-core"
            continue
        fi
        for _ in 1 2 3; do
            dbus-run-session -- bash -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
                org.a11y.Bus.GetAddress >/dev/null && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"' a11y "${bench[@]}" "$f" \
                2>/dev/null | grep ' browse ' | sed -E 's/.*key +([0-9.]+) ms +([0-9.]+) ms +accessibility +([a-z]+).*/  \1 \2 (\3)/'
        done
        ;;
    esac
done
