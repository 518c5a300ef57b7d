#!/usr/bin/env bash
# Measures the memory of progressive encoding on large pages: qdencodememory encodes a page of
# 4000x4000 and of 12000x12000 through the project's encoder and through libjpeg-turbo's own
# progressive encoder (jpeg_simple_progression), each in a process of its own, and reports the
# peak resident memory each adds to the page bitmap; then qdrender's peak on the largest page
# of the shared metafiles against that page's bitmap plus libjpeg-turbo's peak for it. Writes
# its section of docs/performance.md (between the encoder memory markers; bench/posters.sh
# keeps it when it rewrites the page).
#
#   bench/encodememory.sh            3 runs per encoder, page and content (medians)
#   RUNS=5 bench/encodememory.sh
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
shared=$(cd .. && pwd)/shared
photo=$shared/photos/large-2560x1440-dandelions-seeding-Engelhardt-CC0.jpg
# The largest page of the shared metafiles: 12047 x 15591 pixels at 96 pixels per inch.
sample=$shared/emf-samples/libemf2svg__tests__resources__emf__test-156.emf

cmake -S . -B build -G Ninja -DQD_BUILD_BENCH=ON >/dev/null
cmake --build build -j "${QD_JOBS:-8}" --target qdencodememory qdrender >/dev/null
work=$(mktemp -d /tmp/qdencodememory.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p"; }

# measure ENCODER SIZE [PHOTO]: "peak_mib wall_ms cpu_ms" medians of the runs.
measure() {
  local out=$work/runs.txt
  : >"$out"
  for _ in $(seq "$runs"); do build/bench/qdencodememory "$1" "$2" "$2" ${3:+"$3"} >>"$out"; done
  echo "$(field peak_beyond_bitmap_mib <"$out" | median) $(field wall_ms <"$out" | median) $(field cpu_ms <"$out" | median)"
}

contents=(landscape)
[ -f "$photo" ] && contents=(photo landscape)
table=$work/table.md
{
  echo "| page | content | qd peak MiB | libjpeg-turbo peak MiB | × libjpeg-turbo | qd wall ms | qd CPU ms | libjpeg-turbo wall ms | libjpeg-turbo CPU ms |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
  for size in 4000 12000; do
    for content in "${contents[@]}"; do
      source=""
      [ "$content" = photo ] && source=$photo
      read -r ours ours_ms ours_cpu < <(measure qd "$size" "$source")
      read -r theirs theirs_ms theirs_cpu < <(measure libjpeg "$size" "$source")
      ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')
      echo "| ${size}x${size} | $content | $ours | $theirs | $ratio | $ours_ms | $ours_cpu | $theirs_ms | $theirs_cpu |"
    done
  done
} >"$table"

render=""
if [ -f "$sample" ]; then
  /usr/bin/time -f "%M" -o "$work/render.rss" build/tools/qdrender --progressive "$sample" -o "$work/out" >/dev/null 2>&1
  page=$work/out/$(basename "$sample" .emf).jpg
  read -r width height < <(file "$page" | sed -n 's/.*, \([0-9]*\)x\([0-9]*\),.*/\1 \2/p')
  rendered=$(awk '{printf "%.0f", $1 / 1024}' "$work/render.rss")
  bitmap=$(awk -v w="$width" -v h="$height" 'BEGIN {printf "%.0f", w * h * 4 / 1048576}')
  # The page is larger than the engine decodes by default.
  libjpeg=$(QD_LIMIT_IMAGE_PIXELS=$((width * height)) build/bench/qdencodememory libjpeg "$width" "$height" "$page" |
    field peak_beyond_bitmap_mib)
  bound=$(awk -v b="$bitmap" -v l="$libjpeg" 'BEGIN {printf "%.0f", b + l}')
  render="qdrender --progressive on the largest page of the shared metafiles ($(basename "$sample"), ${width}x${height}): peak $rendered MiB, against the page bitmap ($bitmap MiB) plus libjpeg-turbo's peak for the page ($libjpeg MiB), $bound MiB: $(awk -v a="$rendered" -v b="$bound" 'BEGIN {printf "%.2f", a / b}') ×."
fi

section=$work/section.md
{
  echo "## Memory of progressive encoding"
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)."
  echo "\`build/bench/qdencodememory\` encodes one page (quality 80, 4:2:0) in a process of its own: the"
  echo "dandelions photograph tiled over it (mirrored every other tile) or the benchmark landscape."
  echo "Peak: the most resident memory the encode adds to the page bitmap (the high-water mark is"
  echo "reset once the page exists); medians of $runs runs; wall and CPU time (every thread) of the encode alone, on $(nproc) threads at most."
  echo
  cat "$table"
  echo
  echo "Both encoders hold the quantised coefficients of the whole image (2 bytes a coefficient,"
  echo "1.5 coefficients a pixel in 4:2:0: 412 MiB at 12000x12000), which a progressive datastream"
  echo "needs. Pages up to about 4 megapixels (the poster sizes) code all their scans at once and"
  echo "record each piece's symbols as tokens, replayed as codes once the scan's tables are fitted;"
  echo "larger pages code their scans in batches of about a quarter of the work, each scan counted"
  echo "and then coded again with its tables, each batch appended to the datastream when done, so"
  echo "that beyond the coefficients they hold only one batch's bits and the datastream."
  echo "Coding those scans twice costs time: large pages encode about 1.5 times slower than when"
  echo "every scan's tokens were held at once, and still faster than libjpeg-turbo."
  echo "Holding them took, beyond the bitmap, 660 MiB (photo) and 793 MiB (landscape) at"
  echo "12000x12000 and 72 and 90 MiB at 4000x4000, against libjpeg-turbo's 441-450 MiB and"
  echo "49-50 MiB (measured 2026-12-21 with the same program)."
  [ -n "$render" ] && { echo; echo "$render"; }
} >"$section"

bench/put_section.py docs/performance.md "$section" "<!-- encoder memory: begin (bench/encodememory.sh) -->" \
  "<!-- encoder memory: end -->" --append
cat "$section"
