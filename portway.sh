#!/usr/bin/env bash
# Sets Portway up on a Debian machine and runs one job:
#   ./portway.sh run     install what is missing (as root), configure, build, run the host demo
#   ./portway.sh test    the same, then run the whole test suite
#   ./portway.sh sanitize  Clang build under AddressSanitizer and UndefinedBehaviorSanitizer:
#                        the whole test suite, then every fuzz target over its corpus and for a
#                        short bounded run (PORTWAY_FUZZ_SECONDS, default 30; the JSON readers
#                        then again with inputs to 256 KiB)
#   ./portway.sh memcheck  the test suite under valgrind (no error, no leak)
#   ./portway.sh tsan    Clang build under ThreadSanitizer of the suite that uses the module from
#                        many threads at once (handlers, converters, globals, diagnostics)
#   ./portway.sh install-check  install into a temporary prefix, build examples/host against the
#                        installed package, run it there, and build the Debian package and its
#                        debug symbols from a Release build into build-release/package/
#                        (PORTWAY_RELEASE_BUILD_DIR/package/); lintian must report no error
#   ./portway.sh tidy    clang-tidy over the module's code (src/, stratum/)
#   ./portway.sh windows  cross-build for Windows x64 with MinGW-w64 (GoogleTest from Debian's
#                        sources too) in build-windows/ and run the whole test suite under Wine;
#                        then build the ZIP package into build-windows/package/, build
#                        examples/host against the unpacked ZIP and run it under Wine
#   ./portway.sh msvc    cross-build for Windows x64 hosts of the Microsoft compiler: clang-cl
#                        22 with the Microsoft standard library (../shared/toolchains/msvc-stl),
#                        Wine's C runtime and msvc-runtime/, in build-msvc/; GoogleTest from
#                        Debian's sources with the same toolchain; the suite under Wine; then
#                        the ZIP for MSVC hosts into build-msvc/package/, examples/host built
#                        against the unpacked ZIP with only the toolchain file, run under Wine
# PORTWAY_BUILD_DIR chooses the build folder (default: build), PORTWAY_JOBS the number of
# parallel jobs (default: all processors). With CI set in the environment,
# warnings are errors.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${PORTWAY_BUILD_DIR:-$here/build}
jobs=${PORTWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}

packages=(cmake make g++ libgtest-dev libgmock-dev nlohmann-json3-dev)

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

werror=()
example_werror=()
if [ -n "${CI:-}" ]; then
    werror=(-DPORTWAY_WERROR=ON)
    example_werror=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi

configure_and_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
}

# Wine for a Windows job whose build folder is $build: Wine's own state lives there, quiet, and
# one wine server serves the whole run, started here and kept (-p), so that the programs of the
# build and of ctest do not each start one, and so that none of Wine's services holds ctest's
# output pipe open. Sets wineloader and wine_run.
start_wine() {
    export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineloader=/usr/lib/wine/wine64
    [ -x "$wineloader" ] || wineloader=$(command -v wine64 || command -v wine)
    export PORTWAY_WINE=$wineloader
    mkdir -p "$WINEPREFIX"
    wine_run wineserver -p </dev/null >/dev/null 2>&1 ||
        { echo "portway: cannot start a wine server for $WINEPREFIX" >&2; exit 1; }
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wine_run "$wineloader" wineboot -u </dev/null >/dev/null 2>&1 ||
        { echo "portway: wineboot failed in $WINEPREFIX" >&2; exit 1; }
}
# Wine now and then fails to map its shared user data at start ("failed to map the shared user
# data") when the address space is randomized; every Wine start goes without it.
wine_run() { setarch x86_64 -R "$@"; }

# What a Windows job's tests build with, for its $toolchain in its $build: GoogleTest from
# Debian's sources, cross-built once (extra arguments go to its configure), and nlohmann/json,
# headers only, so Debian's copy serves; but in a folder of its own, since its package would put
# all of /usr/include on the include path. Sets gtest and json.
cross_test_dependencies() {
    gtest=$build/googletest-install
    if [ ! -e "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
        echo "portway: cross-building GoogleTest from /usr/src/googletest"
        cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" "$@" >/dev/null
        cmake --build "$build/googletest" -j "$jobs" >/dev/null
        cmake --install "$build/googletest" >/dev/null
    fi
    json=$build/nlohmann-json
    mkdir -p "$json/include" "$json/share/cmake"
    cp -rT /usr/include/nlohmann "$json/include/nlohmann"
    cp -rT /usr/share/cmake/nlohmann_json "$json/share/cmake/nlohmann_json"
}
# The ZIP package of a Windows job's $build: made anew, checked to hold the DLLs and programs,
# the headers, the CMake package, the licence and the import libraries named, and unpacked into
# a new folder $work (removed at exit with the wine server). Sets zip, listing and unpacked.
pack_zip() {
    rm -f "$build"/package/portway-*.zip
    (cd "$build" && cpack -G ZIP -B "$build/package" >/dev/null)
    zip=$(ls "$build"/package/portway-*.zip)
    listing=$(cmake -E tar tf "$zip")
    for f in bin/Portway_10_0.dll bin/Stratum_10_0.dll bin/portway-host.exe \
        bin/stratum-scenario-dump.exe include/portway/Portway.h \
        lib/cmake/Portway/PortwayConfig.cmake LICENSE "$@"; do
        grep -q "/$f\$" <<<"$listing" || { echo "portway: $(basename "$zip") lacks $f" >&2; exit 1; }
    done
    work=$(mktemp -d)
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
    (cd "$work" && cmake -E tar xf "$zip")
    unpacked=$(echo "$work"/portway-*/)
    unpacked=${unpacked%/}
}
# examples/host built with the job's toolchain file against the unpacked ZIP alone.
build_example_host() {
    cmake -S "$here/examples/host" -B "$work/example" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DPortway_DIR="$unpacked/lib/cmake/Portway" "${example_werror[@]}" >/dev/null
    cmake --build "$work/example" -j "$jobs" >/dev/null
}
# ... run under Wine with the ZIP's bin/ on Wine's PATH only: it prints the provider list and
# the payloads, none of them incomplete, as on Linux. $1 names it in a failure.
run_example_host() {
    WINEPATH="Z:${unpacked//\//\\}\\bin" wine_run "$wineloader" "$work/example/example-host.exe" \
        </dev/null | tr -d '\r' | tee "$work/example.txt"
    grep -q '^provider ' "$work/example.txt" && grep -q '^payload ' "$work/example.txt" ||
        { echo "portway: $1 printed no provider list or no payload" >&2; exit 1; }
    if grep -q 'incomplete' "$work/example.txt"; then
        echo "portway: $1 could not read everything" >&2
        exit 1
    fi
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
        # The readers of JSON text take inputs to 256 KiB (their seeds reach past 64 KiB, where
        # a document shares its numbers), after a third as long on small inputs, which run a
        # hundred times faster; the others keep libFuzzer's cap of 4 KiB.
        case $name in
        json_scan | envelope_read | host_interface | stream_reuse) rounds="4096:$((seconds / 3 + 1)) 262144:$seconds" ;;
        *) rounds="4096:$seconds" ;;
        esac
        "$fuzzer" -runs=0 "$seeds" >/dev/null 2>&1 || "$fuzzer" -runs=0 "$seeds"
        for round in $rounds; do
            max_len=${round%%:*}
            echo "portway: fuzzing $name for ${round#*:}s, inputs up to $max_len bytes"
            "$fuzzer" -max_total_time="${round#*:}" -max_len="$max_len" -rss_limit_mb=2048 \
                -print_final_stats=1 -artifact_prefix="$work/" "$work" "$seeds" 2>&1 |
                grep -E '^(stat::number_of_executed_units|INFO: seed corpus|#[0-9]+[[:space:]]+DONE|==|fuzz:)' || true
        done
        if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
            echo "portway: $name found a failing input in $work" >&2
            exit 1
        fi
        rm -rf "$work"
    done
    ;;
install-check)
    install_missing "${packages[@]}" pkg-config lintian man-db gzip
    # What is installed and packaged is a Release build; -g only so that its debug information
    # can be split off into the -dbgsym package.
    build=${PORTWAY_RELEASE_BUILD_DIR:-$here/build-release}
    configure_and_build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g" \
        -DPORTWAY_BUILD_TESTS=OFF
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    for f in include/portway/Portway.h lib/libPortway_10_0.so.10 lib/libStratum_10_0.so \
        bin/portway-host bin/stratum-scenario-dump lib/cmake/Portway/PortwayConfig.cmake \
        lib/pkgconfig/portway.pc; do
        [ -e "$prefix/$f" ] || { echo "portway: the installation lacks $f" >&2; exit 1; }
    done
    soname=$(objdump -p "$prefix/lib/libPortway_10_0.so" | awk '$1 == "SONAME" { print $2 }')
    [ "$soname" = libPortway_10_0.so.10 ] ||
        { echo "portway: unexpected soname '$soname'" >&2; exit 1; }
    # A host that links the module instead of loading it, through pkg-config, with a standard of
    # its own that the flags must leave alone, and found at run time through a run path.
    printf '#include <portway/Portway.h>\nstatic_assert(__cplusplus > 202002L);\nint main() { return %s; }\n' \
        'GetBaseObject()->IsCompatible(PORTWAY_INTERFACE_VERSION) ? 0 : 1' >"$work/linked.cpp"
    read -ra pc_flags < <(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs portway)
    pc_libdir=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=libdir portway)
    c++ -std=gnu++23 "$work/linked.cpp" "${pc_flags[@]}" -Wl,-rpath,"$pc_libdir" -o "$work/linked"
    "$work/linked" || { echo "portway: a host linked through pkg-config failed" >&2; exit 1; }
    # The installed tool finds the installed module on its own.
    "$prefix/bin/portway-host" >"$work/host.txt" ||
        { cat "$work/host.txt"; echo "portway: the installed portway-host failed" >&2; exit 1; }
    # The example knows only the installed package, not this source tree.
    cmake -S "$here/examples/host" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
        "${example_werror[@]}" >/dev/null
    cmake --build "$work/example" -j "$jobs" >/dev/null
    "$work/example/example-host" | tee "$work/example.txt"
    grep -q '^provider ' "$work/example.txt" && grep -q '^payload ' "$work/example.txt" ||
        { echo "portway: the example host printed no provider list or no payload" >&2; exit 1; }
    if grep -q 'incomplete' "$work/example.txt"; then
        echo "portway: the example host could not read everything" >&2
        exit 1
    fi
    # The installed manual page opens.
    man -l "$prefix/share/man/man1/portway-host.1.gz" >"$work/man.txt" 2>&1 &&
        grep -q 'portway-host' "$work/man.txt" ||
        { cat "$work/man.txt"; echo "portway: the manual page does not open" >&2; exit 1; }
    # The packages stay where the README says, for the user to install or inspect.
    rm -f "$build"/package/portway_*.deb "$build"/package/portway-dbgsym_*.ddeb
    (cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
    deb=$(ls "$build"/package/portway_*.deb)
    dbgsym=$(ls "$build"/package/portway-dbgsym_*.ddeb)
    dpkg-deb --contents "$deb" >"$work/package.txt"
    for f in usr/lib/libPortway_10_0.so.10 usr/share/doc/portway/copyright \
        usr/share/doc/portway/changelog.gz usr/share/man/man1/portway-host.1.gz; do
        grep -q "$f" "$work/package.txt" ||
            { echo "portway: the Debian package lacks $f" >&2; exit 1; }
    done
    dpkg-deb --contents "$dbgsym" >"$work/dbgsym.txt"
    grep -q 'usr/lib/debug/' "$work/dbgsym.txt" ||
        { echo "portway: the debug symbols package holds no debug files" >&2; exit 1; }
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.txt"
    if grep -q '^E:' "$work/lintian.txt"; then
        echo "portway: lintian reports errors for $deb" >&2
        exit 1
    fi
    echo "portway: install-check passed; the Debian package is $deb, its debug symbols $dbgsym"
    ;;
tidy)
    install_missing "${packages[@]}" clang-tidy
    build=${PORTWAY_TIDY_BUILD_DIR:-$here/build-tidy}
    # Only the compile database is needed, not a build.
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DPORTWAY_BUILD_TESTS=OFF >/dev/null
    mapfile -t sources < <(cd "$here" && git ls-files 'src/*.cpp' 'stratum/*.cpp' 2>/dev/null ||
        find src stratum -name '*.cpp')
    printf '%s\n' "${sources[@]/#/$here/}" |
        xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
    echo "portway: clang-tidy is clean"
    ;;
tsan)
    install_missing "${packages[@]}" clang libclang-rt-14-dev
    build=${PORTWAY_TSAN_BUILD_DIR:-$here/build-tsan}
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPORTWAY_SANITIZE=thread -DPORTWAY_WERROR=ON >/dev/null
    # Only the threaded suite and what it links: the rest runs in the other jobs.
    cmake --build "$build" -j "$jobs" --target tests_host_threads
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$build/bin/tests_host_threads" \
        --gtest_repeat=5 --gtest_brief=1
    ;;
memcheck)
    install_missing "${packages[@]}" valgrind
    configure_and_build
    # The hostile-input suite shrinks its 100 MB and 10-million-element inputs under valgrind.
    export PORTWAY_HOSTILE_SMALL=1
    # Two tests compare with the C library's long double results and its floating-point range
    # flags, which valgrind does not emulate (its long double is a double); they run in the test
    # and sanitize jobs.
    unemulated=-URLEncodedInput.TypedReadsConvertTheWholeText
    unemulated+=:NumberTextParseFloating.RoundsCorrectlyAroundTheSmallestNormalValues
    for suite in "$build"/bin/tests_*; do
        [ -x "$suite" ] || continue
        echo "portway: valgrind $(basename "$suite")"
        valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --suppressions="$here/tests/valgrind.supp" --error-exitcode=1 "$suite" --gtest_brief=1 \
            --gtest_filter="$unemulated"
    done
    ;;
windows)
    install_missing cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine \
        googletest nlohmann-json3-dev
    build=${PORTWAY_WINDOWS_BUILD_DIR:-$here/build-windows}
    toolchain=$here/cmake/mingw-w64-x86_64.cmake
    mkdir -p "$build"
    start_wine
    cross_test_dependencies
    configure_and_build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTest_DIR="$gtest/lib/cmake/GTest" \
        -Dnlohmann_json_DIR="$json/share/cmake/nlohmann_json"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" </dev/null
    # The Windows package: the DLLs and programs (stripped), the import libraries, the headers,
    # the CMake package and the licence.
    pack_zip lib/libPortway_10_0.dll.a lib/libStratum_10_0.dll.a
    for f in "$unpacked"/bin/*.dll "$unpacked"/bin/*.exe; do
        if objdump -h "$f" | grep -q '\.debug_'; then
            echo "portway: $(basename "$zip") holds $(basename "$f") with its debug information" >&2
            exit 1
        fi
    done
    # A host built against the unpacked ZIP alone, linking the import library, and run with the
    # ZIP's bin/ on Wine's PATH only.
    build_example_host
    run_example_host "the Windows example host"
    # The demo session of the host tool, non-ASCII texts included, as a Windows program.
    demo=$(wine_run "$wineloader" "$build/bin/portway-host.exe" demo </dev/null 2>&1 | tr -d '\r')
    for expected in 'Hub M\xc3\xbcnchen' 'K\xc3\xbchlhaus \xf0\x9f\x8f\xad Nord' \
        'Store2User("jkowalski") = "J\xc3\xbcrgen Kowalski"' 'drained' \
        'Terminated PWDLL of the CV Abstraction Layer'; do
        grep -qF -- "$(printf "$expected")" <<<"$demo" ||
            { echo "portway: the Windows demo lacks '$expected'" >&2; exit 1; }
    done
    echo "portway: the Windows build passed its tests under Wine ($(wine_run "$wineloader" --version));" \
        "the package is $zip ($(($(stat -c %s "$zip") / 1024)) KiB)"
    ;;
msvc)
    install_missing cmake make clang-22 lld-22 llvm-22 wine64 wine libwine-dev googletest \
        nlohmann-json3-dev
    build=${PORTWAY_MSVC_BUILD_DIR:-$here/build-msvc}
    toolchain=$here/cmake/clang-cl-msvc-x86_64.cmake
    mkdir -p "$build"
    start_wine
    # The runtime layer and the import libraries, built by the toolchain, serve GoogleTest too.
    runtime=$build/msvc-runtime
    cross_test_dependencies -DPORTWAY_MSVC_RUNTIME_DIR="$runtime" -Dgtest_force_shared_crt=ON
    configure_and_build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPORTWAY_MSVC_RUNTIME_DIR="$runtime" \
        -DGTest_DIR="$gtest/lib/cmake/GTest" -Dnlohmann_json_DIR="$json/share/cmake/nlohmann_json"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" </dev/null
    # The demo session prints on stdout what the Linux build prints.
    demo=$(wine_run "$wineloader" "$build/bin/portway-host.exe" demo </dev/null 2>&1 | tr -d '\r')
    for expected in 'Hub M\xc3\xbcnchen' 'K\xc3\xbchlhaus \xf0\x9f\x8f\xad Nord' \
        'Store2User("jkowalski") = "J\xc3\xbcrgen Kowalski"' 'drained' \
        'Terminated PWDLL of the CV Abstraction Layer'; do
        grep -qF -- "$(printf "$expected")" <<<"$demo" ||
            { echo "portway: the MSVC-ABI demo lacks '$expected'" >&2; exit 1; }
    done
    # The ZIP for MSVC hosts: the DLLs and programs, the import libraries, the headers, the
    # CMake package and the licence; the .pdb files stay in the build folder.
    pack_zip lib/Portway_10_0.lib lib/Stratum_10_0.lib
    if grep -qi '\.pdb$' <<<"$listing"; then
        echo "portway: $(basename "$zip") holds debug information (.pdb)" >&2
        exit 1
    fi
    llvm=/usr/lib/llvm-22/bin
    for f in "$unpacked"/bin/*.dll "$unpacked"/bin/*.exe; do
        # No DWARF sections, and the debug directory names the .pdb without the build's path.
        sections=$("$llvm/llvm-objdump" -h "$f")
        debug=$("$llvm/llvm-readobj" --coff-debug-directory "$f")
        if grep -q '\.debug_' <<<"$sections" || grep -q 'PDBFileName: .*[/\\]' <<<"$debug"; then
            echo "portway: $(basename "$zip") holds $(basename "$f") with its debug information" >&2
            exit 1
        fi
    done
    # A host built against the unpacked ZIP alone with nothing but the toolchain file (which
    # builds its runtime layer in the example's build folder), linking Portway_10_0.lib, and
    # run with the ZIP's bin/ on Wine's PATH only.
    build_example_host
    imports=$("$llvm/llvm-readobj" --coff-imports "$work/example/example-host.exe")
    grep -q 'Name: Portway_10_0.dll' <<<"$imports" ||
        { echo "portway: the MSVC-ABI example host does not link Portway_10_0.dll" >&2; exit 1; }
    run_example_host "the MSVC-ABI example host"
    echo "portway: the MSVC-ABI build runs under Wine ($(wine_run "$wineloader" --version));" \
        "the package is $zip ($(($(stat -c %s "$zip") / 1024)) KiB)"
    ;;
*)
    echo "usage: $0 run [host arguments] | test | sanitize | memcheck | tsan | install-check |" \
        "tidy | windows | msvc" >&2
    exit 2
    ;;
esac
