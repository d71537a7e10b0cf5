#!/usr/bin/env bash
# vellomar.exe under Wine, in an X server of its own (Xvfb, no window manager), as a
# user meets it: the window comes up captioned Vellomar1.0 with the original's client
# size; a later start adds no window; a text typed and processed with the default
# width gives its three lines; a later start with a file (a Chinese name, GB18030)
# hands it to the running window, whose Process writes the Linux vellomar-cli's bytes
# and shows them in Chinese glyphs, with the options set from the keyboard as well;
# 取消 and closing the window during the work of a large text keep an earlier result;
# at 150 % its layout is scaled.
#   window-under-wine.sh <vellomar.exe> <Linux vellomar-cli>
# Run by xvfb-run; the Wine prefix and its server are scripts/windows's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
linux=$2
work=$(mktemp -d)
export WINEDEBUG=-all
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
pids=()
scaledDesktop=
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ -z $scaledDesktop ]] ||
        wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f </dev/null >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

windows() { xdotool search --name '^Vellomar1\.0$' 2>/dev/null || true; }
# The window, once it is up (the first start makes the prefix's services run too).
window=""
wine "$exe" </dev/null >>wine.log 2>&1 &
pids+=($!)
for _ in $(seq 600); do
    window=$(windows | head -1)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || {
    fail "no window captioned Vellomar1.0"
    exit 1
}
sleep 1
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[[ $geometry == 506x508 ]] || fail "the client area is $geometry, not 506x508"

# A later start without a file ends at once, and adds no window.
timeout 30 wine "$exe" </dev/null >>wine.log 2>&1 || fail "a later start did not end by itself"
[[ $(windows | wc -l) -eq 1 ]] || fail "a later start added a window"

# WM_CLOSE to the program's windows, as the title bar's close button sends it. Wine
# at times fails to start taskkill while the program is hard at work ("ShellExecuteEx
# failed: Internal error"): it is started again.
closeWindows() {
    for _ in $(seq 10); do
        wine taskkill /im vellomar.exe </dev/null >>wine.log 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

# Clicks at the original's places (96 dots per inch): the text area, and Process.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
process() {
    click 385 68
    sleep 2
}
click 200 300
sleep 0.3
xdotool type --delay 20 abcdefghijklmnopqrstuvwxy
# The component's commands on lines are off, and Ctrl with a letter that is no
# command types no control character, as in a plain text box: these change nothing.
xdotool key ctrl+d ctrl+t ctrl+shift+t ctrl+l ctrl+shift+BackSpace ctrl+e ctrl+q
sleep 0.3
process
[[ $(od -An -c 处理后.txt 2>/dev/null | tr -d ' \n') == 'abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n' ]] ||
    fail "typed text: 处理后.txt holds $(od -An -c 处理后.txt 2>&1 | tr -s ' ')"

# A file handed over by a later start, then processed: the Linux CLI's bytes.
printf '春眠不觉晓，处处闻啼鸟。\n夜来风雨声，花落知多少。\n' | iconv -f utf-8 -t gb18030 >'孟浩然.txt'
timeout 30 wine "$exe" '孟浩然.txt' </dev/null >>wine.log 2>&1 || fail "a later start with a file did not end"
sleep 2
[[ $(windows | wc -l) -eq 1 ]] || fail "a later start with a file added a window"
process
"$linux" -q -o expected.txt '孟浩然.txt'
cmp -s expected.txt '孟浩然.txt处理后.txt' || fail "a handed-over file's result differs from vellomar-cli's"
# Its Chinese result is drawn in Chinese glyphs (a prefix without a font for Chinese
# shows boxes): the text area, inside its border.
xwd -id "$window" -silent | xwdtopnm 2>/dev/null >shown.ppm
python3 "$here/chinese-glyphs.py" shown.ppm 8 150 490 290 >glyphs.txt ||
    fail "the text area shows no Chinese glyphs: $(cat glyphs.txt)"

# The options set as a user sets them, from the keyboard: the width typed, then Tab
# to each control in turn, a list's choice by Home and Down, a box by Space. Each
# set on the file handed over again, against vellomar-cli with the same options.
# Lists' choices in the table's order: count units chars graphemes columns; result
# encoding utf-8 utf-8-bom gb18030 utf-16le same; paragraphs join lines blank indent;
# line end crlf lf.
printf '　　春眠不觉晓，处处闻啼鸟。\n\n　　夜来风雨声，花落知多少。“好”\n' | iconv -f utf-8 -t gb18030 >'诗.txt'
choose() { # choose <Downs>: the list with the focus to its choice that many below the first
    xdotool key Home
    for _ in $(seq "$1"); do xdotool key Down; done
}
optionSet=0
setOptions() { # setOptions <width> <count> <punctuation toggled> <encoding> <paragraphs> <indent toggled> <line end>
    optionSet=$((optionSet + 1))
    timeout 30 wine "$exe" '诗.txt' </dev/null >>wine.log 2>&1 || true
    sleep 2
    click 124 90 # the width's box
    xdotool key End shift+Home BackSpace
    xdotool type "$1"
    xdotool key Tab && choose "$2"
    xdotool key Tab && [[ $3 == 1 ]] && xdotool key space
    xdotool key Tab && choose "$4"
    xdotool key Tab && choose "$5"
    xdotool key Tab && [[ $6 == 1 ]] && xdotool key space
    xdotool key Tab && choose "$7"
    process
}
check() { # check <vellomar-cli's options...>
    rm -f expected.txt
    "$linux" -q -o expected.txt "$@" '诗.txt'
    cmp -s expected.txt '诗.txt处理后.txt' ||
        fail "option set $optionSet ($*): the result differs from vellomar-cli's"
}
setOptions 7 1 1 2 1 1 1
check -w 7 --count chars --punctuation --result-encoding gb18030 --paragraphs lines --indent 2 --line-end lf
setOptions 12 3 1 4 3 1 0
check -w 12 --count columns --result-encoding same --paragraphs indent
setOptions 5 2 0 3 2 0 1
check -w 5 --count graphemes --result-encoding utf-16le --paragraphs blank --line-end lf

# A line far longer than a row, shown in pieces of about 1 KB (342 of these letters):
# Backspace at the start of the second piece and Delete at the end of the first act
# across the breaks as if they were not there, and Process takes it as one line.
poem=春眠不觉晓处处闻啼鸟夜来风雨声花落知多少
python3 -c "print('$poem' * 250)" >'长行.txt'
timeout 30 wine "$exe" '长行.txt' </dev/null >>wine.log 2>&1 || true
sleep 2
click 124 90 # the options back to vellomar-cli's defaults
xdotool key End shift+Home BackSpace && xdotool type 10
xdotool key Tab && choose 0 # units
xdotool key Tab             # the punctuation rule, off since the second set
xdotool key Tab && choose 0 # UTF-8
xdotool key Tab && choose 0 # 合并全文
xdotool key Tab             # 段首空两格, off since the second set
xdotool key Tab && choose 0 # CR LF
click 200 300
xdotool key ctrl+Home Down BackSpace End Delete
process
python3 -c "t = '$poem' * 250; print(t[:341] + t[342:684] + t[685:])" >expected-source.txt
"$linux" -q -o expected.txt expected-source.txt
cmp -s expected.txt '长行.txt处理后.txt' || fail "the keys across a long line's pieces, then Process: not vellomar-cli's bytes"
# A triple click on its first piece selects the whole line.
timeout 30 wine "$exe" '长行.txt' </dev/null >>wine.log 2>&1 || true
sleep 2
xdotool mousemove --window "$window" 100 160 click --repeat 3 --delay 80 1
xdotool key Delete && xdotool type x
process
[[ $(od -An -c '长行.txt处理后.txt' | tr -d ' \n') == 'x\r\n' ]] ||
    fail "a triple click did not select the whole long line: $(head -c 40 '长行.txt处理后.txt' | od -An -c | tr -s ' ')"

# 取消 and closing the window during the work of a large text: nothing written, an
# earlier result kept. The progress box, captioned Vellomar, comes past a second.
box() { xdotool search --onlyvisible --name '^Vellomar$' 2>/dev/null | head -1 || true; }
waitForBox() {
    for _ in $(seq 200); do
        [[ -n $(box) ]] && return 0
        sleep 0.05
    done
    return 1
}
(yes '春眠不觉晓处处闻啼鸟夜来风雨声花落知多少' || true) | head -n 7000000 >'大.txt'
echo earlier >'大.txt处理后.txt'
timeout 30 wine "$exe" '大.txt' </dev/null >>wine.log 2>&1 || true
for _ in $(seq 600); do # until it is loaded: its box, if any, gone
    sleep 0.1
    [[ -z $(box) ]] && break
done
sleep 1
# Width 1, a paragraph a line with its indent: the most work a text gives.
click 124 90
xdotool key End shift+Home BackSpace
xdotool type 1
xdotool key Tab && choose 0              # units
xdotool key Tab                          # the punctuation rule, off since the third set
xdotool key Tab && choose 0              # UTF-8
xdotool key Tab && choose 1              # 每行一段
xdotool key Tab && xdotool key space     # 段首空两格, off since the second set
xdotool key Tab && choose 0              # CR LF
click 385 68
if waitForBox; then
    xdotool mousemove --window "$(box)" 244 68 click 1 # 取消
    for _ in $(seq 200); do
        [[ -z $(box) ]] && break
        sleep 0.05
    done
    sleep 1
    [[ $(cat '大.txt处理后.txt') == earlier ]] || fail "取消 did not keep the earlier result: it holds $(stat -c %s '大.txt处理后.txt') bytes"
    [[ $(windows | wc -l) -eq 1 ]] || fail "the window went with 取消"
    # Closed at once, well inside the work.
    click 385 68
    closeWindows || fail "taskkill did not close the window"
    for _ in $(seq 600); do
        [[ -z $(windows) ]] && break
        sleep 0.1
    done
    [[ -z $(windows) ]] || fail "closing during the work did not end the window"
    [[ $(cat '大.txt处理后.txt') == earlier ]] || fail "closing during the work did not keep the earlier result"
else
    fail "no progress box during Process of a large text"
fi

# At 150 % (144 dots per inch, Wine's setting for the whole desktop): the original's
# layout scaled, its client area 759 × 762, and the Chinese result in glyphs where the
# text area now is. The setting goes back after, whatever happens.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f </dev/null >>wine.log 2>&1
scaledDesktop=1
wine "$exe" '孟浩然.txt' </dev/null >>wine.log 2>&1 &
pids+=($!)
window=""
for _ in $(seq 300); do
    window=$(windows | head -1)
    [[ -n $window ]] && break
    sleep 0.1
done
if [[ -n $window ]]; then
    sleep 2
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
    [[ $geometry == 759x762 ]] || fail "at 150 %, the client area is $geometry, not 759x762"
    xdotool mousemove --window "$window" 577 102 click 1 # Process
    sleep 2
    xwd -id "$window" -silent | xwdtopnm 2>/dev/null >shown.ppm
    python3 "$here/chinese-glyphs.py" shown.ppm 12 225 735 435 >glyphs.txt ||
        fail "at 150 %, the text area shows no Chinese glyphs: $(cat glyphs.txt)"
    closeWindows || true
    for _ in $(seq 100); do
        [[ -z $(windows) ]] && break
        sleep 0.1
    done
else
    fail "no window at 150 %"
fi

if [[ $failures -ne 0 ]]; then
    sed -n '1,20p' wine.log >&2
    exit 1
fi
echo "vellomar.exe: all checks hold"
