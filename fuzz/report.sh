#!/usr/bin/env bash
# Writes docs/robustness.md from the numbers of the last fuzz runs (build-fuzz/stats/*.tsv and,
# for the plain runs, build-fuzz-plain/stats/*.tsv, written by fuzz/run.sh; a target without
# numbers here keeps the row the page recorded for it), the regression inputs in
# tests/data/fuzz-regressions/ and the tables of bad inputs, faults and limits kept below. Run
# it after fuzz/run.sh, so the page stays true:
#
#   QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600 && fuzz/report.sh
set -euo pipefail
cd "$(dirname "$0")/.."

stats=build-fuzz/stats
plain_stats=build-fuzz-plain/stats
out=docs/robustness.md
mkdir -p docs

# What a target exercises: the first line of its source says "Fuzz target of WHAT: ...".
subject() { sed -n '1s/^\/\/ Fuzz target of \([^:]*\):.*/\1/p' "fuzz/$1.cpp"; }

# The row of target $2 in the section headed $1 of the page as it stands: the last run
# recorded for a target that this checkout has not run.
recorded_row() {
  [ -f "$out" ] || return 0
  awk -v head="## $1" -v row="| \`$2\` |" \
    '$0 == head { on = 1; next } /^## / { on = 0 } on && index($0, row) == 1 { print; exit }' "$out"
}

# One row per target from the numbers in folder $1, else the row recorded in section $2.
runs_table() {
  for f in $(sed -n 's/^  \(fuzz_[a-z0-9_]*\)$/\1/p' fuzz/targets.cmake); do
    local recorded
    recorded=$(recorded_row "$2" "$f")
    if [ -f "$1/$f.tsv" ]; then
      IFS=$'\t' read -r t seconds runs result date <"$1/$f.tsv"
      printf '| `%s` | %s | %s | %s | %s | %s |\n' "$t" "$(subject "$f")" "$seconds" "$runs" "$result" "$date"
    elif [ -n "$recorded" ]; then
      printf '%s\n' "$recorded"
    else
      printf '| `%s` | %s | | | not run | |\n' "$f" "$(subject "$f")"
    fi
  done
}

{
  cat <<'TEXT'
# Robustness

Every parser of outside input has a fuzz target in `fuzz/` (libFuzzer, built with clang and
AddressSanitizer and UndefinedBehaviorSanitizer), and every way a document can fail to be
written is injected in `tests/engine/faults_test.cpp`. This page is written by `fuzz/report.sh`
from the last runs of `fuzz/run.sh`; regenerate it rather than editing it:

```
QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600   # every target ten minutes, six at a time
fuzz/report.sh
```

## Fuzz runs

A run is clean when libFuzzer ended at its time limit without a crash, a sanitizer report, a
broken check of the target, a timeout (20 s for one input) or more than 4 GiB of memory.
Seeds: the target's regression inputs, the files `fuzz/seeds.sh` makes, and for the metafile
targets the sample metafiles of `../shared/emf-samples/`.

| Target | Exercises | Seconds | Executions | Result | Date |
|---|---|---:|---:|---|---|
TEXT
  runs_table "$stats" "Fuzz runs"
  cat <<'TEXT'

## Plain runs: one second an input

The same targets built without the sanitizers (`QD_FUZZ_PLAIN=1 fuzz/run.sh`), where every
input that takes more than one second is a finding: a cost out of proportion to the input.

| Target | Exercises | Seconds | Executions | Result | Date |
|---|---|---:|---:|---|---|
TEXT
  runs_table "$plain_stats" "Plain runs: one second an input"
  cat <<'TEXT'

## Regression inputs

Each file below is replayed through its target's entry point by the test suite (the test
`<target>_replay`, built with the project's compiler, also under the sanitizers in CI). Every
input that once made a target fail is here, with the inputs kept for their kind of damage.

| Target | Input | Bytes |
|---|---|---:|
TEXT
  for d in tests/data/fuzz-regressions/*/; do
    for f in "$d"*; do
      [ -f "$f" ] || continue
      printf '| `%s` | `%s` | %s |\n' "$(basename "$d")" "$(basename "$f")" "$(stat -c %s "$f")"
    done
  done
  cat fuzz/robustness-tables.md
} >"$out.new"
mv "$out.new" "$out"
echo "wrote $out"
