#!/usr/bin/env bash
# Runs one fuzz target of the fuzz preset's build for a bounded time:
#   fuzz/run.sh TARGET [SECONDS] [extra libFuzzer options...]
# TARGET is a fuzz target of build/fuzz/fuzz/ (card_operations_fuzzer or dispatch_fuzzer); SECONDS
# defaults to 60. The seeds in fuzz/corpus/TARGET are only read. Everything the run writes stays
# under build/fuzz, in folders of the target's own, so that two targets can run at once:
#   build/fuzz/corpus/TARGET/     new inputs, kept between runs
#   build/fuzz/artifacts/TARGET/  an input that crashed, leaked or timed out; the script then fails
#   build/fuzz/runs/TARGET/       the working folder: the fuzz-N.log files of -jobs=N (cleared at
#                                 the start of each run) and libFuzzer's temporary files
# Relative paths in the extra options are therefore taken from build/fuzz/runs/TARGET.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

target=${1:?usage: fuzz/run.sh TARGET [SECONDS] [libFuzzer options...]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

binary=$root/build/fuzz/fuzz/$target
seeds=$root/fuzz/corpus/$target
work=$root/build/fuzz/corpus/$target
artifacts=$root/build/fuzz/artifacts/$target/
run=$root/build/fuzz/runs/$target
[[ -x $binary ]] || { echo "$binary not built: cmake --workflow --preset fuzz" >&2; exit 2; }
[[ -d $seeds ]] || { echo "no seed corpus $seeds" >&2; exit 2; }
mkdir -p "$work" "$artifacts" "$run/tmp"
rm -f "$run"/fuzz-*.log

# The sanitizer options are the test presets' (CMakePresets.json's sanitizer-options), so a finding
# stops a fuzz run as it fails a test; a variable already set in the environment wins.
while IFS='=' read -r name value; do
  [[ -n ${!name:-} ]] || export "$name=$value"
done < <(jq -r '.testPresets[] | select(.name == "sanitizer-options") | .environment |
  to_entries[] | "\(.key)=\(.value)"' "$root/CMakePresets.json")
[[ -n ${ASAN_OPTIONS:-} && -n ${UBSAN_OPTIONS:-} ]] ||
  { echo "no sanitizer options in $root/CMakePresets.json" >&2; exit 2; }
# -jobs writes its logs into the working folder, and -fork and -merge their files into TMPDIR.
cd "$run"
export TMPDIR=$run/tmp
# libFuzzer writes new inputs into the first corpus folder only: the work folder, never the seeds.
exec "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "$seeds"
