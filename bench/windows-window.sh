#!/usr/bin/env bash
# Times vellomar.exe's window under Wine in Xvfb beside the Linux window in Xvfb, in
# one run, on generated Chinese texts of 20 and 100 MB and of 20 MB in one line: the
# start, Browse, Process, a key at the end of the loaded text and of the result, and
# the peak memory. Runs alternate, Linux then Wine, three of each; figures are
# medians. Then vellomar.exe's start as a user meets it: from `wine vellomar.exe` to
# its window on the screen, Wine's own start included.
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
printf '%-16s %-7s %8s %8s %9s %13s %13s %9s\n' text window start browse process "key, loaded" "key, result" peak
"$linux_build/bench/vellomar-make-text" chinese 20 40 | tr -d '\r\n' >"$work/line.txt"
for mb in 20 100 line; do
    [[ $mb == line ]] || "$linux_build/bench/vellomar-make-text" chinese "$mb" 40 >"$work/$mb.txt"
    l_b=() l_p=() l_k=() l_r=() l_m=() w_s=() w_b=() w_p=() w_k=() w_r=() w_m=()
    for _ in 1 2 3; do
        read -r b p k r m < <(linux "$work/$mb.txt")
        l_b+=("$b") l_p+=("$p") l_k+=("$k") l_r+=("$r") l_m+=("$m")
        read -r s b p k r m < <(windows "$work/$mb.txt")
        w_s+=("$s") w_b+=("$b") w_p+=("$p") w_k+=("$k") w_r+=("$r") w_m+=("$m")
    done
    text="$mb MB"
    [[ $mb == line ]] && text="20 MB, one line"
    printf '%-16s %-7s %8s %7ss %8ss %10s ms %10s ms %5s MiB\n' "$text" Linux - "$(median "${l_b[@]}")" \
        "$(median "${l_p[@]}")" "$(median "${l_k[@]}")" "$(median "${l_r[@]}")" "$(median "${l_m[@]}")"
    printf '%-16s %-7s %7ss %7ss %8ss %10s ms %10s ms %5s MiB\n' "$text" Wine "$(median "${w_s[@]}")" \
        "$(median "${w_b[@]}")" "$(median "${w_p[@]}")" "$(median "${w_k[@]}")" "$(median "${w_r[@]}")" \
        "$(median "${w_m[@]}")"
done

# The start from outside: five, each in a fresh X server, with Wine's server already
# up (started before each), as it is for any program after the first.
cat >"$work/start.sh" <<'START'
start=$EPOCHREALTIME
wine "$1" </dev/null >/dev/null 2>&1 &
until xdotool search --onlyvisible --name '^Vellomar1\.0$' >/dev/null 2>&1; do sleep 0.005; done
end=$EPOCHREALTIME
wineserver -k </dev/null >/dev/null 2>&1 || true
awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
START
starts=()
for _ in 1 2 3 4 5; do
    wineserver -p </dev/null >/dev/null 2>&1 || true
    starts+=("$(xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/start.sh" "$windows_build/win32/vellomar.exe")")
done
echo "vellomar.exe from its start by wine to its window shown: $(printf '%s\n' "${starts[@]}" | sort -g | sed -n 3p) s (median of 5)"
