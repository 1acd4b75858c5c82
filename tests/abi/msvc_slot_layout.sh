#!/usr/bin/env bash
# Compares the Microsoft-ABI vtable of every host-facing interface with the slot numbers it must
# have: clang lays the public headers out for an MSVC target and dumps each vftable's indices.
# Not part of the regular suites; run it after changing an interface:
#     tests/abi/msvc_slot_layout.sh
# By default the standard library is replaced by declarations just deep enough to name its types
# (a vtable's order depends only on the declarations, not on what the parameter types hold), so
# any clang with the MSVC target serves. To use the Microsoft library itself, set
# PORTWAY_MSVC_INCLUDES to the include directories (-isystem) it needs, in order.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
clang=${CLANG:-$(command -v clang-22 || command -v clang-14 || command -v clang)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

includes=()
if [[ -n "${PORTWAY_MSVC_INCLUDES:-}" ]]; then
    for dir in $PORTWAY_MSVC_INCLUDES; do includes+=(-isystem "$dir"); done
    flags=(-fms-compatibility-version=19.51 -DWINE_UNICODE_NATIVE)
else
    mkdir -p "$work/std"
    cat >"$work/std/cstddef" <<'H'
#pragma once
using size_t = decltype(sizeof 0);
using ptrdiff_t = long long;
namespace std { using size_t = ::size_t; using ptrdiff_t = ::ptrdiff_t; }
H
    cat >"$work/std/cstdint" <<'H'
#pragma once
using int8_t = signed char; using uint8_t = unsigned char;
using int16_t = short; using uint16_t = unsigned short;
using int32_t = int; using uint32_t = unsigned int;
using int64_t = long long; using uint64_t = unsigned long long;
using uintptr_t = unsigned long long; using intptr_t = long long;
namespace std {
using ::int8_t; using ::uint8_t; using ::int16_t; using ::uint16_t; using ::int32_t;
using ::uint32_t; using ::int64_t; using ::uint64_t; using ::uintptr_t; using ::intptr_t;
}
H
    cat >"$work/std/stdstub.h" <<'H'
#pragma once
namespace std {
template <typename T> struct allocator {};
template <typename C> struct char_traits {};
template <typename C, typename T = char_traits<C>, typename A = allocator<C>>
class basic_string { public: basic_string(); basic_string(const C*); ~basic_string(); };
using string = basic_string<char>;
using wstring = basic_string<wchar_t>;
template <typename T, typename A = allocator<T>>
class vector { public: vector(); ~vector(); bool operator==(const vector&) const; };
template <typename F> class function;
template <typename R, typename... A> class function<R(A...)> { public: function(); ~function(); };
template <typename T> class shared_ptr { public: shared_ptr(); ~shared_ptr(); };
template <typename T> struct default_delete {};
template <typename T, typename D = default_delete<T>>
class unique_ptr { public: unique_ptr(); ~unique_ptr(); };
template <typename... T> class tuple {};
template <typename... T> class variant { public: variant(); ~variant(); };
}
H
    for header in functional memory string tuple variant vector; do
        printf '#pragma once\n#include "stdstub.h"\n' >"$work/std/$header"
    done
    includes=(-nostdlibinc -isystem "$work/std")
    flags=()
fi

# A probe class per interface: defining its constructor makes clang lay out the vtables. The
# interfaces are the classes named I... in the public headers, with the namespace around them.
interfaces=$(awk '
    /^namespace [A-Za-z:]+ \{/ { space = $2 "::" }
    /^}  \/\/ namespace/ { space = "" }
    /^class (PORTWAY_API )?I[A-Za-z]+ \{/ { name = $2 == "PORTWAY_API" ? $3 : $2; print space name }
' "$root"/include/portway/*.h)
{
    echo '#include <portway/Portway.h>'
    n=0
    for interface in $interfaces; do
        n=$((n + 1))
        echo "struct Probe$n : $interface { Probe$n(); }; Probe$n::Probe$n() {}"
    done
} >"$work/probe.cpp"

# The slot list of each interface: "Class<TAB>slot<TAB>member", the destructor as slot 0.
layout() {  # target, then the flags that find its standard library
    local target=$1
    shift
    "$clang" --target="$target" -std=c++20 "$@" -I"$root/include" \
        -Wno-everything -S -o /dev/null -Xclang -fdump-vtable-layouts "$work/probe.cpp" |
        awk '
            /^VF?Table indices for / { split($0, q, "'"'"'"); cls = q[2]; slot = 0; next }
            /^$/ { cls = "" }
            cls != "" && cls !~ /^Probe/ && /\|/ {
                entry = $0; sub(/^ *[0-9]+ \| /, "", entry)
                if (entry ~ /\[complete\]$/) next  # the Itanium ABI: two entries, one slot
                sub(/ \[(deleting|scalar deleting|vector deleting)\]$/, "", entry)
                print cls "\t" slot++ "\t" entry
            }'
}

layout x86_64-pc-windows-msvc "${flags[@]}" "${includes[@]}" >"$work/microsoft"
layout x86_64-linux-gnu >"$work/itanium"  # with this machine's own standard library

# The Itanium layout is pinned to the tables by the slot tests; the Microsoft one must give every
# slot the same member.
status=0
for interface in $interfaces; do
    count=$(grep -c "^$interface	" "$work/microsoft" || true)
    if [[ $count -eq 0 ]]; then
        echo "MISSING $interface: no vftable dumped"
        status=1
    elif diff <(grep "^$interface	" "$work/itanium") <(grep "^$interface	" "$work/microsoft") \
        >"$work/diff"; then
        echo "ok      $interface: $count slots"
    else
        echo "DIFFERS $interface (< Itanium, > Microsoft):"
        sed -n 's/^[<>].*/    &/p' "$work/diff"
        status=1
    fi
done
if [[ -n "${VERBOSE:-}" ]]; then cat "$work/microsoft"; fi
exit $status
