#!/usr/bin/env bash
# The installer under Wine, silently, as a user without administrator rights runs
# it: the programs, the read-me and the licence in the user's own programs folder, a
# Start-menu entry, Vellomar in Explorer's Open with for .txt files and in Apps and
# features; the installed programs run; the uninstaller takes every one of them away.
#   installer-under-wine.sh <setup.exe> <zip>
# Run by xvfb-run; the Wine prefix and its server are scripts/windows's.
set -euo pipefail
setup=$1
zip=$2
export WINEDEBUG=-all
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
unixPath() { winepath -u "$(wine cmd /c echo "$1" </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null; }
folder=$(unixPath '%LOCALAPPDATA%')/Programs/Vellomar
shortcut=$(unixPath '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs/Vellomar.lnk
keys=('HKCU\Software\Classes\Applications\vellomar.exe'
      'HKCU\Software\Classes\.txt\OpenWithList\vellomar.exe'
      'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellomar')
hasKey() { wine reg query "$1" </dev/null >/dev/null 2>&1; }

# The zip holds both programs, the read-me and the licence, under ASCII names.
[[ $(unzip -Z1 "$zip" | sort | tr '\n' ' ') == "Vellomar-1.0/ Vellomar-1.0/LICENSE.txt Vellomar-1.0/readme.txt Vellomar-1.0/vellomar-cli.exe Vellomar-1.0/vellomar.exe " ]] ||
    fail "the zip holds $(unzip -Z1 "$zip" | tr '\n' ' ')"

wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "the installer failed"
for file in vellomar.exe vellomar-cli.exe readme.txt LICENSE.txt uninstall.exe; do
    [[ -f $folder/$file ]] || fail "$file is not in $folder"
done
[[ -f $shortcut ]] || fail "no Start-menu entry"
for key in "${keys[@]}"; do
    hasKey "$key" || fail "no $key"
done
wine reg query 'HKCU\Software\Classes\Applications\vellomar.exe\shell\open\command' </dev/null 2>/dev/null |
    grep -q 'vellomar.exe" "%1"' || fail "Open with does not start vellomar.exe with the file"

# The installed programs run.
[[ $(wine "$folder/vellomar-cli.exe" --version </dev/null 2>/dev/null | tr -d '\r') == "vellomar-cli 1.0" ]] ||
    fail "the installed vellomar-cli.exe does not run"
wine "$folder/vellomar.exe" </dev/null >/dev/null 2>&1 &
window_pid=$!
window=""
for _ in $(seq 600); do
    window=$(xdotool search --name '^Vellomar1\.0$' 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || fail "the installed vellomar.exe shows no window"
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true

# The uninstaller runs from a copy of itself, which this waits for.
wine "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
for _ in $(seq 200); do
    [[ -e $folder ]] || break
    sleep 0.1
done
[[ ! -e $folder ]] || fail "the uninstaller left $(ls "$folder")"
[[ ! -e $shortcut ]] || fail "the uninstaller left the Start-menu entry"
for key in "${keys[@]}"; do
    hasKey "$key" && fail "the uninstaller left $key"
done
[[ $failures -eq 0 ]] || exit 1
echo "the installer and the uninstaller: all checks hold"
