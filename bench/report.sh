#!/usr/bin/env bash
# Times the report job: N A4 pages (a title, a photograph of 640x427 drawn at half its size, twenty
# lines of text, a ruled table), written as progressive quality-80 JPEG files one by one as each
# page is done (ProcessAfterEachPage), by qdreportjob on one thread (QD_THREADS=1) and on all
# processors, against qdreportpeer, the same pages drawn with QPainter and written with libjpeg
# by hand. N is 10, 100 and 1000; the runs of all tools alternate, so that they meet the same
# load. Prints the table and writes it into docs/performance.md (between the report markers).
#
#   bench/report.sh              3 runs per tool and page count
#   RUNS=5 bench/report.sh
#
# Per page: the whole process's wall and CPU time (user + system, /usr/bin/time) divided by N,
# medians of the runs; and the cost of one more page, (time of 1000 pages - time of 10) / 990,
# which leaves start-up out. Peak memory: the maximum resident set, median of the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-3}
counts=(10 100 1000)
tools=(qd-1t qd peer)
shared=$(cd "$root/.." && pwd)/shared

bash scripts/setup --bench
cmake -S . -B build -G Ninja -DQD_BUILD_BENCH=ON >/dev/null
cmake --build build -j "${QD_JOBS:-8}" --target qdreportjob qdreportpeer qdmakephoto >/dev/null

work=$(mktemp -d /tmp/qdreport.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

photo=$shared/photos/small-640x427-falcon9-rocket-SpaceX-PD.jpg
if [ -f "$photo" ]; then
  photo_origin="the 640x427 photograph of ../shared/photos"
else
  photo=$work/landscape.jpg
  build/bench/qdmakephoto 640 427 "$photo"
  photo_origin="a landscape of 640x427 painted by qdmakephoto (no ../shared/photos here)"
fi

command_of() {  # tool pages folder -> the command line
  case $1 in
    qd-1t) echo "/usr/bin/env QD_THREADS=1 $root/build/bench/qdreportjob $photo $2 $3" ;;
    qd)    echo "$root/build/bench/qdreportjob $photo $2 $3" ;;
    peer)  echo "$root/build/bench/qdreportpeer $photo $2 $3" ;;
  esac
}

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

samples=$work/samples.tsv  # pages tool wall_s cpu_s peak_kb
: >"$samples"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for pages in "${counts[@]}"; do
  for run in $(seq 0 "$runs"); do  # run 0 warms the caches and is not kept
    for tool in "${tools[@]}"; do
      out=$work/out/$tool
      rm -rf "$out"
      read -r -a cmd <<<"$(command_of "$tool" "$pages" "$out")"
      /usr/bin/time -o "$work/time" -f '%e %U %S %M' "${cmd[@]}"
      [ -f "$out/Report$pages.jpg" ] || { echo "$tool wrote no page $pages" >&2; exit 1; }
      read -r wall user system peak <"$work/time"
      [ "$run" = 0 ] || printf '%s\t%s\t%s\t%s\t%s\n' "$pages" "$tool" "$wall" \
        "$(echo "$user + $system" | bc -l)" "$peak" >>"$samples"
    done
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
rm -rf "$work/out"

# The threads each tool starts besides the main thread, for the shortest document (strace).
declare -A threads
if command -v strace >/dev/null; then
  for tool in "${tools[@]}"; do
    read -r -a cmd <<<"$(command_of "$tool" "${counts[0]}" "$work/out/$tool")"
    strace -f -qq -e trace=clone,clone3 -o "$work/clones-$tool.txt" "${cmd[@]}" >/dev/null
    threads[$tool]=$(grep -c 'clone' "$work/clones-$tool.txt" || true)
  done
  rm -rf "$work/out"
fi

# Instructions, which a busy machine does not change: both programs under callgrind for 20 pages
# on one thread, per page (start-up spread over them), and where qdreportjob's go.
profile=$work/profile.md
: >"$profile"
if command -v valgrind >/dev/null; then
  profiled=20
  # qd, not qd-1t, whose command line starts with env(1), which valgrind would trace instead.
  for tool in qd peer; do
    read -r -a cmd <<<"$(command_of "$tool" "$profiled" "$work/out/$tool")"
    QD_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$tool" "${cmd[@]}" >/dev/null 2>&1
    rm -rf "$work/out"
  done
  inclusive() {  # tool function -> its instructions per page, in millions
    callgrind_annotate --inclusive=yes "$work/callgrind.$1" 2>/dev/null |
      awk -v f="$2" -v n="$profiled" '!found && index($0, f) {gsub(",", "", $1); printf "%.1f\n", $1 / n / 1e6; found = 1}'
  }
  qd_total=$(inclusive qd "PROGRAM TOTALS") peer_total=$(inclusive peer "PROGRAM TOTALS")
  {
    echo "Instructions per page (callgrind, $profiled pages on one thread, start-up included):"
    echo "qdreportjob $qd_total million, the peer $peer_total million" \
      "($(printf '%.2f' "$(echo "$qd_total / $peer_total" | bc -l)") ×). Of qdreportjob's, in millions per page:"
    echo
    echo "| stage | M instructions/page |"
    echo "|---|---:|"
    printf '| %s | %s |\n' \
      "recording the items into the page metafile" "$(inclusive qd "TqdCustomDocumentEngine::ProcessItemsList(")" \
      "of which the photograph scaled to its item" "$(inclusive qd "TqdCustomDocumentEngine::GetImageAsBitmap(")" \
      "of which the table" "$(inclusive qd "TqdCustomDocumentEngine::EncodeTable(")" \
      "playing the metafile onto the page bitmap" "$(inclusive qd "TMetafile::Draw(TCanvas")" \
      "the progressive encode" "$(inclusive qd "EncodeJPEG(QImage const")" \
      "of which colour conversion, DCT and quantisation" "$(inclusive qd "MakeCoefficientPlanes(QImage const")" \
      "of which the scans' Huffman coding" "$(inclusive qd "TScanJob::Code(")"
  } >"$profile"
fi

stat() {  # pages tool column -> the median of the column
  awk -F'\t' -v p="$1" -v t="$2" -v c="$3" '$1 == p && $2 == t {print $c}' "$samples" | median
}
ms_per_page() { echo "1000 * $(stat "$1" "$2" "$3") / $1" | bc -l; }

table=$work/table.md
{
  echo "| pages | tool | wall ms/page | CPU ms/page | peak MiB | wall × peer | CPU × peer |"
  echo "|---:|---|---:|---:|---:|---:|---:|"
  for pages in "${counts[@]}"; do
    for tool in "${tools[@]}"; do
      w=$(ms_per_page "$pages" "$tool" 3) c=$(ms_per_page "$pages" "$tool" 4)
      pw=$(ms_per_page "$pages" peer 3) pc=$(ms_per_page "$pages" peer 4)
      printf '| %s | %s | %.2f | %.2f | %.1f | %.2f | %.2f |\n' "$pages" "$tool" "$w" "$c" \
        "$(echo "$(stat "$pages" "$tool" 5) / 1024" | bc -l)" "$(echo "$w / $pw" | bc -l)" "$(echo "$c / $pc" | bc -l)"
    done
  done
} >"$table"

# One more page: the difference between the longest and the shortest document.
first=${counts[0]} last=${counts[-1]}
marginal=$work/marginal.md
{
  echo "| tool | threads started | wall ms per further page | CPU ms per further page | peak MiB, $first → $last pages |"
  echo "|---|---:|---:|---:|---:|"
  for tool in "${tools[@]}"; do
    printf '| %s | %s | %.2f | %.2f | %.1f → %.1f |\n' "$tool" "${threads[$tool]:--}" \
      "$(echo "1000 * ($(stat "$last" "$tool" 3) - $(stat "$first" "$tool" 3)) / ($last - $first)" | bc -l)" \
      "$(echo "1000 * ($(stat "$last" "$tool" 4) - $(stat "$first" "$tool" 4)) / ($last - $first)" | bc -l)" \
      "$(echo "$(stat "$first" "$tool" 5) / 1024" | bc -l)" "$(echo "$(stat "$last" "$tool" 5) / 1024" | bc -l)"
  done
} >"$marginal"

section=$work/section.md
{
  echo "<!-- report pages: begin (bench/report.sh) -->"
  echo "## Report pages"
  echo
  echo "A report of A4 pages at 96 pixels per inch (a bold title, $photo_origin drawn at half its"
  echo "size with smoothing, twenty lines of Arial text, a ruled table of 12 rows and 4 columns), each"
  echo "page written as a progressive quality-80 JPEG file as soon as it is done (\`ProcessAfterEachPage\`)."
  echo "\`qd-1t\` is \`build/bench/qdreportjob\` held to one thread (\`QD_THREADS=1\`), \`qd\` the same on"
  echo "all $(nproc) processors, \`peer\` \`build/bench/qdreportpeer\`: the same pages drawn by hand with"
  echo "QPainter (the photograph scaled with Qt's smooth transformation) and written with libjpeg"
  echo "(\`jpeg_simple_progression\`), on one thread. Regenerate with \`bench/report.sh\`."
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), load average $load_before before and $load_after after."
  echo "Whole process, median of $runs runs after one warm-up, the tools' runs alternating. CPU is user"
  echo "plus system time. qdreportjob writes each page to a hidden file, waits for it to reach the disk"
  echo "(\`fdatasync\`) and renames it over the page's name, so that a page file is whole or absent;"
  echo "the peer only closes its files."
  echo
  cat "$table"
  echo
  cat "$marginal"
  if [ -s "$profile" ]; then
    echo
    cat "$profile"
  fi
  echo
  cat <<'EOF'
What each change bought, in instructions of the whole process for 20 pages on one thread
(callgrind, measured 2026-12-21 when they were made; the pages and the encoder's bytes stay the same):

| change | M instructions, 20 pages | saved |
|---|---:|---:|
| before | 2803.7 | - |
| texts without `<%` skip the placeholder replacement (eight case-blind searches and four date formats per text) | ≈ 2673 | ≈ 130 |
| RGB to YCbCr sixteen pixels at a time in SSE2, the same integer sums | 2344.5 | ≈ 329 |
| flat blocks (blank paper) quantised without the transform: DC as the transform gives it, AC zero | 2100.5 | 244.0 |
| covered pixels of one colour filled run by run (the table's lines) | 2061.0 | 39.5 |
| a text run's advances from its prefixes' widths measured in one pass, the font resolved once | 1972.5 | 88.5 |
| chroma averaged eight samples at a time in SSE2 | 1951.5 | 21.0 |
| the same run later that day, with the changes merged since (the start of the next three) | 1900.0 | - |
| blocks with no AC coefficient (blank paper) only lengthen the scan's end-of-band run; a refinement's three masks made in one pass; correction bits held as bits, not a byte each | 1771.5 | 128.5 |
| sixteen pixels of the colour the last sixteen ended with take its samples without a conversion | 1684.3 | 87.2 |
| the block maker marks the blocks with no AC coefficient once, for every scan, instead of each scan testing them; the colour test looks at one pixel before sixteen | 1633.7 | 50.6 |
| the same run again, with the changes merged since (the start of the next two) | 1636.2 | - |
| a picture drawn again at the same size from the same pixels is resampled once: the result is kept with a copy of those pixels and handed out only for pixels equal to them byte for byte (the photograph of every page) | 1504.9 | 131.3 |
| a solid one-pixel horizontal or vertical line covers its run of pixels without a coverage mask (the table's 192 rules a page) | 1471.9 | 33.0 |
| the kept pictures in pages of their own, outside the heap (below) | 1472.4 | -0.5 |
| the recorder looks among the stock objects only for an object marked as stock; an object's snapshot takes its room at once | 1461.0 | 11.4 |
| the same run on the next day's machine, with the changes merged since (the start of the next two) | 1442.6 | - |
| the scans' coding: a refinement walks only the coefficients that gain their first bit and takes the correction bits between them in one go; runs of blocks with nothing in the band lengthen the end-of-band run at once; tokens and bits in buffers that never move, written through one table of codes; the Huffman tables fitted over the symbols that occur | ≈ 1170 | ≈ 273 |
| the block maker: the zigzag order by byte shuffles, two blocks transformed at once and the colours converted eight pixels to a register in AVX2 where the processor has it, an image row equal to the one above copied | 1018.4 | ≈ 152 |

The first two were measured together; their split is the fall of the changed functions' own
inclusive counts (131.2 to 0.6 and 979.8 to 651.2 million). The last three write the same bytes
as before them (all 20 pages compared, and both posters of `qdposter` at 640x480 and
1920x1280); `TScanJob::Code` fell from 730.0 to 545.0 million, `MakeCoefficientPlanes` from
386.3 to 304.9. The poster job (callgrind, whole process, every thread): 640x480 137.5 to 138.3
million instructions (its page is all photograph: the tests for blank paper find none, and
cost about 0.6 %), 1920x1280 384.5 to 300.1 million (its page is mostly paper beside the
640x480 photograph). The last four write the same bytes as the build before them (20 pages
compared, on one thread and on all, and both posters of `qdposter`); one further page (callgrind, 40 pages less 10, over 30) fell from 78.7 to 69.7 million
instructions. User time fell less, on one thread: 200 pages, median of five runs alternating
with the build before, 2.18 s before and 2.06 s after (5.5 %); 1000 pages, 11.3 and 11.7 s
before, 10.2 to 10.5 s after (9 %). The resampling was SIMD work that ran fast for its
instructions, and the comparison of the kept pixels reads 2.2 MB a page (about 1 % of the time,
`perf`). System time is another matter (below).

The last two were made side by side from the same start, each measured on its own (the scans'
row is that start less its own saving), and write the same bytes as before them (20 pages on one
thread and on all, both posters of `qdposter` at 640x480, 1920x1280 and 2560x1440, 72
progressive `qdrender` pages); the encoder's tests now compare every image's bytes with libjpeg's,
not only its coefficients. One further page on one thread, runs alternating with the build before
them (3 runs of 10 and 300 pages, at a slower moment of this machine than the table above): 12.93
to 9.52 ms wall and 12.31 to 9.00 ms CPU.

Memory: qdreportjob's heap does not grow with the document (heaptrack, all 15 processors: peak
heap 10.2 MiB for 10 pages, 10.9 MiB for 1000; the same 356 KiB left at exit, the toolkit's and
fontconfig's, whatever the length). What grows is the resident set of glibc's per-thread malloc
arenas: each worker thread the encoder wakes keeps the pages its arena has touched, and more of
them take part as the pages go by (peak resident 34.9, 38.8, 45.7 and 47.9 MiB for 10, 100, 1000
and 3000 pages; with `MALLOC_ARENA_MAX=1`, 31.6, 32.5 and 33.1 MiB for 10, 100 and 1000). That is
a bound of a few hundred KiB a thread, not a leak, and it is left as it is: the arena count is
the program's choice (`MALLOC_ARENA_MAX`), not the engine's. On one thread the peak stays flat.
The resampled pictures kept for reuse add at most 48 MiB (here 1.4 MiB: the photograph's pixels
and its half-size rendition), in pages of their own outside the heap.

Left to glibc's own thresholds, many runs on one thread have glibc give the top of its heap
back at the end of a page and fault it in again on the next, for some pages or for all: up to
1,700 minor page faults and 5 ms of system time more a page. For 100 pages a run had 5.5
thousand faults or 170 thousand; for 1000 pages 96 to 925 thousand, 1.4 to 3.6 s of system time
against about 1 s without them. The heap's layout decides it, and it is not the same from run
to run. qdreportjob therefore calls `KeepFreedMemoryForReuse()` (`<qd/heap.h>`) first, as the
guide advises a program that makes many pages and as `qdposter` and `qdrender` do: blocks up to
32 MiB come from the heap and freed memory stays in it, which gives 3.9 thousand faults in every
run, for 10 and for 1000 pages, with the same peak. It sets the whole process's allocator, so,
like the arena count, it is the program's choice and the engine never makes it.

The flush of each page file costs, on this machine's disk, a median of 0.86 ms of wall time a
page (mean 1.8 ms, at most 12 ms; `strace -T` over 100 pages on one thread) and about 0.3 ms of
system time; it is what keeps a page whole or absent after a crash, so it stays.

Before these changes the same run of this benchmark gave, for 1000 pages, qd-1t 38.85 ms wall and
30.42 ms CPU per page against the peer's 22.79 and 20.49 (1.70 and 1.48 ×), on a load average of 24-28.
What is left: the progressive encode is three fifths of the instructions, most of it the scans' Huffman
coding (libjpeg-turbo's own scan structure, each AC band coded in a pass of its own); the text's glyphs,
blended by Qt one by one; and each page file is written to a hidden name, flushed to the
disk (`fdatasync`) and renamed over its name, which on this machine's disk costs several milliseconds of
wall time per page that the CPU does not see.
EOF
  echo "<!-- report pages: end -->"
} >"$section"

python3 - "$section" <<'PY'
import re, sys
section = open(sys.argv[1]).read()
doc = open("docs/performance.md").read()
begin, end = "<!-- report pages: begin (bench/report.sh) -->", "<!-- report pages: end -->\n"
if begin in doc:
    doc = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda m: section, doc, flags=re.S)
else:
    doc = doc.rstrip("\n") + "\n\n" + section
open("docs/performance.md", "w").write(doc)
PY

cat "$table"
echo
cat "$marginal"
echo
cat "$profile"
echo
echo "wrote the report pages section of docs/performance.md"
