#!/usr/bin/env bash
# Times the two-poster job as qdposter runs it against the tools a user would pick instead (the
# peers of ../shared/bench-peers, when that folder is there) and against the floor libjpeg-turbo
# sets (its own tjbench: one decode of the photograph and two progressive quality-80 encodes of
# a page of its size), on photographs of 640x480, 1920x1280 and 2560x1440. Runs the stage
# benchmarks too, prints the table and writes it, with a plot, to docs/performance.md and
# docs/performance.png, and its summary to README.md (between the performance markers).
#
#   bench/posters.sh                 10 timed runs per tool and size (after 2 warm-ups)
#   RUNS=20 bench/posters.sh
#   QD_JOBS=8 bench/posters.sh       parallel jobs of the build
#
# Wall times are hyperfine medians; peak memory is the median of 5 runs' maximum resident set
# (/usr/bin/time). Without ../shared the photographs are made by the project's own code
# (qdmakephoto) and the peers are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-10}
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
results=$work/results.tsv  # size tool wall_ms peak_mib
: >"$results"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for size in "${sizes[@]}"; do
  photo=$work/photo-$size.jpg
  args=()
  for tool in "${tools[@]}"; do
    mkdir -p "$work/out/$tool/$size"
    args+=(-n "$tool" "$(command_of "$tool" "$photo" "$work/out/$tool/$size")")
  done
  # All tools of one size in one hyperfine run, so that they meet the same load.
  hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/time-$size.json" "${args[@]}" >/dev/null
  for tool in "${tools[@]}"; do
    wall=$(python3 -c 'import json, sys, statistics
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"] == sys.argv[2]: print("%.1f" % (1000 * statistics.median(r["times"])))' \
      "$work/time-$size.json" "$tool")
    read -r -a cmd <<<"$(command_of "$tool" "$photo" "$work/out/$tool/$size")"
    peak=$(for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "${cmd[@]}" 2>&1 >/dev/null | tail -1; done | median)
    printf '%s\t%s\t%s\t%.1f\n' "$size" "$tool" "$wall" "$(echo "$peak / 1024" | bc -l)" >>"$results"
  done

  # The floor: libjpeg-turbo's decode of the photograph and two progressive encodes of the page
  # (the poster page qdposter wrote, as pixels).
  djpeg -ppm -outfile "$work/page-$size.ppm" "$work/out/qdposter/$size/Protest11.jpg"
  decode=$(tjbench "$photo" -benchtime 1 -warmup 0.5 -quiet -nowrite | awk '$1 == "BGR" {print $NF}')
  encode=$(tjbench "$work/page-$size.ppm" 80 -progressive -subsamp 420 -componly -benchtime 1 \
             -warmup 0.5 -quiet -nowrite | awk '$1 == "BGR" {print $7}')
  w=${size%x*} h=${size#*x}
  floor=$(echo "$w * $h / 1000 * (1 / $decode + 2 / $encode)" | bc -l)
  printf '%s\tfloor\t%.1f\t-\n' "$size" "$floor" >>"$results"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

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
  echo "| photo | tool | median wall ms | peak MiB | × qdposter |"
  echo "|---|---|---:|---:|---:|"
  for size in "${sizes[@]}"; do
    qd=$(value "$size" qdposter 3)
    for tool in "${tools[@]}" floor; do
      printf '| %s | %s | %s | %s | %.2f |\n' "$size" "$tool" "$(value "$size" "$tool" 3)" \
        "$(value "$size" "$tool" 4)" "$(echo "$(value "$size" "$tool" 3) / $qd" | bc -l)"
    done
  done
} >"$table"

verdict() { if [ "$1" = 1 ]; then echo met; else echo "NOT met"; fi; }
checks=$work/checks.md
{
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
  echo "Photographs: $photo_origin. Wall time: median of $runs runs after 2 warm-ups (hyperfine),"
  echo "whole process. Peak memory: median of 5 runs' maximum resident set (\`/usr/bin/time\`)."
  echo "The floor: libjpeg-turbo's \`tjbench\` decode of the photograph plus two progressive"
  echo "quality-80 4:2:0 encodes of the poster page, from its measured speeds (no process start-up)."
  echo "\`qdposter-2t\` is qdposter held to two threads (\`QD_THREADS=2\`), as on a machine of two cores."
  echo
  cat "$table"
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
  echo "SSE2 lanes) and quantised in strips of MCU rows side by side, and each scan is coded in"
  echo "pieces side by side, cut where a block starts a new end-of-band run, with Huffman tables"
  echo "fitted to the whole scan: the datastream libjpeg-turbo writes, in a fraction of the time"
  echo "the floor gives its encodes (measured on one core). Above the encoder, the job avoids the work it does not need: the photograph is decoded once for both posters"
  echo "(copies of a JPEG image share its decoded pixels) and only where the page shows it (rows"
  echo "below and columns beside the 640x480 area are skipped or cropped by libjpeg-turbo); bitmaps"
  echo "reach the page row by row, without DIB round trips on raster contexts or copies in the"
  echo "metafile player; glyph advances are looked up when first used; qdposter links no widgets"
  echo "(its setup dialogs are a module loaded for \`--setup\` only); and the second poster reuses"
  echo "the memory of the first. What is left is mostly the process and the toolkit starting up"
  echo "(Qt's platform plugin and fontconfig reading its configuration, which every Qt program"
  echo "pays and the floor leaves out) and the drawing of the page bitmaps."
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
  if [ -n "$render_section" ]; then
    echo
    echo "$render_section"
  fi
} >docs/performance.md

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
python3 - "$summary" <<'PY'
import re, sys
summary = open(sys.argv[1]).read()
readme = open("README.md").read()
begin, end = "<!-- performance: begin (bench/posters.sh) -->", "<!-- performance: end -->"
block = begin + "\n" + summary + end
if begin in readme:
    readme = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda m: block, readme, flags=re.S)
    open("README.md", "w").write(readme)
PY

cat "$table"
echo
cat "$checks"
echo
echo "wrote docs/performance.md, docs/performance.png and the summary in README.md"
