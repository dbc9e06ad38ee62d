#!/bin/sh
# tools/fuzz/run.sh [SECONDS]
#
# Builds the fuzz targets when needed (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz or $QUINTAVELL_FUZZ_BUILD) and runs
# fuzz_load, fuzz_sequencer and fuzz_song for SECONDS each (60 unless given), from a
# fixed seed (-seed=1), each starting from its seed corpus, the corpus and
# the crash inputs kept under tests/fuzz/corpus/TARGET/ and
# tests/fuzz/inputs/TARGET/, and the corpus of earlier runs. Prints the executions and the time of each; an input that
# crashes is kept under BUILD/fuzz-work/crashes/TARGET/. Exit status 0 when
# no target found a crash, 1 otherwise.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUINTAVELL_FUZZ_BUILD:-$root/build-fuzz}
work=$build/fuzz-work

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUINTAVELL_FUZZ=ON -DQUINTAVELL_SANITIZE=address,undefined \
    -DBUILD_TESTING=OFF -DQUINTAVELL_BENCH=OFF
fi
cmake --build "$build" --target fuzz_load fuzz_sequencer fuzz_song fuzz_seed_corpus

# The modules of the test corpus join the seeds.
"$build/tools/fuzz/fuzz_seed_corpus" "$work/seeds/load" "$work/seeds/sequencer" "$work/seeds/song" "$root/tests/data/xm"

status=0
summary=""
for target in load sequencer song; do
  mkdir -p "$work/corpus/$target" "$work/crashes/$target"
  corpus=$root/tests/fuzz/corpus/$target
  [ -d "$corpus" ] || corpus=""
  kept=$root/tests/fuzz/inputs/$target
  [ -d "$kept" ] || kept=""
  log=$work/fuzz_$target.log
  start=$(date +%s)
  # The fuzzers look for cost as well as crashes: an input that loads and
  # plays its short stretch for longer than 2 s (sanitizers included), or a
  # process that grows beyond 512 MB, is a finding. fuzz_song opens through
  # the public interface, which measures the song's length first: a run of up
  # to 2^20 rows, about 5 s under the sanitizers for a song that never ends,
  # so its inputs have 10 s.
  timeout=2
  [ "$target" = song ] && timeout=10
  if "$build/tools/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=$timeout -rss_limit_mb=512 \
      -print_final_stats=1 -artifact_prefix="$work/crashes/$target/" \
      "$work/corpus/$target" "$work/seeds/$target" ${corpus:+"$corpus"} ${kept:+"$kept"} >"$log" 2>&1; then
    result="no crash"
  else
    result="CRASH (see $log and $work/crashes/$target/)"
    status=1
    tail -n 40 "$log"
  fi
  elapsed=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary="$summary
fuzz_$target: ${runs:-?} executions in $elapsed s, $result"
done
echo "$summary"
exit $status
