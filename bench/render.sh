#!/usr/bin/env bash
# Times qdrender over a folder of metafiles (default ../shared/emf-samples) one file at a time
# (-j 1) and with every core (-j N), and LibreOffice's headless conversion of the same files to
# PNG, in one process and in N processes (a profile each, as bench/fidelity.sh runs it): wall
# and CPU time, the peak memory of all the processes of a run together, and for qdrender the
# pages' Mpixel/s. Prints the table and writes it into docs/performance.md, between the markers
# of its section (added at the end when missing; bench/posters.sh keeps the section).
#
#   bench/render.sh [FOLDER]
#   QD_THREADS=4 bench/render.sh     N = 4 (default: the machine's cores)
#   QD_JOBS=8 bench/render.sh        parallel jobs of the build
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
samples=$(realpath "${1:-$root/../shared/emf-samples}")
[ -d "$samples" ] || { echo "render: no folder $samples" >&2; exit 1; }
jobs=$(nproc)
if [ -n "${QD_THREADS:-}" ] && [ "$QD_THREADS" -lt "$jobs" ]; then jobs=$QD_THREADS; fi

bash scripts/setup --bench
bash scripts/setup --fidelity
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${QD_JOBS:-8}" --target qdrender >/dev/null

mapfile -t files < <(find "$samples" -maxdepth 1 -type f -iname '*.emf' | sort)
[ ${#files[@]} -gt 0 ] || { echo "render: no .emf file in $samples" >&2; exit 1; }
work=$(mktemp -d /tmp/qdrenderbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Runs a command and prints "wall_s cpu_s peak_mib": CPU time of the command and every process
# it waited for, peak memory of all its processes at once (their resident sets summed every
# 20 ms).
measure() {
  /usr/bin/python3 - "$@" <<'PY'
import os, subprocess, sys, time, threading
def tree_rss(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            pass
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return total
start = time.monotonic()
pid = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).pid
peak, done = 0, threading.Event()
def sample():
    global peak
    while not done.is_set():
        peak = max(peak, tree_rss(pid))
        time.sleep(0.02)
sampler = threading.Thread(target=sample)
sampler.start()
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
done.set()
sampler.join()
print("%.2f %.2f %.0f" % (wall, usage.ru_utime + usage.ru_stime, peak / 2**20))
PY
}

# The pixels of the JPEG and PNG files of a folder, in millions.
megapixels() {
  /usr/bin/python3 - "$1" <<'PY'
import os, struct, sys
total = 0
for name in os.listdir(sys.argv[1]):
    data = open(os.path.join(sys.argv[1], name), "rb").read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        w, h = struct.unpack(">II", data[16:24])
        total += w * h
        continue
    i = 2
    while i + 9 < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            total += w * h
            break
        i += 2 + length
print("%.1f" % (total / 1e6))
PY
}

# LibreOffice over a list of files, in one process with the profile of slot $1.
libreoffice_batch() {
  local slot=$1 out=$2
  shift 2
  timeout -k 5 1800 soffice "-env:UserInstallation=file://$work/lo-$slot" --headless --norestore \
    --convert-to png --outdir "$out" "$@" >/dev/null 2>&1 || true
}
# LibreOffice over the files in $2 processes at once, each with a share of them.
libreoffice_parallel() {
  local out=$1 n=$2
  shift 2
  printf '%s\0' "$@" | xargs -0 -n $(( ($# + n - 1) / n )) -P "$n" --process-slot-var=SLOT \
    bash -c 'libreoffice_batch "$SLOT" "$0" "$@"' "$out"
}
export -f libreoffice_batch libreoffice_parallel
export work

# Each LibreOffice profile is made once before the timing, as a user's already exists.
for slot in $(seq 0 $((jobs - 1))); do
  libreoffice_batch "$slot" "$work/warm" "${files[0]}" &
done
wait

results=$work/results.tsv
: >"$results"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in qdrender-j1 "qdrender-j$jobs" libreoffice-1 "libreoffice-$jobs"; do
  out=$work/out-$run
  mkdir -p "$out"
  case $run in
    qdrender-j*) cmd=("$root/build/tools/qdrender" -j "${run#qdrender-j}" "${files[@]}" -o "$out") ;;
    libreoffice-1) cmd=(bash -c 'libreoffice_batch 0 "$@"' _ "$out" "${files[@]}") ;;
    libreoffice-*) cmd=(bash -c 'libreoffice_parallel "$@"' _ "$out" "$jobs" "${files[@]}") ;;
  esac
  echo "render: $run" >&2
  read -r wall cpu peak < <(measure "${cmd[@]}")
  pages=$(find "$out" -type f | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$wall" "$cpu" "$peak" "$pages" "$(megapixels "$out")" >>"$results"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
mpix=$(awk -F'\t' '$1 == "qdrender-j1" {print $6}' "$results")
lo_mpix=$(awk -F'\t' '$1 == "libreoffice-1" {print $6}' "$results")

value() { awk -F'\t' -v r="$1" -v c="$2" '$1 == r {print $c}' "$results"; }
base=$(value qdrender-j1 2)
section=$work/section.md
{
  echo "<!-- render: begin (bench/render.sh) -->"
  echo "## Many files at once: qdrender -j"
  echo
  echo "\`qdrender\` over the ${#files[@]} metafiles of \`$(realpath --relative-to="$root/.." "$samples")\`" \
    "(at 96 dpi, baseline quality 90) one file at a time and $jobs at"
  echo "once, against LibreOffice's headless conversion of the same files to PNG (\`soffice --convert-to"
  echo "png\`), in one process and in $jobs (a profile each). Regenerate with \`bench/render.sh\`."
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(lscpu | sed -n 's/^Model name: *//p' | head -1)," \
    "$(nproc) processors, $jobs jobs; load average $load_before before and $load_after after (the"
  echo "machine is shared). One run each; wall and CPU time (user + system, of every process of"
  echo "the run), peak memory of all the run's processes together (resident sets summed every 20 ms)."
  echo
  echo "| run | wall s | CPU s | peak MiB | files written | Mpixel written | Mpixel/s (wall) | × qdrender -j 1 (wall) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  while IFS=$'\t' read -r run wall cpu peak pages written; do
    printf '| %s | %s | %s | %s | %s | %s | %.1f | %.2f |\n' "$run" "$wall" "$cpu" "$peak" "$pages" \
      "$written" "$(echo "$written / $wall" | bc -l)" "$(echo "$wall / $base" | bc -l)"
  done <"$results"
  echo
  printf -- '- Throughput of -j %s: %.2f × that of -j 1: at least 3 × %s.\n' "$jobs" \
    "$(echo "$base / $(value "qdrender-j$jobs" 2)" | bc -l)" \
    "$(if [ "$(echo "$base >= 3 * $(value "qdrender-j$jobs" 2)" | bc -l)" = 1 ]; then echo met; else echo "NOT met"; fi)"
  echo
  echo "Each worker is a process of its own, forked before the toolkit starts, and the largest"
  echo "pages are handed out first. The peak of -j N is the sum of the files in flight: the pages"
  echo "drawn at once are held to half of the memory available when the run starts (counted at"
  echo "8 bytes a page pixel); what a file takes beyond its page (large embedded bitmaps) is not"
  echo "counted. The wall time of -j N is bounded below by the slowest single file: a page is"
  echo "drawn on one core (only its encoding is spread over the cores). LibreOffice writes"
  echo "$lo_mpix Mpixel against our $mpix: it draws the largest frames at a size of its own."
  echo "<!-- render: end -->"
} >"$section"

/usr/bin/python3 - "$section" <<'PY'
import re, sys
section = open(sys.argv[1]).read().rstrip("\n")
doc = open("docs/performance.md").read()
begin, end = "<!-- render: begin (bench/render.sh) -->", "<!-- render: end -->"
if begin in doc:
    doc = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda m: section, doc, flags=re.S)
else:
    doc = doc.rstrip("\n") + "\n\n" + section + "\n"
open("docs/performance.md", "w").write(doc)
PY
cat "$section"
echo "wrote the section of docs/performance.md" >&2
