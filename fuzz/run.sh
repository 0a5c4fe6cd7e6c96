#!/usr/bin/env bash
# Runs one fuzz target of the fuzz preset's build for a bounded time:
#   fuzz/run.sh TARGET [SECONDS] [extra libFuzzer options...]
# TARGET is card_operations_fuzzer or dispatch_fuzzer; SECONDS defaults to 60. New inputs go to a
# work corpus under build/fuzz/corpus/TARGET, kept between runs; the seeds in fuzz/corpus/TARGET
# are only read. A crashing input is written to build/fuzz/artifacts/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: fuzz/run.sh TARGET [SECONDS] [libFuzzer options...]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

binary=build/fuzz/fuzz/$target
seeds=fuzz/corpus/$target
work=build/fuzz/corpus/$target
artifacts=build/fuzz/artifacts/
[[ -x $binary ]] || { echo "$binary not built: cmake --preset fuzz && cmake --build --preset fuzz" >&2; exit 2; }
[[ -d $seeds ]] || { echo "no seed corpus $seeds" >&2; exit 2; }
mkdir -p "$work" "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# libFuzzer writes new inputs into the first corpus folder only: the work folder, never the seeds.
exec "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "$seeds"
