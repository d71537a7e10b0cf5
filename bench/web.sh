#!/usr/bin/env bash
# The page in headless Chromium against vellomar-cli on the same files, in the same
# run: 100 MB of Chinese text in UTF-8, GB18030 and UTF-16LE, from the file chosen to
# the result saved (a download into tmpfs), against the CLI writing to tmpfs, with the
# engine built with SIMD128 and without. Medians. Then the page against the browser's
# own floor (bench/floor: the page's reading and saving of as many bytes, without the
# engine), opened from disk and on a host, in alternating pairs: the median of the
# pairs' ratios.
# Usage: bench/web.sh [megabytes] (100). Needs scripts/web and the native bench build
# (bench/cli-throughput.sh makes it), and npm ci in tests/web. MEMORY=1 then measures
# the browser's memory over a run on 1 GB: opened from disk, saved through the
# file-saving interface, and on a host. (Chromium does not download a blob of more
# than a few hundred MB made in memory, so the page there saves a large result only
# through that interface, made again as it is written.)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=${1:-100}
runs=${RUNS:-3}
build=$root/build/bench
cli=$build/cli/vellomar-cli
[[ -x $cli && -x $build/bench/vellomar-make-text ]] || { echo "build/bench first (bench/cli-throughput.sh)" >&2; exit 1; }
[[ -f $root/build/web/index.html ]] || bash "$root/scripts/web"

work=$(mktemp -d /dev/shm/vellomar-web.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/vellomar-make-text" chinese "$size" 1 >"$work/utf8.txt"
iconv -f utf-8 -t gb18030 "$work/utf8.txt" >"$work/gb18030.txt"
{ printf '\xff\xfe'; iconv -f utf-8 -t utf-16le "$work/utf8.txt"; } >"$work/utf16le.txt"
mkdir -p "$work/saved"

median() { sort -g | sed -n "$(((runs + 1) / 2))p"; }
printf '%-10s %-9s %8s %8s %8s\n' source engine "cli s" "page s" ratio
for f in utf8 gb18030 utf16le; do
    for engine in simd128 portable; do
        for ((r = 0; r < runs; r++)); do
            /usr/bin/time -f %e -o "$work/time" "$cli" -q -w 10 -o "$work/cli-out.txt" "$work/$f.txt"
            cat "$work/time"
        done | median >"$work/cli.s"
        VELLOMAR_ENGINE=$engine node "$root/bench/web.mjs" "$root/build/web" "$work/$f.txt" "$work/saved" "$runs" \
            >"$work/page.s"
        printf '%-10s %-9s %8.3f %8.3f %7.2fx\n' "$f" "$engine" "$(<"$work/cli.s")" "$(<"$work/page.s")" \
            "$(echo "$(<"$work/page.s") / $(<"$work/cli.s")" | bc -l)"
    done
done

echo
printf '%-10s %-10s %8s %8s %8s\n' source opened "floor s" "page s" ratio
for f in utf8 gb18030; do
    bytes=$("$cli" -q -w 10 -o - "$work/$f.txt" | wc -c)
    for opened in disk host; do
        hosted=
        [[ $opened == host ]] && hosted=1
        floors=() pages=() ratios=()
        for ((r = 0; r < runs; r++)); do
            floor=$(VELLOMAR_HOSTED=$hosted VELLOMAR_FLOOR_BYTES=$bytes \
                node "$root/bench/web.mjs" "$root/build/web" "$work/$f.txt" "$work/saved" 3)
            page=$(VELLOMAR_HOSTED=$hosted node "$root/bench/web.mjs" "$root/build/web" "$work/$f.txt" "$work/saved" 3)
            floors+=("$floor") pages+=("$page")
            ratios+=("$(echo "$page / $floor" | bc -l)")
        done
        printf '%-10s %-10s %8.3f %8.3f %7.2fx\n' "$f" "$opened" "$(printf '%s\n' "${floors[@]}" | median)" \
            "$(printf '%s\n' "${pages[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
    done
done

if [[ -n ${MEMORY:-} ]]; then
    "$build/bench/vellomar-make-text" chinese 1000 5 >"$work/1g.txt"
    rm -f "$work"/utf8.txt "$work"/gb18030.txt "$work"/utf16le.txt "$work"/saved/*
    echo "1 GB, opened from disk, saved through the file-saving interface: $(VELLOMAR_PICKER=1 VELLOMAR_MEMORY=1 \
        node "$root/bench/web.mjs" "$root/build/web" "$work/1g.txt" "$work/saved" 1 | tail -1)"

    rm -f "$work"/saved/*
    echo "1 GB, on a host: $(VELLOMAR_HOSTED=1 VELLOMAR_MEMORY=1 node "$root/bench/web.mjs" "$root/build/web" \
        "$work/1g.txt" "$work/saved" 1 | tail -1)"
fi
