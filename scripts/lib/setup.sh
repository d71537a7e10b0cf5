# Shared by the scripts: installs what is missing, then configures and builds with a
# CMake preset. Source it; it defines vellomar_build <preset>.
set -euo pipefail

VELLOMAR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# npm keeps its cache in the home folder; an account without a writable one (a CI
# runner's) keeps it in the build folder.
if [[ -z ${npm_config_cache:-} && ! -w ${HOME:-/nonexistent} ]]; then
    export npm_config_cache="$VELLOMAR_ROOT/build/npm-cache"
fi

# Debian 12 packages the build, the tests, the checks and the window need.
VELLOMAR_PACKAGES=(
    cmake ninja-build g++ pkg-config librsvg2-bin gzip
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev libqscintilla2-qt6-dev qt6-translations-l10n
    libicu-dev libgtest-dev libgmock-dev
    clang clang-format clang-tidy libclang-rt-14-dev
    fonts-noto-cjk fonts-wqy-zenhei
    desktop-file-utils dpkg-dev lintian appstream groff-base parallel rsync
)

vellomar_install_missing() {
    local missing=()
    for pkg in "${VELLOMAR_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds with a preset of CMakePresets.json, into build/<preset>.
vellomar_build() {
    local preset=$1
    shift
    vellomar_install_missing
    (cd "$VELLOMAR_ROOT" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" --parallel "$(nproc)")
}

# A Debian source package, fetched once into build/<package>-source (a deb-src line
# is added where apt has none), pinned by the release's own version. Prints the
# folder it unpacked to.
vellomar_debian_source() {
    local package=$1 folder=$VELLOMAR_ROOT/build/$1-source
    if ! compgen -G "$folder/$package-*/" >/dev/null; then
        local sudo=()
        [[ $(id -u) -ne 0 ]] && sudo=(sudo)
        if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
            "${sudo[@]}" tee /etc/apt/sources.list.d/vellomar-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
            "${sudo[@]}" apt-get update -qq >&2
        fi
        rm -rf "$folder" && mkdir -p "$folder"
        (cd "$folder" && apt-get source -qq "$package" >/dev/null)
    fi
    compgen -G "$folder/$package-*/" | head -1 | sed 's:/$::'
}

# ICU's source, for the builds that cannot link the system's ICU: WebAssembly and
# Windows. Prints its `source` folder.
vellomar_icu_source() {
    echo "$(vellomar_debian_source icu)/source"
}
