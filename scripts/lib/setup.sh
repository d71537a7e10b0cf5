# Shared by scripts/run and scripts/test: installs what is missing, then configures
# and builds. Source it; it defines vellomar_build <build-dir> <cmake options...>.
set -euo pipefail

VELLOMAR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Debian 12 packages the build, the tests and the window need.
VELLOMAR_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libqscintilla2-qt6-dev
    libgtest-dev libgmock-dev
    fonts-noto-cjk fonts-wqy-zenhei
    desktop-file-utils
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

vellomar_build() {
    local dir=$1
    shift
    vellomar_install_missing
    cmake -S "$VELLOMAR_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}
