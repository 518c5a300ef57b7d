#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs it for SECONDS, seeded with the project's fixtures (tests/data) and the
# sample metafiles of ../shared/emf-samples when present. Findings land in build-fuzz/findings/.
#
#   fuzz/run.sh fuzz_emf 300
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQD_BUILD_FUZZ=ON -DQD_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz --target "$target" -j 8

corpus=build-fuzz/corpus-$target
findings=build-fuzz/findings
mkdir -p "$corpus" "$findings"
seeds=()
[ -d tests/data ] && seeds+=(tests/data)
[ -d ../shared/emf-samples ] && seeds+=(../shared/emf-samples)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -max_len=1048576 -artifact_prefix="$findings/" \
  "$corpus" "${seeds[@]}"
