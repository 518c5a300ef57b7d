#!/usr/bin/env bash
# Times the two-poster job as qdposter runs it against the tools a user would pick instead (the
# peers of ../shared/bench-peers, when that folder is there) and against the floor libjpeg-turbo
# sets (its own tjbench: one decode of the photograph and two progressive quality-80 encodes of
# a page of its size), on photographs of 640x480, 1920x1280 and 2560x1440. Runs the stage
# benchmarks too, prints the table and writes it, with a plot, to docs/performance.md and
# docs/performance.png, and its summary to README.md (between the performance markers).
#
#   bench/posters.sh                 10 timed runs per tool and size, in 5 turns (each after a warm-up)
#   RUNS=20 bench/posters.sh
#   QD_JOBS=8 bench/posters.sh       parallel jobs of the build
#
# Wall times are the medians of hyperfine's timings, CPU times its mean user + system time; peak memory is
# the median of 5 runs' maximum resident set (/usr/bin/time). The wall and CPU ratios against the
# hand-written Qt peer, the threads each run of qdposter started (strace) and, where perf can
# count, the start-up's instructions are printed too. Without ../shared the photographs are made
# by the project's own code (qdmakephoto) and the peers are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-10}
rounds=5  # the timings of each tool are taken in this many turns with the others
shared=$(cd "$root/.." && pwd)/shared
sizes=(640x480 1920x1280 2560x1440)

bash scripts/setup --bench
cmake -S . -B build -G Ninja -DQD_BUILD_BENCH=ON >/dev/null
cmake --build build -j "${QD_JOBS:-8}" --target qdposter qdmakephoto qdbench_stages >/dev/null

work=$(mktemp -d /tmp/qdbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---------------------------------------------------------------------------------------------
# Photographs
# ---------------------------------------------------------------------------------------------
source_photo=$shared/photos/large-2560x1440-dandelions-seeding-Engelhardt-CC0.jpg
if [ -f "$source_photo" ]; then
  photo_origin="the 2560x1440 photograph of ../shared/photos, scaled by qdmakephoto"
else
  source_photo=$work/landscape.jpg
  build/bench/qdmakephoto 2560 1440 "$source_photo"
  photo_origin="a landscape painted by qdmakephoto (no ../shared/photos here)"
fi
for size in "${sizes[@]}"; do
  w=${size%x*} h=${size#*x}
  if [ "$size" = "$(identify -format '%wx%h' "$source_photo")" ]; then
    cp "$source_photo" "$work/photo-$size.jpg"
  else
    build/bench/qdmakephoto "$w" "$h" "$work/photo-$size.jpg" "$source_photo"
  fi
done

# ---------------------------------------------------------------------------------------------
# Tools: qdposter and the peers that can run here (copied out of ../shared to build and run)
# ---------------------------------------------------------------------------------------------
# qdposter-2t: qdposter held to two threads (QD_THREADS=2), as on a machine of two cores.
tools=(qdposter qdposter-2t)
peers=$work/peers
if [ -d "$shared/bench-peers" ]; then
  cp -r "$shared/bench-peers" "$peers"
  chmod -R u+w "$peers"
  [ -x /usr/bin/convert ] && tools+=(imagemagick)
  /usr/bin/python3 -c 'import PIL' 2>/dev/null && tools+=(pillow)
  pkg-config --exists vips && "$peers/vips-c/build.sh" >/dev/null 2>&1 && tools+=(vips-c)
  "$peers/qt/build.sh" >/dev/null 2>&1 && tools+=(qt)
fi

command_of() {  # tool photo outdir -> the command line
  case $1 in
    qdposter)    echo "$root/build/tools/qdposter --photo $2 --out $3" ;;
    qdposter-2t) echo "/usr/bin/env QD_THREADS=2 $root/build/tools/qdposter --photo $2 --out $3" ;;
    imagemagick) echo "$peers/imagemagick/posters.sh $2 $3" ;;
    pillow)      echo "/usr/bin/python3 $peers/pillow/posters.py $2 $3" ;;
    vips-c)      echo "$peers/vips-c/vipsposters $2 $3" ;;
    qt)          echo "$peers/qt/qtposters $2 $3" ;;
  esac
}

# The median of numbers, one a line.
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# ---------------------------------------------------------------------------------------------
# Timing, memory and the floor
# ---------------------------------------------------------------------------------------------
results=$work/results.tsv  # size tool wall_ms peak_mib cpu_ms
: >"$results"
declare -A threads
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for size in "${sizes[@]}"; do
  photo=$work/photo-$size.jpg
  args=()
  for tool in "${tools[@]}"; do
    mkdir -p "$work/out/$tool/$size"
    args+=(-n "$tool" "$(command_of "$tool" "$photo" "$work/out/$tool/$size")")
  done
  # All tools of one size in hyperfine runs of a few timings each, taken in turn, so that they
  # meet the same load even while the machine's speed drifts.
  for round in $(seq "$rounds"); do
    hyperfine -N --warmup 1 --runs "$(( (runs + rounds - 1) / rounds ))" --style none \
      --export-json "$work/time-$size-$round.json" "${args[@]}" >/dev/null
  done
  for tool in "${tools[@]}"; do
    read -r wall cpu < <(python3 -c 'import json, sys, statistics
times, cpus = [], []
for path in sys.argv[2:]:
    for r in json.load(open(path))["results"]:
        if r["command"] == sys.argv[1]:
            times += r["times"]
            cpus.append(r["user"] + r["system"])
print("%.1f %.1f" % (1000 * statistics.median(times), 1000 * statistics.mean(cpus)))' \
      "$tool" "$work"/time-"$size"-*.json)
    read -r -a cmd <<<"$(command_of "$tool" "$photo" "$work/out/$tool/$size")"
    peak=$(for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "${cmd[@]}" 2>&1 >/dev/null | tail -1; done | median)
    printf '%s\t%s\t%s\t%.1f\t%s\n' "$size" "$tool" "$wall" "$(echo "$peak / 1024" | bc -l)" "$cpu" >>"$results"
  done

  # The floor: libjpeg-turbo's decode of the photograph and two progressive encodes of the page
  # (the poster page qdposter wrote, as pixels).
  djpeg -ppm -outfile "$work/page-$size.ppm" "$work/out/qdposter/$size/Protest11.jpg"
  decode=$(tjbench "$photo" -benchtime 1 -warmup 0.5 -quiet -nowrite | awk '$1 == "BGR" {print $NF}')
  encode=$(tjbench "$work/page-$size.ppm" 80 -progressive -subsamp 420 -componly -benchtime 1 \
             -warmup 0.5 -quiet -nowrite | awk '$1 == "BGR" {print $7}')
  w=${size%x*} h=${size#*x}
  floor=$(echo "$w * $h / 1000 * (1 / $decode + 2 / $encode)" | bc -l)
  printf '%s\tfloor\t%.1f\t-\t-\n' "$size" "$floor" >>"$results"

  # The threads qdposter started for this size, besides the main thread.
  if command -v strace >/dev/null; then
    strace -f -qq -e trace=clone,clone3 -o "$work/clones-$size.txt" \
      build/tools/qdposter --photo "$photo" --out "$work/out/qdposter/$size" >/dev/null
    threads[$size]=$(grep -c 'clone' "$work/clones-$size.txt")
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------------------------------------
# Start-up
# ---------------------------------------------------------------------------------------------
# Instructions (repeatable on a busy machine, unlike times) of the 640x480 job's parts, from
# valgrind's callgrind: every thread's instructions, each part with what it calls.
startup=$work/startup.md
photo640=$work/photo-640x480.jpg
: >"$startup"
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file="$work/job.callgrind" \
    build/tools/qdposter --photo "$photo640" --out "$work/out/qdposter/640x480" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --threshold=100 "$work/job.callgrind" >"$work/job.annotated" 2>/dev/null
  python3 - "$work/job.annotated" >>"$startup" <<'PY'
import re, sys
counts = {}
for line in open(sys.argv[1]):
    m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(.*)", line)
    if m:
        counts.setdefault(m.group(2), int(m.group(1).replace(",", "")))
def find(pattern):
    return max((n for name, n in counts.items() if re.search(pattern, name)), default=0)
parts = [
    ("the whole process", find(r"PROGRAM TOTALS")),
    ("loading and relocating the libraries (ld.so's `_dl_start`)", find(r"rtld\.c:_dl_start\b")),
    ("Qt's application and its offscreen platform plugin", find(r":QGuiApplication::QGuiApplication\(")),
    ("Qt's font list: fontconfig's configuration and cache (`populateFontDatabase`)", find(r"populateFontDatabase\(")),
    ("of which fontconfig reads its configuration files (`FcInitLoadConfigAndFonts`)", find(r"FcInitLoadConfigAndFonts")),
    ("the job on the main thread: photograph, two pages drawn and encoded (`MakeProtestPosters`)", find(r":MakeProtestPosters\(")),
    ("the other threads: the font list and the encoder's workers (`start_thread`)", find(r"pthread_create\.c:start_thread")),
]
print("| part of the 640x480 job | million instructions |")
print("|---|---:|")
for name, n in parts:
    print("| %s | %.1f |" % (name, n / 1e6))
PY
fi
# Instructions and CPU time of whole processes (perf stat, the mean of 10 runs).
if perf stat -e instructions:u true >/dev/null 2>&1; then
  {
    echo
    echo "| process | million instructions (user) | wall ms | CPU ms |"
    echo "|---|---:|---:|---:|"
    while IFS='|' read -r label cmd; do
      read -r -a argv <<<"$cmd"
      [ -x "${argv[0]}" ] || continue
      perf stat -x, -r 10 -e instructions:u,task-clock,duration_time "${argv[@]}" >/dev/null 2>"$work/perf.csv" || true
      # A counter the machine does not offer reads "<not supported>" and is shown as "-".
      awk -F, -v label="$label" 'function shown(v, scale) {return v ~ /^[0-9.]+$/ ? sprintf("%.1f", v / scale) : "-"}
        $3 ~ /instructions/ {i = $1} $3 ~ /task-clock/ {t = $1} $3 ~ /duration_time/ {d = $1}
        END {printf "| %s | %s | %s | %s |\n", label, shown(i, 1e6), shown(d, 1e6), shown(t, 1)}' "$work/perf.csv"
    done <<LIST
an empty process (\`true\`)|/bin/true
\`qdposter --help\`: its libraries loaded and relocated|build/tools/qdposter --help
the Qt peer without arguments: the same for the Qt program|${peers}/qt/qtposters
qdposter, 640x480|build/tools/qdposter --photo $photo640 --out $work/out/qdposter/640x480
qdposter held to one thread, 640x480|/usr/bin/env QD_THREADS=1 build/tools/qdposter --photo $photo640 --out $work/out/qdposter/640x480
the Qt peer, 640x480|${peers}/qt/qtposters $photo640 $work/out/qt/640x480
LIST
  } >>"$startup"
fi

# The stage benchmarks on the 1920x1280 photograph.
QD_BENCH_PHOTO=$work/photo-1920x1280.jpg build/bench/qdbench_stages --benchmark_min_time=0.3 \
  --benchmark_out="$work/stages.json" --benchmark_out_format=json >"$work/stages.txt" 2>/dev/null
per_page() {
  python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"] == "Document/" + sys.argv[2]: print("%.2f" % (1000 * b["per_page"]))' "$work/stages.json" "$1"
}
page10=$(per_page 10) page100=$(per_page 100)

# ---------------------------------------------------------------------------------------------
# The report
# ---------------------------------------------------------------------------------------------
value() { awk -F'\t' -v s="$1" -v t="$2" -v c="$3" '$1 == s && $2 == t {print $c}' "$results"; }
table=$work/table.md
{
  echo "| photo | tool | median wall ms | CPU ms | peak MiB | × qdposter |"
  echo "|---|---|---:|---:|---:|---:|"
  for size in "${sizes[@]}"; do
    qd=$(value "$size" qdposter 3)
    for tool in "${tools[@]}" floor; do
      printf '| %s | %s | %s | %s | %s | %.2f |\n' "$size" "$tool" "$(value "$size" "$tool" 3)" \
        "$(value "$size" "$tool" 5)" "$(value "$size" "$tool" 4)" "$(echo "$(value "$size" "$tool" 3) / $qd" | bc -l)"
    done
  done
} >"$table"

verdict() { if [ "$1" = 1 ]; then echo met; else echo "NOT met"; fi; }

# qdposter against the hand-written Qt peer, measured in the same hyperfine run: wall and CPU
# ratios, and the threads qdposter started.
ratio() { echo "$(value "$1" qdposter "$2") / $(value "$1" qt "$2")" | bc -l; }
peer_ratios=$work/ratios.md
{
  echo "| photo | wall × qt | CPU × qt | threads started |"
  echo "|---|---:|---:|---:|"
  for size in "${sizes[@]}"; do
    if [[ " ${tools[*]} " == *" qt "* ]]; then
      printf '| %s | %.2f | %.2f | %s |\n' "$size" "$(ratio "$size" 3)" "$(ratio "$size" 5)" "${threads[$size]:--}"
    else
      printf '| %s | - | - | %s |\n' "$size" "${threads[$size]:--}"
    fi
  done
} >"$peer_ratios"

checks=$work/checks.md
{
  if [[ " ${tools[*]} " == *" qt "* ]]; then
    for target in "640x480 0.7 1.0" "1920x1280 0.4 0.8"; do
      read -r size wall_bound cpu_bound <<<"$target"
      printf -- '- %s against the Qt peer: wall %.2f ×, at most %s %s; CPU %.2f ×, at most %s %s.\n' "$size" \
        "$(ratio "$size" 3)" "$wall_bound" "$(verdict "$(echo "$(ratio "$size" 3) <= $wall_bound" | bc -l)")" \
        "$(ratio "$size" 5)" "$cpu_bound" "$(verdict "$(echo "$(ratio "$size" 5) <= $cpu_bound" | bc -l)")"
    done
  fi
  for size in 1920x1280 2560x1440; do
    qd=$(value "$size" qdposter 3)
    fastest_peer=$(for tool in "${tools[@]}"; do [[ $tool == qdposter* ]] || value "$size" "$tool" 3; done | sort -g | head -1)
    floor=$(value "$size" floor 3)
    if [ -n "$fastest_peer" ]; then
      echo "- $size: qdposter $qd ms, fastest peer $fastest_peer ms:" \
        "faster than every peer $(verdict "$(echo "$qd < $fastest_peer" | bc -l)")."
    else
      echo "- $size: no peers here to compare with."
    fi
    printf -- '- %s: qdposter %s ms is %.2f × the floor of %s ms: at most 1.5 × the floor %s.\n' "$size" "$qd" \
      "$(echo "$qd / $floor" | bc -l)" "$floor" "$(verdict "$(echo "$qd <= 1.5 * $floor" | bc -l)")"
  done
  peak=$(value 1920x1280 qdposter 4)
  echo "- Peak memory at 1920x1280: $peak MiB: at most 55 MiB $(verdict "$(echo "$peak <= 55" | bc -l)")."
  printf -- '- A page of a 100-page document %s ms, of a 10-page one %s ms (%.2f ×): no more per page, within 10 %% noise, %s.\n' \
    "$page100" "$page10" "$(echo "$page100 / $page10" | bc -l)" "$(verdict "$(echo "$page100 <= 1.1 * $page10" | bc -l)")"
} >"$checks"

# One line per photograph size and one cell per tool, the floor last: the printf formats of
# the line's start (the size), of each cell (the median) and of its end.
rows_by_size() {
  local size tool
  for size in "${sizes[@]}"; do
    printf "$1" "$size"
    for tool in "${tools[@]}" floor; do printf "$2" "$(value "$size" "$tool" 3)"; done
    printf "$3"
  done
}

# The plot: median wall time per photograph size, one bar per tool, the floor last.
plotdata=$work/plot.dat
{
  printf 'size'
  for tool in "${tools[@]}" floor; do printf '\t%s' "$tool"; done
  echo
  rows_by_size '%s' '\t%s' '\n'
} >"$plotdata"
columns=$(( ${#tools[@]} + 2 ))
gnuplot <<EOF
set terminal pngcairo size 900,480 font "DejaVu Sans,11"
set output "$root/docs/performance.png"
set title "The two-poster job: median wall time (lower is better)"
set ylabel "milliseconds"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set key top left
set grid ytics
set yrange [0:*]
plot for [i=2:$columns] "$plotdata" using i:xtic(1) title columnheader(i)
EOF

# The section bench/encodememory.sh writes outlives the rewrite of the page.
memory_section=$(sed -n '/<!-- encoder memory: begin/,/<!-- encoder memory: end -->/p' docs/performance.md)
# The section bench/report.sh writes stays as it is, at the end.
report_section=$(sed -n '/^<!-- report pages: begin/,/^<!-- report pages: end -->/p' docs/performance.md)
# The section of bench/render.sh is its own: kept as it stands.
render_section=$(sed -n '/^<!-- render: begin/,/^<!-- render: end -->/p' docs/performance.md 2>/dev/null || true)
{
  echo "# Performance of the poster job"
  echo
  echo "The two-poster job (load the photograph, two posters of its size with three rotated lines"
  echo "each, progressive JPEG of quality 80) as \`qdposter\` runs it, against the tools a user"
  echo "would pick instead and against the floor that libjpeg-turbo sets. Regenerate with"
  echo "\`bench/posters.sh\`; this page and the plot are its output."
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(lscpu | sed -n 's/^Model name: *//p' | head -1)," \
    "$(nproc) processors, load average $load_before before and $load_after after (the machine is"
  echo "shared: compare tools within one size, measured together, rather than across runs)."
  echo "Photographs: $photo_origin. Wall time: median of $(( (runs + rounds - 1) / rounds * rounds )) runs (hyperfine), taken in $rounds turns"
  echo "with the other tools, each after a warm-up, whole process; CPU time: their mean user + system time. Peak memory: median of 5 runs'"
  echo "maximum resident set (\`/usr/bin/time\`). qdposter may use $(nproc) threads (the processors); it starts"
  echo "them as the work needs (\`threads started\` below, besides the main thread)."
  echo "The floor: libjpeg-turbo's \`tjbench\` decode of the photograph plus two progressive"
  echo "quality-80 4:2:0 encodes of the poster page, from its measured speeds (no process start-up)."
  echo "\`qdposter-2t\` is qdposter held to two threads (\`QD_THREADS=2\`), as on a machine of two cores."
  echo
  cat "$table"
  echo
  echo "qdposter against the hand-written Qt + libjpeg peer, measured together:"
  echo
  cat "$peer_ratios"
  echo
  echo "![Median wall time of the poster job per photograph size](performance.png)"
  echo
  echo "## Targets"
  echo
  cat "$checks"
  echo
  echo "## Where the time goes"
  echo
  echo "Two progressive encodes of the page are the bulk of the job and all of the floor's:"
  echo "libjpeg-turbo codes every scan of a progressive image in passes of its own, on one core,"
  echo "about five times a baseline encode. qdposter codes its pages on every core: libjpeg sets"
  echo "the parameters (\`jpeg_set_defaults\`, \`jpeg_set_quality\`, \`jpeg_simple_progression\`),"
  echo "the page is converted, transformed (the accurate integer DCT, eight blocks' rows at once in"
  echo "SSE2 lanes, two blocks side by side in AVX2 where the processor has it) and quantised in"
  echo "strips of MCU rows side by side, and each scan is coded in"
  echo "pieces side by side, cut where a block starts a new end-of-band run, with Huffman tables"
  echo "fitted to the whole scan: the datastream libjpeg-turbo writes, in a fraction of the time"
  echo "the floor gives its encodes (measured on one core). Above the encoder, the job avoids the"
  echo "work it does not need: the photograph is decoded once for both posters (copies of a JPEG"
  echo "image share its decoded pixels) and only where the posters show it, its 640x480 top left"
  echo "(rows below are not read and columns beside are cropped by libjpeg-turbo), before any"
  echo "poster is made so that damage there is known first; bitmaps reach the page row by row,"
  echo "without DIB round trips on raster contexts or copies in the metafile player or the"
  echo "recorder; glyph advances are looked up when first used; qdposter links no widgets (its"
  echo "setup dialogs are a module loaded for \`--setup\` only); and the second poster reuses the"
  echo "memory of the first. Fresh memory is dear here: the kernel hands it out zeroed, about"
  echo "0.6 ms a MiB on this machine, and zeroing pages is the largest single item of the job's"
  echo "processor time. So the posters are drawn in turn: drawn at once by two engines on two"
  echo "threads, they saved 3-4 ms of wall time at 640x480 and 16 ms at 1920x1280 but cost 8 and"
  echo "17 ms more processor time, the second poster's memory taken afresh. Instead, from 8 MiB"
  echo "of page on, a thread faults the first poster's memory in (8 bytes a pixel: the bitmap and"
  echo "the coefficients) while the photograph is decoded and the fonts are read, and hands it to"
  echo "the heap before the page is made: the same faults and processor time, off the job's path."
  echo "What is left is mostly the process and the toolkit starting up (loading and relocating"
  echo "Qt's libraries, and fontconfig reading its configuration, which every Qt program pays and"
  echo "the floor leaves out; see Start-up) and the drawing of the page bitmaps."
  echo
  echo "## Start-up"
  echo
  echo "What a short job pays besides its pages, in instructions (valgrind's callgrind, every"
  echo "thread; repeatable on a busy machine) and for whole processes (\`perf stat\`):"
  echo
  cat "$startup"
  echo
  echo "- Loading and relocating the libraries is the largest fixed part and the Qt peer pays it"
  echo "  alike: Qt's libraries are linked with \`BIND_NOW\`, so that all their symbol references"
  echo "  (about 8,200 looked up, 48,000 relative) are resolved before \`main\`, in the 48 libraries"
  echo "  Qt's Gui library brings. \`-Wl,--as-needed\` has nothing to drop (qdposter names only"
  echo "  libraries it calls), and the offscreen platform plugin adds no library Qt has not loaded."
  echo "- Qt's application with its offscreen plugin costs about 1.5 million instructions."
  echo "- fontconfig reading its configuration files (XML, through expat) and its cache is the next"
  echo "  largest part, again paid by every Qt program that draws text. It is the user's"
  echo "  configuration (\`FONTCONFIG_FILE\`, \`~/.config/fontconfig\`), so it is still read in"
  echo "  full, but off the job's path as far as it can be: the poster job starts fontconfig"
  echo "  reading it on a thread of its own (a document's \`BeginDoc\` does, for other programs),"
  echo "  before the photograph is decoded and before Qt's application exists, which it does not"
  echo "  need; \`BeginDoc\` waits"
  echo "  for it (Qt would otherwise read the configuration a second time) and has Qt's font list"
  echo "  filled on a thread while the page is begun. On a 640x480 photograph the decoding and"
  echo "  the application take about half of the configuration's time, so the first text still"
  echo "  waits for the rest. Nothing is cached on disk besides fontconfig's own cache."
  echo "- The worker pool starts workers when a batch first needs them, a batch wakes only as many"
  echo "  as its work is worth (the encoder gives a thread at least 128 Ki pixels of blocks and"
  echo "  256 Ki coefficients of scan coding), the caller waits only for workers inside its batch,"
  echo "  and at exit the idle workers end with the process instead of each being woken, joined and"
  echo "  unmapping its stack (a flush of every core's address cache per thread). Callers on"
  echo "  several threads (documents made at once) hand in their batches at the same time, and an"
  echo "  idle worker joins the oldest that still wants one, where batches used to wait for each"
  echo "  other."
  echo "- Fonts are kept per thread: the Qt font engine of a font caches glyphs without a lock, so"
  echo "  that two documents drawn at once must not share one."
  echo
  echo "What the latest changes bought: the progressive encoder's scan coding (refinements walk"
  echo "only the coefficients that gain their first bit, the correction bits between them taken in"
  echo "one go; blank blocks passed over in runs, also where a scan is cut into pieces; tokens and"
  echo "bits in buffers that never move; one table of codes), its block making (the zigzag order"
  echo "by byte shuffles, the transform of two blocks at once and the colour conversion in AVX2"
  echo "where the processor has it, repeated image rows copied) and the first page's memory"
  echo "faulted in on a thread of its own while the photograph is decoded and the fonts are read"
  echo "(\`THeapWarmUp\`, from 8 MiB on, so at 1920x1280 and above). Measured 2026-12-21 13:35 UTC"
  echo "against the build before them (b6e0ef5), the runs of the three programs interleaved, 30 of"
  echo "each, medians, load average 0.8 (\`ms wall / ms CPU\`; the pages written are the same bytes):"
  echo
  echo "| | before | after | Qt peer |"
  echo "|---|---:|---:|---:|"
  echo "| 640x480 | 48.0 / 52.7 | 42.5 / 47.9 | 50.6 / 49.5 |"
  echo "| 1920x1280 | 59.9 / 92.7 | 47.1 / 81.0 | 122.6 / 117.6 |"
  echo "| 2560x1440 | 67.8 / 116.9 | 51.9 / 95.6 | 160.7 / 158.8 |"
  echo "| minor page faults, 640x480 / 1920x1280 / 2560x1440 | 2641 / 7038 / 9633 | 2577 / 7162 / 9777 | |"
  echo "| million instructions, every thread, 640x480 / 1920x1280 / 2560x1440 | 130.3 / 251.7 / 315.3 | 107.1 / 169.3 / 198.0 | |"
  echo
  echo "Before them (the photograph decoded only where the posters show it,"
  echo "fontconfig from the start of the job, no copy of a bitmap in the recorder, 24-bit rows"
  echo "four pixels at a time, the allocator's thresholds glibc accepts), measured 2026-12-21"
  echo "11:39 UTC against the build before them, the runs of the three programs interleaved, 30"
  echo "of each, medians, load average 2.2 (\`ms wall / ms CPU\`; the pages written are the same):"
  echo
  echo "| | before | after | Qt peer |"
  echo "|---|---:|---:|---:|"
  echo "| 640x480 | 47.2 / 50.6 | 45.7 / 48.5 | 49.4 / 46.1 |"
  echo "| 1920x1280 | 104.5 / 117.2 | 94.6 / 106.1 | 158.1 / 143.3 |"
  echo "| 2560x1440 | 99.2 / 140.4 | 85.0 / 120.7 | 192.0 / 186.8 |"
  echo "| minor page faults, 640x480 / 1920x1280 / 2560x1440 | 3009 / 9218 / 12982 | 2608 / 7325 / 9741 | |"
  echo "| million instructions, 640x480, every thread | 138.6 | 130.6 | 153.3 |"
  echo
  echo "Earlier changes, measured 2026-12-21 with the build before them, the same run,"
  echo "load average 19–26 on 15 processors (\`perf stat\`, 2 × 20 runs at 640x480, 2 × 10 at"
  echo "1920x1280; cycles, since times are unreliable at that load; the pages written are the"
  echo "same bytes):"
  echo
  echo "| | before | after | Qt peer |"
  echo "|---|---:|---:|---:|"
  echo "| threads started, 640x480 | 14 | 3 + the font list's | 0 |"
  echo "| threads started, 1920x1280 | 14 | 14 + the font list's | 0 |"
  echo "| million cycles, 640x480, user + kernel | 97 + 110 | 87 + 62 | 89 + 45 |"
  echo "| million cycles, 1920x1280, user + kernel | 238 + 126 | 235 + 125 | 260 + 128 |"
  echo "| million instructions of the font list on the main thread, 640x480 | 27.0 | 0 | 26.8 |"
  echo
  echo "Left as they are: the page files are written to a hidden name, flushed to the disk"
  echo "(\`fdatasync\`) and renamed, so that a crash cannot leave a poster empty where an older one"
  echo "stood (1–7 ms a page on this busy disk; the peers write without flushing); and a bitmap drawn"
  echo "on a page is recorded in the page's metafile as a DIB and decoded again when the page is"
  echo "played (about 6 % of the 640x480 job's user cycles and 300 page faults)."
  echo
  echo "## Stages"
  echo
  echo "Google Benchmark micro benchmarks of the stages of one poster page (\`build/bench/qdbench_stages\`,"
  echo "photograph of 1920x1280), and documents of 10 and 100 pages of 640x480 with text, the"
  echo "photograph and two shapes on every page (\`per_page\` is the time of one page)."
  echo
  echo '```'
  sed -n '/^Benchmark/,$p' "$work/stages.txt" | grep -v '^-*$'
  echo '```'
  if [ -n "$report_section" ]; then
    echo
    echo "$report_section"
  fi
  if [ -n "$render_section" ]; then
    echo
    echo "$render_section"
  fi
} >docs/performance.md
if [ -n "$memory_section" ]; then printf '\n%s\n' "$memory_section" >>docs/performance.md; fi

# The README's summary: one row per photograph, one column per tool, between its markers.
summary=$work/summary.md
{
  printf '| photo |'
  for tool in "${tools[@]}" floor; do printf ' %s |' "$tool"; done
  printf '\n|---|'
  for _ in "${tools[@]}" floor; do printf -- '---:|'; done
  echo
  rows_by_size '| %s |' ' %s ms |' '\n'
  echo
  echo "Median wall time of the whole job (both posters); peak memory of qdposter at 1920x1280:"
  echo "$(value 1920x1280 qdposter 4) MiB. Details, targets and the stage benchmarks:"
  echo "[docs/performance.md](docs/performance.md)."
  echo
  echo "![Median wall time of the poster job per photograph size](docs/performance.png)"
} >"$summary"
bench/put_section.py README.md "$summary" "<!-- performance: begin (bench/posters.sh) -->" "<!-- performance: end -->"

cat "$table"
echo
cat "$peer_ratios"
echo
cat "$checks"
echo
echo "wrote docs/performance.md, docs/performance.png and the summary in README.md"
