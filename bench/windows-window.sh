#!/usr/bin/env bash
# Times vellomar.exe's window under Wine in Xvfb beside the Linux window in Xvfb, in
# one run, on generated Chinese texts of 20 and 100 MB: the start, Browse, Process, a
# key at the end of the loaded text and of the result, and the peak memory. Runs
# alternate, Linux then Wine, three of each; figures are medians.
# Usage: bench/windows-window.sh [Linux bench build] [Windows build]
#   (defaults build/bench-window, made here, and build/windows, made by scripts/windows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=${1:-$root/build/bench-window}
windows_build=${2:-$root/build/windows}
cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$linux_build" --target vellomar-window-bench vellomar-make-text >/dev/null
cmake --build "$windows_build" --target vellomar-window-bench-win32 >/dev/null
export WINEPREFIX=$windows_build/wine WINEARCH=win64 WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
linux() { # browse process key-loaded key-result peak
    xvfb-run -a -s "-screen 0 1280x1024x24" "$linux_build/bench/vellomar-window-bench" "$1" 2>/dev/null |
        sed -nE 's/.*browse +([0-9.]+) s +process +([0-9.]+) s .*peak +([0-9]+) MiB.*key +([0-9.]+) ms +([0-9.]+) ms.*/\1 \2 \4 \5 \3/p'
}
windows() { # start browse process key-loaded key-result peak
    xvfb-run -a -s "-screen 0 1280x1024x24" wine "$windows_build/win32/vellomar-window-bench-win32.exe" "$1" \
        </dev/null 2>/dev/null | tr -d '\r' |
        sed -nE 's/.*start ([0-9.]+) s browse ([0-9.]+) s process ([0-9.]+) s key ([0-9.]+) ms ([0-9.]+) ms peak ([0-9]+) MiB.*/\1 \2 \3 \4 \5 \6/p'
}
printf '%-8s %-7s %8s %8s %9s %13s %13s %9s\n' text window start browse process "key, loaded" "key, result" peak
for mb in 20 100; do
    "$linux_build/bench/vellomar-make-text" chinese "$mb" 40 >"$work/$mb.txt"
    l_b=() l_p=() l_k=() l_r=() l_m=() w_s=() w_b=() w_p=() w_k=() w_r=() w_m=()
    for _ in 1 2 3; do
        read -r b p k r m < <(linux "$work/$mb.txt")
        l_b+=("$b") l_p+=("$p") l_k+=("$k") l_r+=("$r") l_m+=("$m")
        read -r s b p k r m < <(windows "$work/$mb.txt")
        w_s+=("$s") w_b+=("$b") w_p+=("$p") w_k+=("$k") w_r+=("$r") w_m+=("$m")
    done
    printf '%-8s %-7s %8s %7ss %8ss %10s ms %10s ms %5s MiB\n' "$mb MB" Linux - "$(median "${l_b[@]}")" \
        "$(median "${l_p[@]}")" "$(median "${l_k[@]}")" "$(median "${l_r[@]}")" "$(median "${l_m[@]}")"
    printf '%-8s %-7s %7ss %7ss %8ss %10s ms %10s ms %5s MiB\n' "$mb MB" Wine "$(median "${w_s[@]}")" \
        "$(median "${w_b[@]}")" "$(median "${w_p[@]}")" "$(median "${w_k[@]}")" "$(median "${w_r[@]}")" \
        "$(median "${w_m[@]}")"
done
