#!/usr/bin/env bash
# Runs the page's tests in Chromium (page.test.mjs) for ctest: SITE is the built page,
# CLI vellomar-cli. Without the page, Chromium or the test's tools it is skipped (77),
# unless VELLOMAR_REQUIRE_WEB says they must be there, as scripts/test does.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
missing=
[[ -f $SITE/index.html ]] || missing="the page (scripts/web)"
[[ -x ${VELLOMAR_CHROMIUM:-/usr/bin/chromium} ]] || missing="Chromium (apt-get install chromium)"
[[ -d $here/node_modules/puppeteer-core ]] || missing="puppeteer-core (npm ci in tests/web)"
if [[ -n $missing ]]; then
    echo "not built or installed: $missing"
    [[ -n ${VELLOMAR_REQUIRE_WEB:-} ]] && exit 1
    exit 77
fi
cd "$here" && VELLOMAR_SITE=$SITE VELLOMAR_CLI=$CLI exec node --test page.test.mjs
