#!/usr/bin/env bash
# Sets Portway up on a Debian machine and runs one job:
#   ./portway.sh run     install what is missing (as root), configure, build, run the host demo
#   ./portway.sh test    the same, then run the whole test suite
# PORTWAY_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${PORTWAY_BUILD_DIR:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake make g++ libgtest-dev libgmock-dev)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "portway: installing ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "portway: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
}

configure_and_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
}

job=${1:-run}
case "$job" in
run)
    install_missing "${packages[@]}"
    configure_and_build
    shift || true
    "$build/bin/portway-host" "$@"
    ;;
test)
    install_missing "${packages[@]}"
    configure_and_build
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 run [host arguments] | test" >&2
    exit 2
    ;;
esac
