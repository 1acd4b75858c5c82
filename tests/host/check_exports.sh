#!/bin/sh
# Fails when the shared module exports anything beyond its entry points and the host value
# types: GetBaseObject, the message-source functions, BM::CDateTime, BM::CGuid and the two UTF
# conversions (with their vtables and type information). The same set on every platform: read
# from the dynamic symbols of the Linux module, from the export table of the Windows DLL.
#   check_exports.sh MODULE                      the Linux module (nm -D)
#   check_exports.sh MODULE OBJDUMP STRATUM_DLL  the Windows DLLs (OBJDUMP -p)
#   check_exports.sh MODULE READOBJ STRATUM_DLL  the Microsoft-ABI DLLs (llvm-readobj), whose
#                                                names keep the Microsoft mangling
set -eu
module=$1
objdump=${2:-}
stratum=${3:-}
case $(basename "$objdump") in
*readobj*) microsoft=1 ;;
*) microsoft= ;;
esac

exports_of() {
    if [ -n "$microsoft" ]; then
        "$objdump" --coff-exports "$1" | awk '$1 == "Name:" { print $2 }'
    elif [ -n "$objdump" ]; then
        "$objdump" -p "$1" |
            awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^\t\[/ { print $NF } t && /^$/ { t = 0 }'
    else
        nm -D --defined-only "$1" | awk '{print $3}'
    fi
}

if [ -n "$microsoft" ]; then
    # The same set in the Microsoft mangling: members of BM::CDateTime and BM::CGuid (their
    # vtables among them) and the two conversions in namespace BM.
    unexpected=$(exports_of "$module" | grep -v \
        -e '^GetBaseObject$' \
        -e '^PortwayAddMessageSource$' -e '^PortwayRemoveMessageSource$' \
        -e '^PortwaySerializerMessageSource$' \
        -e 'C\(DateTime\|Guid\)@BM@@' \
        -e '^?UTF16StringToUTF8String@BM@@' -e '^?UTF8StringToUTF16String@BM@@' || true)
else
    unexpected=$(exports_of "$module" | c++filt | grep -v \
        -e '^GetBaseObject$' \
        -e '^PortwayAddMessageSource$' -e '^PortwayRemoveMessageSource$' \
        -e '^PortwaySerializerMessageSource$' \
        -e '^BM::CDateTime::' -e '^BM::CGuid::' \
        -e '^BM::UTF16StringToUTF8String' -e '^BM::UTF8StringToUTF16String' \
        -e '^vtable for BM::C\(DateTime\|Guid\)$' \
        -e '^typeinfo for BM::C\(DateTime\|Guid\)$' \
        -e '^typeinfo name for BM::C\(DateTime\|Guid\)$' \
        -e '^_init$' -e '^_fini$' -e '^$' || true)
fi
if [ -n "$unexpected" ]; then
    echo "unexpected exports of $module:"
    echo "$unexpected"
    exit 1
fi
exports_of "$module" | grep -qx GetBaseObject || { echo "GetBaseObject missing"; exit 1; }

if [ -n "$stratum" ]; then
    # The module imports the platform library by its name, and the platform library exports
    # its operations and control interface only, nothing of the runtime linked into it.
    if [ -n "$microsoft" ]; then
        "$objdump" --coff-imports "$module" | grep -q 'Name: Stratum_10_0.dll' ||
            { echo "$module does not import Stratum_10_0.dll"; exit 1; }
        unexpected=$(exports_of "$stratum" | grep -v -e '^[A-Z][A-Za-z0-9]*$' \
            -e '^?PrepareDiagnostics@CSM@@' -e '@stratum@@' || true)
    else
        "$objdump" -p "$module" | grep -q 'DLL Name: Stratum_10_0.dll' ||
            { echo "$module does not import Stratum_10_0.dll"; exit 1; }
        unexpected=$(exports_of "$stratum" | c++filt | grep -v -e '^[A-Z][A-Za-z0-9]*$' \
            -e '^CSM::PrepareDiagnostics(' -e '^stratum::' || true)
    fi
    if [ -n "$unexpected" ]; then
        echo "unexpected exports of $stratum:"
        echo "$unexpected"
        exit 1
    fi
    [ "$(exports_of "$stratum" | grep -c '^[A-Z][A-Za-z0-9]*$')" -eq 25 ] ||
        { echo "$stratum does not export the 25 C operations"; exit 1; }
fi
echo "exports of $module are as intended"
