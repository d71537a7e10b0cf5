#!/usr/bin/env bash
# Times vellomar-cli.exe under Wine against the Linux vellomar-cli on the same 100 MB
# of Chinese text (UTF-8 and GB18030, the result beside its source), in alternating
# pairs, in the prefix scripts/windows makes, with a wineserver of its own.
# Usage: bench/windows-cli.sh [pairs] (default 5), after scripts/windows.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pairs=${1:-5}
linux=$root/build/test/cli/vellomar-cli
exe=$root/build/windows/cli/vellomar-cli.exe
export WINEPREFIX=$root/build/windows/wine WINEDEBUG=-all

work=$(mktemp -d)
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot </dev/null >/dev/null 2>&1
trap 'rm -rf "$work"; wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
"$root/build/test/bench/vellomar-make-text" chinese 100 1 >"$work/utf8.txt"
iconv -f utf-8 -t gb18030 "$work/utf8.txt" >"$work/gb18030.txt"
cd "$work"

source "$root/bench/lib/pairs.sh"
for source in utf8.txt gb18030.txt; do
    read -r tl tw ratio < <(paired "$pairs" "$(printf '%q' "$linux") $source >>report 2>>err" \
        "wine $(printf '%q' "$exe") $source >>report 2>>err")
    printf '%-12s Linux %6.3f s   Wine %6.3f s   Wine/Linux %.2f\n' "$source" "$tl" "$tw" "$ratio"
done
