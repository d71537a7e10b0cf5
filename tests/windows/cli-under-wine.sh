#!/usr/bin/env bash
# Holds vellomar-cli.exe, under Wine, to the Linux vellomar-cli: the same result bytes
# for every source encoding, count, paragraph mode and result form, from files named
# in Chinese (one beyond U+FFFF) and from standard input; the same report lines and
# usage messages, with the code page of a Chinese Windows (936) and with UTF-8; and an
# earlier result left whole by a failed run.
#   cli-under-wine.sh <vellomar-cli.exe> <Linux vellomar-cli> <samples folder>
set -euo pipefail
exe=$1
linux=$2
samples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export WINEDEBUG=-all
failures=0
# Runs vellomar-cli.exe under Wine into got.out and got.err. A run that failed having
# printed nothing at all is not the program's (every failure of it says why): Wine
# itself did not run it, as happens about once in a few hundred starts here. It is
# run once more, with Wine's own errors shown, and said.
wine_run() {
    wine "$exe" "$@" >got.out 2>got.err || echo "status $?" >>got.err
    if [[ ! -s got.out && $(wc -l <got.err) -eq 1 && $(cat got.err) == "status "* ]]; then
        echo "note: Wine did not run vellomar-cli.exe $* ($(cat got.err)); again, with Wine's errors:" >&2
        WINEDEBUG=err+all wine "$exe" "$@" >got.out 2>got.err.wine || echo "status $?" >>got.err.wine
        grep -v '^[0-9a-f]*:err:' got.err.wine >got.err || true
        grep '^[0-9a-f]*:err:' got.err.wine | head -5 >&2 || true
    fi
}
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The sources: every sample in UTF-8, GB18030 and UTF-16LE with its mark, under
# Chinese names.
n=0
for sample in "$samples"/*.txt; do
    n=$((n + 1))
    cp "$sample" "样本$n.txt"
    iconv -f UTF-8 -t GB18030 "$sample" >"国标$n.txt"
    { printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$sample"; } >"双字节$n.txt"
done
printf 'abcdefghij\nklmnop\nqrstuvwxy' >$'\xF0\xA0\x80\x80'"罕见.txt"

option_sets=(
    ""
    "-w 7"
    "-w 0x1F --count chars"
    "--count graphemes -w 5"
    "--count columns -w 24 --punctuation"
    "--count columns --ambiguous-wide -w 16"
    "--paragraphs lines -w 9"
    "--paragraphs blank --indent 2 -w 12"
    "--paragraphs indent --line-end lf"
    "--result-encoding utf-8-bom"
    "--result-encoding gb18030 -w 8"
    "--result-encoding utf-16le"
    "--result-encoding same --line-end lf"
    "-e gb18030"
)
for cp in 936 65001; do
    # LANG picks Wine's code page: GBK (936) for a Chinese locale, else its own.
    lang=$([[ $cp == 936 ]] && echo zh_CN.UTF-8 || echo C.UTF-8)
    for options in "${option_sets[@]}"; do
        for source in *.txt; do
            [[ $source == *处理后.txt ]] && continue
            # shellcheck disable=SC2086
            "$linux" -q $options -o - "$source" >expected.out 2>expected.err || echo "status $?" >>expected.err
            # shellcheck disable=SC2086
            LANG=$lang wine_run -q $options -o - "$source"
            if ! cmp -s expected.out got.out || ! diff -q <(tr -d '\r' <got.err) expected.err >/dev/null; then
                fail "code page $cp, options '$options', $source: $(stat -c %s expected.out got.out | tr '\n' ' ')" \
                    "bytes, first difference $(cmp expected.out got.out 2>&1 | head -1); messages: $(head -c 400 got.err)"
            fi
        done
    done

    # A batch beside its sources, and its report lines.
    rm -f ./*处理后.txt
    linux_report=$("$linux" -j 2 --paragraphs lines ./*.txt)
    mkdir -p linux && mv ./*处理后.txt linux/
    wine_report=$(LANG=$lang wine "$exe" -j 2 --paragraphs lines ./*.txt | tr -d '\r')
    [[ $wine_report == "$linux_report" ]] || fail "code page $cp, report lines: $wine_report"
    for result in linux/*; do
        cmp -s "$result" "${result#linux/}" || fail "code page $cp, batch result ${result#linux/}"
    done
    rm -rf linux ./*处理后.txt

    # Standard input to standard output, read as its bytes decide and as told.
    for options in "" "-e gb18030" "--result-encoding gb18030"; do
        # shellcheck disable=SC2086
        expected=$("$linux" $options - <国标1.txt | od -An -tx1 | tr -d ' \n')
        # shellcheck disable=SC2086
        got=$(LANG=$lang wine "$exe" $options - <国标1.txt | od -An -tx1 | tr -d ' \n')
        [[ $got == "$expected" ]] || fail "code page $cp, standard input with '$options'"
    done

    # The usage messages, word for word, and their exit status.
    for args in "-w 0 样本1.txt" "--bogus 样本1.txt" "--count words 样本1.txt" "--ambiguous-wide 样本1.txt" \
        "-o a -o b 样本1.txt" "--indent 9 样本1.txt" ""; do
        # shellcheck disable=SC2086
        expected=$("$linux" $args 2>&1 >/dev/null; echo "status $?")
        # shellcheck disable=SC2086
        got=$(LANG=$lang wine "$exe" $args 2>&1 >/dev/null | tr -d '\r'; echo "status ${PIPESTATUS[0]}")
        [[ $got == "$expected" ]] || fail "code page $cp, message of '$args': $got"
    done
done

# A failed run leaves the earlier result whole, and says which file it was about.
printf '\xEF\xBB\xBF\xFF\xFE' >bad.txt
printf earlier >bad.txt处理后.txt
message=$(wine "$exe" bad.txt 2>&1 >/dev/null | tr -d '\r') && fail "a bad source succeeded"
[[ $(cat bad.txt处理后.txt) == earlier ]] || fail "the earlier result was changed"
[[ $message == "vellomar-cli: "*"bad.txt: No mapping for the Unicode character"* ]] || fail "message: $message"
[[ -z $(find . -name '.*' -type f) ]] || fail "a temporary file was left: $(find . -name '.*' -type f)"

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "vellomar-cli.exe wrote what vellomar-cli writes, in every case"
