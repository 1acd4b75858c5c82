#!/usr/bin/env bash
# Sets Portway up on a Debian machine and runs one job:
#   ./portway.sh run     install what is missing (as root), configure, build, run the host demo
#   ./portway.sh test    the same, then run the whole test suite
#   ./portway.sh sanitize  Clang build under AddressSanitizer and UndefinedBehaviorSanitizer:
#                        the whole test suite, then every fuzz target over its corpus and for a
#                        short bounded run (PORTWAY_FUZZ_SECONDS, default 30)
#   ./portway.sh memcheck  the test suite under valgrind (no error, no leak)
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
sanitize)
    install_missing "${packages[@]}" clang libclang-rt-14-dev
    build=${PORTWAY_SANITIZE_BUILD_DIR:-$here/build-sanitize}
    CC=clang CXX=clang++ configure_and_build -DPORTWAY_SANITIZE=address,undefined \
        -DPORTWAY_BUILD_FUZZ=ON -DPORTWAY_WERROR=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    seconds=${PORTWAY_FUZZ_SECONDS:-30}
    for fuzzer in "$build"/bin/*_fuzzer; do
        [ -x "$fuzzer" ] || continue
        name=$(basename "$fuzzer" _fuzzer)
        seeds="$here/fuzz/corpus/$name"
        work=$(mktemp -d)
        echo "portway: fuzzing $name for ${seconds}s"
        "$fuzzer" -runs=0 "$seeds" >/dev/null 2>&1 || "$fuzzer" -runs=0 "$seeds"
        "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$work/" "$work" "$seeds" 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==)' || true
        if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
            echo "portway: $name found a failing input in $work" >&2
            exit 1
        fi
        rm -rf "$work"
    done
    ;;
memcheck)
    install_missing "${packages[@]}" valgrind
    configure_and_build
    for suite in "$build"/bin/tests_*; do
        [ -x "$suite" ] || continue
        echo "portway: valgrind $(basename "$suite")"
        valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --error-exitcode=1 "$suite" --gtest_brief=1
    done
    ;;
*)
    echo "usage: $0 run [host arguments] | test | sanitize | memcheck" >&2
    exit 2
    ;;
esac
