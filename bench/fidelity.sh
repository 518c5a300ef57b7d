#!/usr/bin/env bash
# Renders every metafile of a folder three ways, with qdrender (records -> items -> raster
# engine), with our own player (bench/emfplay: PlayEnhMetaFile onto a bitmap) and with
# LibreOffice Draw (headless), compares them on the picture frame at one size, and writes
# side-by-side sheets, a CSV of the figures and docs/fidelity.md (bench/fidelity.py does the
# pictures and the document; the reasons come from bench/fidelity-reasons.tsv).
#
#   bench/fidelity.sh [FOLDER]              the metafiles; default ../shared/emf-samples
#     --build DIR                           the build folder of qdrender and emfplay (default
#                                           build/, configured and built when it is this tree's)
#     --qdrender PATH                       measure this qdrender instead of the build's
#     --out DIR                             sheets and CSV (default build/fidelity)
#     --doc FILE                            the document (default docs/fidelity.md)
#   QD_JOBS=N                               files rendered at once (default 5)
#   TIMEOUT=S                               seconds each renderer gets per file (default 120)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '8,15p' "$root/bench/fidelity.sh" | sed 's/^# \{0,1\}//' >&2; exit 2; }

samples=$root/../shared/emf-samples
build=$root/build
qdrender=""
out=""
doc=$root/docs/fidelity.md
while [ $# -gt 0 ]; do
  case $1 in
    --build) [ $# -ge 2 ] || usage; build=$(realpath -m "$2"); shift 2 ;;
    --qdrender) [ $# -ge 2 ] || usage; qdrender=$(realpath "$2"); shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$(realpath -m "$2"); shift 2 ;;
    --doc) [ $# -ge 2 ] || usage; doc=$(realpath -m "$2"); shift 2 ;;
    -h|--help) usage ;;
    -*) echo "fidelity: unknown option '$1'" >&2; usage ;;
    *) samples=$1; shift ;;
  esac
done
[ -d "$samples" ] || { echo "fidelity: no folder $samples" >&2; exit 1; }
samples=$(realpath "$samples")
cd "$root"
out=${out:-$build/fidelity}
jobs=${QD_JOBS:-5}
timeout=${TIMEOUT:-120}

bash scripts/setup --fidelity
if [ "$build" = "$root/build" ]; then
  cmake -S . -B build -G Ninja -DQD_BUILD_BENCH=ON >/dev/null
  cmake --build build -j "$jobs" --target qdrender emfplay >/dev/null
fi
qdrender=${qdrender:-$build/tools/qdrender}
player=$build/bench/emfplay
for program in "$qdrender" "$player"; do
  [ -x "$program" ] || { echo "fidelity: no program $program" >&2; exit 1; }
done

# The commit the measured qdrender was built from (marked when its tree had changes).
cache=$(dirname "$(dirname "$qdrender")")/CMakeCache.txt
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null || true)
commit="an unknown commit"
if [ -n "$source_dir" ] && git -C "$source_dir" rev-parse HEAD >/dev/null 2>&1; then
  subject=$(git -C "$source_dir" log -1 --format=%s | cut -c1-60)
  commit="$(git -C "$source_dir" rev-parse --short=10 HEAD) ($subject...)"
  if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
    commit="$commit with uncommitted changes"
  fi
fi

mapfile -t files < <(find "$samples" -maxdepth 1 -type f -iname '*.emf' | sort)
[ ${#files[@]} -gt 0 ] || { echo "fidelity: no .emf file in $samples" >&2; exit 1; }

work=$(mktemp -d /tmp/qdfidelity.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -rf "$out/sheets"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export work root qdrender player timeout

# One file, three renders into $work/NAME/: qd.jpg, player.png and lo.png, each with a log of
# what the renderer said. A renderer that fails or runs out of time leaves only its log.
render_one() {
  local file=$1 name dir size width height
  name=$(basename "${file%.*}")
  dir=$work/$name
  mkdir -p "$dir/qd" "$dir/lo"

  # qdrender and the player draw the frame at twice the common size, resampled down to it
  # like LibreOffice's page, so that every renderer is smoothed alike.
  if size=$(/usr/bin/python3 "$root/bench/fidelity.py" size "$file" 2); then
    read -r width height <<<"$size"
    # qdrender writes the page even when it reports a bad record (exit status 1).
    timeout -k 5 "$timeout" "$qdrender" --quality 95 --width "$width" --height "$height" "$file" \
      -o "$dir/qd" >"$dir/qd.log" 2>&1 || echo "exit status $?" >>"$dir/qd.log"
    [ -f "$dir/qd/$name.jpg" ] && mv "$dir/qd/$name.jpg" "$dir/qd.jpg"
    timeout -k 5 "$timeout" "$player" "$file" "$dir/player.png" "$width" "$height" \
      >"$dir/player.log" 2>&1 || echo "exit status $?" >>"$dir/player.log"
  else
    echo "no picture frame in the header" | tee "$dir/qd.log" >"$dir/player.log"
  fi

  # Each parallel slot has a LibreOffice profile of its own, outside the user's.
  timeout -k 5 "$timeout" soffice "-env:UserInstallation=file://$work/lo-${QD_FIDELITY_SLOT:-0}" \
    --headless --norestore --convert-to png --outdir "$dir/lo" "$file" >"$dir/lo.log" 2>&1 ||
    echo "exit status $?" >>"$dir/lo.log"
  [ -f "$dir/lo/$name.png" ] && mv "$dir/lo/$name.png" "$dir/lo.png"
  echo "$name" >&2
  return 0
}
export -f render_one

echo "fidelity: rendering ${#files[@]} files of $samples with $qdrender, $player and" \
  "LibreOffice ($jobs at once)" >&2
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" --process-slot-var=QD_FIDELITY_SLOT \
  bash -c 'render_one "$1"' _ 2>"$work/progress.log"

/usr/bin/python3 bench/fidelity.py measure "$work" "$out" "$jobs" "${files[@]}"
/usr/bin/python3 bench/fidelity.py report "$out/fidelity.csv" bench/fidelity-reasons.tsv "$doc" \
  "$commit" "$(realpath --relative-to="$root" --relative-base="$(dirname "$root")" "$samples")"
echo "fidelity: $out/fidelity.csv, $out/sheets/, $doc" >&2
