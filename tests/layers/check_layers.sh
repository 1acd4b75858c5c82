#!/bin/sh
# The module's layers, lowest first: foundation, json, serializer, converters, host. A file may
# include its own layer and the ones below it; the host-facing headers in include/portway/
# include nothing of src/. Prints every include that breaks the order and fails on any.
# Usage: check_layers.sh SOURCE_DIR
set -eu
root=${1:?usage: check_layers.sh SOURCE_DIR}
layers="foundation json serializer converters host"

rank() {
    i=0
    for layer in $layers; do
        [ "$layer" = "$1" ] && { echo "$i"; return; }
        i=$((i + 1))
    done
    echo -1
}

status=0
for layer in $layers; do
    own=$(rank "$layer")
    for file in "$root/src/$layer"/*.h "$root/src/$layer"/*.cpp; do
        [ -f "$file" ] || continue
        # Includes of the form "<layer>/<file>" (or in angle brackets).
        for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([a-z]*\)\/.*/\1/p' "$file"); do
            other=$(rank "$included")
            if [ "$other" -gt "$own" ]; then
                echo "check_layers: ${file#"$root"/} includes $included/, a layer above $layer" >&2
                status=1
            fi
        done
    done
done
for file in "$root"/include/portway/*.h; do
    pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<(foundation|json|serializer|converters|host)/)'
    if grep -Eq "$pattern" "$file"; then
        grep -En "$pattern" "$file" | sed "s|^|check_layers: ${file#"$root"/}:|" >&2
        echo "check_layers: host-facing headers include only <portway/...> and the standard library" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "check_layers: every include keeps the layer order"
exit "$status"
