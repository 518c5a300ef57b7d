#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs one target, or all of them, for SECONDS each, seeded with the target's
# regression inputs (tests/data/fuzz-regressions/TARGET), the seeds fuzz/seeds.sh makes and, for
# the metafile targets, the sample metafiles of ../shared/emf-samples when present. Findings land
# in build-fuzz/findings/; each run's log in build-fuzz/logs/TARGET.log and its numbers (seconds,
# executions, the slowest input, peak memory, result) in build-fuzz/stats/TARGET.tsv, which fuzz/report.sh turns into
# docs/robustness.md. The exit status is 1 when any run had a finding.
#
# Every run looks for leaks, and an input may take one second at most (QD_FUZZ_TIMEOUT): every
# slower input is a finding, since it shows a cost out of proportion to its size. The inputs of
# the targets that read files grow up to 4 MiB (QD_FUZZ_MAX_LEN), past the megabyte where the
# file readers change how they read; those of the targets of typed text up to 128 KiB, a
# longer text costing more time in proportion and reaching no other code.
#
# With QD_FUZZ_PLAIN=1 the targets are built without AddressSanitizer and
# UndefinedBehaviorSanitizer (LeakSanitizer alone still looks for leaks) in build-fuzz-plain/
# (same layout there): the one-second limit then measures the code, not the sanitizers' cost.
#
#   fuzz/run.sh fuzz_emf 300
#   QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600     all targets, six at a time (at most 6)
#   QD_FUZZ_PLAIN=1 fuzz/run.sh fuzz_layout 600
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: fuzz/run.sh TARGET|all SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET|all SECONDS}
parallel=${QD_FUZZ_PARALLEL:-1}
[ "$parallel" -gt 6 ] && parallel=6

all_targets=$(sed -n 's/^  \(fuzz_[a-z0-9_]*\)$/\1/p' fuzz/targets.cmake)
if [ "$target" = all ]; then targets=$all_targets; else targets=$target; fi

timeout=${QD_FUZZ_TIMEOUT:-1}
file_max_len=${QD_FUZZ_MAX_LEN:-4194304}
if [ "${QD_FUZZ_PLAIN:-0}" = 1 ]; then
  build=build-fuzz-plain
  flags="-fsanitize=fuzzer-no-link,leak -fno-omit-frame-pointer" link_flags="-fsanitize=leak"
else
  build=build-fuzz
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  link_flags="-fsanitize=address,undefined"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQD_BUILD_FUZZ=ON -DQD_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j "${QD_JOBS:-8}"

findings=$build/findings
mkdir -p "$findings" "$build/logs" "$build/stats"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The system libraries' own lifetime allocations, as in the sanitizer build of the tests.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

# Runs one target and records its numbers; the log also goes to the terminal for a single run.
run_one() {
  local t=$1 corpus=$build/corpus-$1 seeds=$build/seeds/$1 log=$build/logs/$1.log
  mkdir -p "$corpus"
  rm -rf "$seeds"
  bash fuzz/seeds.sh "$t" "$seeds"
  local dirs=("$corpus" "$seeds")
  [ -d "tests/data/fuzz-regressions/$t" ] && dirs+=("tests/data/fuzz-regressions/$t")
  case "$t" in
    fuzz_emf | fuzz_import) [ -d ../shared/emf-samples ] && dirs+=(../shared/emf-samples) ;;
  esac
  local max_len=131072
  case "$t" in
    fuzz_emf | fuzz_import | fuzz_jpeg | fuzz_bmp | fuzz_rtf | fuzz_textfile) max_len=$file_max_len ;;
  esac
  local status=0 start end
  rm -f "$findings/$t-"*
  local found="$findings/$t-crash-* $findings/$t-leak-* $findings/$t-timeout-* $findings/$t-oom-*"
  start=$(date +%s)
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "${dirs[@]}" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  local runs result="clean ($timeout s an input)" found_any=0
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # The slowest input in whole seconds (libFuzzer's granularity) and the peak memory.
  local slowest peak
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -1)
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  # shellcheck disable=SC2086
  if [ "$status" -ne 0 ] || ls $found >/dev/null 2>&1; then
    result="finding: $(ls -t $found 2>/dev/null | head -1 | xargs -r basename)"
    found_any=1
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$t" "$((end - start))" "${runs:-0}" "${slowest:-}" \
    "${peak:-}" "$result" "$(date -u +%Y-%m-%d)" >"$build/stats/$t.tsv"
  echo "$t: $((end - start)) s, ${runs:-0} executions, $result"
  [ "$found_any" = 0 ]
}

if [ "$(wc -w <<<"$targets")" -eq 1 ] && [ "$parallel" -eq 1 ]; then
  run_one "$targets" || { cat "$build/logs/$targets.log" | tail -60; exit 1; }
  exit 0
fi
export -f run_one
export seconds findings build timeout file_max_len
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one {}'
