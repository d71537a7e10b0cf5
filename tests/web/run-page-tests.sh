#!/usr/bin/env bash
# Runs the page's tests in one browser for ctest: chromium (page.test.mjs) or firefox
# (firefox.test.mjs). SITE is the built page, CLI vellomar-cli. Without the page, the
# browser or the test's tools it is skipped (77), unless VELLOMAR_REQUIRE_WEB says
# they must be there, as scripts/test does.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case ${1:-chromium} in
chromium) browser=${VELLOMAR_CHROMIUM:-/usr/bin/chromium} tests=page.test.mjs package=chromium ;;
firefox) browser=${VELLOMAR_FIREFOX:-/usr/bin/firefox-esr} tests=firefox.test.mjs package=firefox-esr ;;
*) echo "no tests for the browser '$1'" >&2; exit 2 ;;
esac
missing=
[[ -f $SITE/index.html ]] || missing="the page (scripts/web)"
[[ -x $browser ]] || missing="$browser (apt-get install $package)"
[[ -d $here/node_modules/puppeteer-core ]] || missing="puppeteer-core (npm ci in tests/web)"
if [[ -n $missing ]]; then
    echo "not built or installed: $missing"
    [[ -n ${VELLOMAR_REQUIRE_WEB:-} ]] && exit 1
    exit 77
fi
cd "$here" && VELLOMAR_SITE=$SITE VELLOMAR_CLI=$CLI exec node --test "$tests"
