#!/usr/bin/env bash
# Runs the whole benchmark suite and prints the table of ratios (ours / peer, medians of
# repeated runs in the same process). Results land in $OUT (default build-bench/bench-results):
# one Google Benchmark JSON per workload, memory.json, callgrind.json, report.md, ratios.png.
#
# Environment: REPS (repetitions, 5), MIN_TIME (seconds per repetition, 0.2), JOBS (build
# jobs, 4), BUILD (build folder), OUT, PORTWAY_BENCH_DATA (inputs), SKIP_CALLGRIND=1,
# FILTER (a Google Benchmark filter, e.g. 'W1/').
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build-bench}"
OUT="${OUT:-$BUILD/bench-results}"
REPS="${REPS:-5}"
MIN_TIME="${MIN_TIME:-0.2}"
JOBS="${JOBS:-4}"
FILTER="${FILTER:-.}"

PACKAGES=(cmake g++ libbenchmark-dev rapidjson-dev nlohmann-json3-dev libsimdjson-dev
          libmsgpack-cxx-dev libicu-dev valgrind python3-matplotlib)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "run.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "run.sh: missing packages (run as root to install): ${missing[*]}" >&2
  fi
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPORTWAY_BUILD_BENCH=ON \
  -DPORTWAY_BUILD_TESTS=OFF >/dev/null
TARGETS=(bench_w1_poll bench_w2_large bench_w3_write bench_w4_binary bench_w5_text
         bench_w6_generic bench_names bench_memory bench_callgrind_driver)
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

mkdir -p "$OUT"
for workload in w1_poll w2_large w3_write w4_binary w5_text w6_generic names; do
  echo "== $workload"
  "$BUILD/bin/bench_$workload" --benchmark_filter="$FILTER" \
    --benchmark_repetitions="$REPS" --benchmark_min_time="$MIN_TIME" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$OUT/$workload.json" --benchmark_out_format=json
done
echo "== memory"
"$BUILD/bin/bench_memory" --benchmark_out="$OUT/memory.json" --benchmark_out_format=json

# Instructions per payload: only the N payloads after a warm-up pass are collected.
if [[ "${SKIP_CALLGRIND:-0}" != 1 ]] && command -v valgrind >/dev/null; then
  echo "== callgrind"
  runs=("w1 Portway 2000" "w1 Portway-subscription 2000" "w1 stand-in 2000"
        "w1 RapidJSON 2000" "w1 simdjson-ondemand 2000"
        "w4-read Portway 5" "w4-read bare 5" "w4-write Portway 5" "w4-write bare 5"
        "w4-write Portway-one-converter 5")
  for direction in utf8to16 utf16to8; do
    for text in ascii latin cjk emoji; do
      for contender in Portway ICU-u16; do
        runs+=("w5-$direction $contender/$text 2")
      done
    done
  done
  for corpus in numbers payloads twitter; do
    for contender in Portway RapidJSON; do
      runs+=("w6 $contender/$corpus 2")
    done
  done
  {
    echo "{"
    first=1
    for run in "${runs[@]}"; do
      read -r mode contender count <<<"$run"
      file="$OUT/callgrind.$mode.${contender//\//-}.out"
      valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --callgrind-out-file="$file" \
        "$BUILD/bin/bench_callgrind_driver" "$mode" "$contender" "$count" >/dev/null 2>&1
      total=$(awk '/^(summary|totals):/ {print $2; exit}' "$file")
      ((first)) || echo ","
      first=0
      printf '  "%s/%s": {"instructions": %s, "payloads": %s}' "$mode" "$contender" \
        "$total" "$count"
      echo "   $mode $contender: $((total / count)) instructions per payload" >&2
    done
    echo
    echo "}"
  } >"$OUT/callgrind.json"
fi

# The report wants matplotlib for its picture; the system Python has it from Debian.
PYTHON=python3
if ! python3 -c "import matplotlib" 2>/dev/null && [[ -x /usr/bin/python3 ]] &&
   /usr/bin/python3 -c "import matplotlib" 2>/dev/null; then
  PYTHON=/usr/bin/python3
fi
"$PYTHON" "$ROOT/bench/report.py" "$OUT" --markdown "$OUT/report.md" --png "$OUT/ratios.png"
