#!/bin/sh
# Fails when the shared module exports anything beyond its entry points and the host value
# types: GetBaseObject, the message-source functions, BM::CDateTime, BM::CGuid and the two UTF
# conversions (with their vtables and type information).
set -eu
module=$1
unexpected=$(nm -D --defined-only "$module" | awk '{print $3}' | c++filt | grep -v \
    -e '^GetBaseObject$' \
    -e '^PortwayAddMessageSource$' -e '^PortwayRemoveMessageSource$' \
    -e '^PortwaySerializerMessageSource$' \
    -e '^BM::CDateTime::' -e '^BM::CGuid::' \
    -e '^BM::UTF16StringToUTF8String' -e '^BM::UTF8StringToUTF16String' \
    -e '^vtable for BM::C\(DateTime\|Guid\)$' \
    -e '^typeinfo for BM::C\(DateTime\|Guid\)$' \
    -e '^typeinfo name for BM::C\(DateTime\|Guid\)$' \
    -e '^_init$' -e '^_fini$' -e '^$' || true)
if [ -n "$unexpected" ]; then
    echo "unexpected exports of $module:"
    echo "$unexpected"
    exit 1
fi
nm -D --defined-only "$module" | grep -q ' T GetBaseObject$' || { echo "GetBaseObject missing"; exit 1; }
echo "exports of $module are as intended"
