#!/usr/bin/env bash
# Writes docs/robustness.md from the numbers of the last fuzz runs (build-fuzz/stats/*.tsv and,
# for the plain runs, build-fuzz-plain/stats/*.tsv, written by fuzz/run.sh; a target without
# numbers here keeps the row the page recorded for it), the regression inputs in
# tests/data/fuzz-regressions/, the hostile inputs' costs that fuzz/hostile.py measured
# (build/hostile.md; the page keeps its section when there is none) and the tables of bad
# inputs, faults and limits kept below. Run it after fuzz/run.sh, so the page stays true:
#
#   QD_FUZZ_PLAIN=1 QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600
#   fuzz/hostile.py build build/hostile.md
#   fuzz/report.sh
set -euo pipefail
cd "$(dirname "$0")/.."

stats=build-fuzz/stats
plain_stats=build-fuzz-plain/stats
hostile=build/hostile.md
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

# The body of the section headed $1 of the page as it stands (without its heading).
recorded_section() {
  [ -f "$out" ] || return 0
  awk -v head="## $1" '$0 == head { on = 1; next } /^## / { on = 0 } on' "$out"
}

# One row per target from the numbers in folder $1, else the row recorded in section $2.
runs_table() {
  for f in $(sed -n 's/^  \(fuzz_[a-z0-9_]*\)$/\1/p' fuzz/targets.cmake); do
    local recorded
    recorded=$(recorded_row "$2" "$f")
    if [ -f "$1/$f.tsv" ]; then
      IFS=$'\t' read -r t seconds runs slowest peak result date <"$1/$f.tsv"
      [ "$slowest" = 0 ] && slowest="< 1"
      printf '| `%s` | %s | %s | %s | %s | %s | %s | %s |\n' "$t" "$(subject "$f")" "$seconds" \
        "$runs" "$slowest" "$peak" "$result" "$date"
    elif [ "$(tr -cd '|' <<<"$recorded" | wc -c)" -eq 7 ]; then
      # A row recorded before the slowest input and the peak memory were: both left empty.
      sed 's/^\(|[^|]*|[^|]*|[^|]*|[^|]*|\)/\1 | |/' <<<"$recorded"
    elif [ -n "$recorded" ]; then
      printf '%s\n' "$recorded"
    else
      printf '| `%s` | %s | | | | | not run | |\n' "$f" "$(subject "$f")"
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
QD_FUZZ_PLAIN=1 QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600   # every target ten minutes, six at a time
QD_FUZZ_TIMEOUT=20 QD_FUZZ_PARALLEL=6 fuzz/run.sh all 600
fuzz/hostile.py build build/hostile.md                   # after a build of the tools
fuzz/report.sh
```

## Fuzz runs

Built with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer. A run is clean when
libFuzzer ended at its time limit without a crash, a sanitizer report (a leak included), a
broken check of the target, a timeout or more than 4 GiB of memory; the result names the time
an input may take (the sanitizers slow the code several times). A result without one is an
earlier run recorded on this page, at 20 s an input and without looking for leaks.
Seeds: the target's regression inputs, the files `fuzz/seeds.sh` makes, and for the metafile
targets the sample metafiles of `../shared/emf-samples/`. The targets that read files get
inputs of up to 4 MiB, those of typed text up to 128 KiB.

| Target | Exercises | Seconds | Executions | Slowest input (s) | Peak MiB | Result | Date |
|---|---|---:|---:|---:|---:|---|---|
TEXT
  runs_table "$stats" "Fuzz runs"
  cat <<'TEXT'

## Plain runs: one second an input

The same targets built with LeakSanitizer alone (`QD_FUZZ_PLAIN=1 fuzz/run.sh`), where every
input that takes more than one second (or the time its result names) is a finding: a cost out
of proportion to the input. The coverage instrumentation and the leak checker's bookkeeping
still slow the code some four times against a release build, and the machine is shared. A run
whose result names a longer time was run again so after its one-second run had ended on an
input whose cost follows its size, not a fault: the 50 000-paragraph RTF seed (0.8 s so), 400
KB of RTF paragraphs (0.7 s), a 69 KB text in a narrow box (0.45 s alone, over a second beside
five other runs), the 1.5 MB sample metafile `test-031.emf` (1.3 s so, 0.3 s through
`qdrender`).

| Target | Exercises | Seconds | Executions | Slowest input (s) | Peak MiB | Result | Date |
|---|---|---:|---:|---:|---:|---|---|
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
  echo
  echo "## Hostile inputs through the tools"
  if [ -f "$hostile" ]; then
    cat <<'TEXT'

Each kind of damage below that a tool can be handed (photographs for `qdposter`, metafiles for
`qdrender`) made by `fuzz/hostile.py` and run through the tools of a RelWithDebInfo build, once
under GNU `time -v` and once under `ulimit -v 300000`; each must end within 5 s and 1 GiB with
a page or a message (exit status 1). Other inputs reach only the engine's calls, and their
rows under "Bad inputs tried" are kept by the unit tests and the fuzz targets.

TEXT
    cat "$hostile"
  else
    recorded_section "Hostile inputs through the tools"
  fi
  cat fuzz/robustness-tables.md
} >"$out.new"
mv "$out.new" "$out"
echo "wrote $out"
