#!/usr/bin/python3
"""The picture side of bench/fidelity.sh: the common size of a metafile's renders, the figures
that compare them, the side-by-side sheets and the generated docs/fidelity.md.

  fidelity.py size FILE.emf FACTOR       prints FACTOR times the common size: WIDTH HEIGHT
  fidelity.py measure WORK OUT JOBS FILE.emf...
                                         compares the renders of WORK (one folder per file),
                                         writes OUT/sheets/NAME.png and OUT/fidelity.csv
  fidelity.py report OUT/fidelity.csv REASONS.tsv DOC.md COMMIT SAMPLES
                                         writes the document: how to run, the distribution and
                                         every file's figures with the reason kept in REASONS.tsv

Every render is put on the picture frame (the header's rclFrame, in .01 mm; its bounds when the
frame is empty) at one size and turned grey: SIZE pixels on the long side, or the frame at the
screen's resolution (SCREEN_DPI) when that is smaller, so that a small picture is judged at the
size it is shown at rather than blown up. The figure of two renders is the share of 8 x 8 blocks
whose mean grey differs by more than 24 levels.
"""
import csv
import multiprocessing
import os
import struct
import sys
import textwrap

from PIL import Image, ImageChops, ImageDraw

# The pages of today's qdrender can be larger than Pillow's guard against decompression bombs;
# they are our own renders, held to qdrender's own limit.
Image.MAX_IMAGE_PIXELS = 250_000_000

SIZE = 512          # the long side of the common size, at most
SCREEN_DPI = 96.0   # the resolution a picture's own size is shown at
MIN_SIZE = 32       # the long side of the common size, at least
SHEET_SIZE = 256    # a sheet's pictures, at least, on their long side
BLOCK = 8           # pixels of a block's side
LEVELS = 24         # a block differs when its mean grey differs by more than this
CLOSE, FAIR = 5.0, 20.0   # per cent: close up to CLOSE, fair up to FAIR, poor beyond

# LibreOffice Draw opens a metafile on its default page (at 96 dpi in the exported PNG) and
# places it there at its own size, centred, or fitted into the page within margins of 1 cm
# when it is larger.
LO_DPI = 96.0
LO_MARGIN_MM = 10.0

RENDERERS = (("qd", "ours (qdrender)"), ("player", "player (emfplay)"), ("lo", "LibreOffice"))
PAIRS = (("qd", "lo"), ("qd", "player"), ("player", "lo"))


def frame_mm(path):
    """The picture frame's width and height in millimetres, from the header; the bounds (device
    pixels, as they stand) when the frame is empty; None when the header is unreadable."""
    with open(path, "rb") as f:
        head = f.read(40)
    if len(head) < 40 or struct.unpack("<I", head[:4])[0] != 1:
        return None
    bounds = struct.unpack("<4i", head[8:24])
    frame = struct.unpack("<4i", head[24:40])
    w, h = (frame[2] - frame[0]) / 100.0, (frame[3] - frame[1]) / 100.0
    if w > 0 and h > 0:
        return w, h
    w, h = bounds[2] - bounds[0] + 1, bounds[3] - bounds[1] + 1
    return (w, h) if w > 0 and h > 0 else None


def fit(w, h, long_side):
    scale = long_side / max(w, h)
    return max(1, round(w * scale)), max(1, round(h * scale))


def common_long_side(mm):
    return min(SIZE, max(MIN_SIZE, round(max(mm) * SCREEN_DPI / 25.4)))


def common_size(mm, factor=1):
    return fit(*mm, factor * common_long_side(mm))


def on_white(image):
    image = image.convert("RGBA")
    white = Image.new("RGBA", image.size, "white")
    return Image.alpha_composite(white, image).convert("RGB")


def libreoffice_frame(page, mm):
    """The box of Draw's page where the picture lies (see LO_DPI and LO_MARGIN_MM)."""
    px_per_mm = LO_DPI / 25.4
    w, h = mm[0] * px_per_mm, mm[1] * px_per_mm
    room_w = max(1.0, page.width - 2 * LO_MARGIN_MM * px_per_mm)
    room_h = max(1.0, page.height - 2 * LO_MARGIN_MM * px_per_mm)
    if w > room_w or h > room_h:
        scale = min(room_w / w, room_h / h)
        w, h = w * scale, h * scale
    left, top = (page.width - w) / 2, (page.height - h) / 2
    return (round(left), round(top), round(left + w), round(top + h))


def failure(log, path):
    """What a renderer's log says of its failure: its last message (without the program's and
    the file's names), or that it ran out of time."""
    lines = [l.strip() for l in open(log, errors="replace")] if os.path.exists(log) else []
    status = [l for l in lines if l.startswith("exit status ")]
    if status and status[-1] in ("exit status 124", "exit status 137"):
        return "ran out of time"
    messages = [l for l in lines if l and not l.startswith("exit status ") and "javaldx" not in l]
    if not messages:
        return status[-1] if status else "no picture written"
    message = messages[-1]
    for prefix in ("qdrender: ", "emfplay: ", path + ": "):
        if message.startswith(prefix):
            message = message[len(prefix):]
    return message


def load_render(folder, key, path, mm):
    """The render of one renderer on the frame at the common size, or the reason it is missing."""
    log = os.path.join(folder, key + ".log")
    picture = os.path.join(folder, key + (".jpg" if key == "qd" else ".png"))
    if not os.path.exists(picture):
        return None, failure(log, path)
    if mm is None:
        return None, "no picture frame in the header"
    try:
        image = on_white(Image.open(picture))
        if key == "lo":
            image = image.crop(libreoffice_frame(image, mm))
        return image.resize(common_size(mm), Image.LANCZOS), None
    except Exception as error:  # a damaged picture counts as a failed render
        return None, "unreadable picture: %s" % error


def differing_share(a, b):
    """Per cent of the 8 x 8 blocks whose mean grey differs by more than LEVELS."""
    ga = a.convert("L").reduce(BLOCK)
    gb = b.convert("L").reduce(BLOCK)
    histogram = ImageChops.difference(ga, gb).histogram()
    return 100.0 * sum(histogram[LEVELS + 1:]) / (ga.width * ga.height)


def sheet(name, renders, missing, figures, size):
    """Ours | player | LibreOffice on one picture, with the figures beneath; small renders
    enlarged a whole number of times (each pixel a square) to be seen."""
    times = max(1, SHEET_SIZE // max(size))
    size = (size[0] * times, size[1] * times)
    pad, head, foot = 8, 18, 34
    out = Image.new("RGB", (3 * size[0] + 4 * pad, size[1] + head + foot + 2 * pad),
                    (200, 200, 200))
    draw = ImageDraw.Draw(out)
    for i, (key, label) in enumerate(RENDERERS):
        x = pad + i * (size[0] + pad)
        draw.text((x, pad), label, fill="black")
        image = renders.get(key)
        if image is None:
            panel = Image.new("RGB", size, (235, 215, 215))
            why = textwrap.fill(missing[key], width=max(20, size[0] // 7))
            ImageDraw.Draw(panel).text((6, 6), "no picture:\n" + why, fill="black")
            image = panel
        out.paste(image.resize(size, Image.NEAREST), (x, pad + head))
    text = "%s   ours/LibreOffice %s   ours/player %s   player/LibreOffice %s" % (
        name, *(figure_text(figures[p]) for p in PAIRS))
    draw.text((pad, pad + head + size[1] + 8), text, fill="black")
    return out


def figure_text(value):
    return "-" if value is None else "%.1f %%" % value


def measure_one(args):
    work, out, path = args
    name = os.path.splitext(os.path.basename(path))[0]
    folder = os.path.join(work, name)
    mm = frame_mm(path)
    renders, missing = {}, {}
    for key, _ in RENDERERS:
        renders[key], missing[key] = load_render(folder, key, path, mm)
    figures = {}
    for a, b in PAIRS:
        ra, rb = renders.get(a), renders.get(b)
        figures[(a, b)] = differing_share(ra, rb) if ra is not None and rb is not None else None
    size = common_size(mm) if mm else (SIZE, SIZE)
    sheet(name, renders, missing, figures, size).save(os.path.join(out, "sheets", name + ".png"))
    row = {"file": os.path.basename(path)}
    for a, b in PAIRS:
        value = figures[(a, b)]
        row["%s_%s" % (a, b)] = "" if value is None else "%.1f" % value
    for key, _ in RENDERERS:
        row[key + "_failed"] = missing[key] or ""
    return row


def measure_safely(args):
    """measure_one, with a failure of the comparison itself reported in the file's row."""
    try:
        return measure_one(args)
    except Exception as error:
        row = {"file": os.path.basename(args[2])}
        row.update({key + "_failed": "not compared: %s" % error for key, _ in RENDERERS})
        return row


def measure(work, out, jobs, files):
    os.makedirs(os.path.join(out, "sheets"), exist_ok=True)
    with multiprocessing.Pool(jobs) as pool:
        rows = pool.map(measure_safely, [(work, out, f) for f in files])
    fields = ["file"] + ["%s_%s" % p for p in PAIRS] + [k + "_failed" for k, _ in RENDERERS]
    with open(os.path.join(out, "fidelity.csv"), "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=fields, restval="")
        writer.writeheader()
        writer.writerows(sorted(rows, key=lambda r: r["file"]))


# ---------------------------------------------------------------------------------------------
# The document
# ---------------------------------------------------------------------------------------------

HOW_TO_RUN = """\
# Metafile fidelity

How the pages `qdrender` makes of real metafiles (records → items → raster engine) compare with
what our own player (`PlayEnhMetaFile` drawing the file straight onto a bitmap: `bench/emfplay`)
and LibreOffice Draw make of the same files. Generated by `bench/fidelity.sh`; the reasons come
from `bench/fidelity-reasons.tsv`, kept by hand.

## Running it

    bench/fidelity.sh                       # every file of ../shared/emf-samples, build/
    bench/fidelity.sh FOLDER                # another set of metafiles
    bench/fidelity.sh --build DIR           # the qdrender and emfplay of another build folder
    bench/fidelity.sh --qdrender PATH       # another qdrender (the player still from the build)
    bench/fidelity.sh --out DIR             # sheets and CSV elsewhere (default build/fidelity)
    QD_JOBS=8 bench/fidelity.sh             # parallel renders (default 5)

It installs what it needs first (`scripts/setup --fidelity`: LibreOffice Draw, Pillow) and
builds `qdrender` and `emfplay`. Each file is rendered three ways, each with a time limit
(`qdrender` and the player 120 s, LibreOffice 120 s, with a private profile, headless); a file
that fails in one renderer is reported as such. Every render is then put on the picture frame
at one size and turned grey: the frame's aspect, {size} pixels on the long side or the frame at
{dpi:g} dpi when that is smaller (a small picture is judged at the size it is shown at, not
blown up). `qdrender` and the player draw the frame at twice that size, LibreOffice at its own
(its picture cut out of the page it places it on), and each is resampled down to it alike
(Lanczos), so no renderer is judged with its lines smoothed and another without. The figure of two
renders is the share of {block} × {block} blocks whose mean grey differs by more than {levels}
levels: close up to {close:g} %, fair up to {fair:g} %, poor beyond.

The output folder holds `fidelity.csv` (the figures, and what failed) and `sheets/NAME.png`
(ours | player | LibreOffice, side by side, the figures beneath). After a change, rerun the
script: the figures are measured anew, the reasons stay; give a reason in
`bench/fidelity-reasons.tsv` (file, whose fault, what) to every file that is not close. The
figures of earlier engines, to compare with, are kept by hand in `bench/fidelity-earlier.md`.
"""


def grade(value):
    if value is None:
        return "failed"
    return "close" if value <= CLOSE else "fair" if value <= FAIR else "poor"


def read_reasons(path):
    reasons = {}
    if os.path.exists(path):
        with open(path, newline="") as f:
            for row in csv.reader(f, delimiter="\t"):
                if row and not row[0].startswith("#") and len(row) >= 3:
                    reasons[row[0]] = (row[1], row[2])
    return reasons


def number(text):
    return float(text) if text else None


def worst(row):
    """Ours against the farther of LibreOffice and the player; beyond 100 when not measured."""
    values = [number(row["qd_lo"]), number(row["qd_player"])]
    return max((v for v in values if v is not None), default=101.0)


def report(csv_path, reasons_path, doc_path, commit, samples):
    with open(csv_path, newline="") as f:
        rows = list(csv.DictReader(f))
    reasons = read_reasons(reasons_path)
    lines = [HOW_TO_RUN.format(size=SIZE, dpi=SCREEN_DPI, block=BLOCK, levels=LEVELS, close=CLOSE,
                               fair=FAIR)]
    lines.append("## Figures\n")
    lines.append("Measured on `%s`: %d files of `%s`.\n" % (commit, len(rows), samples))
    lines.append("| | close | fair | poor | no figure (a render failed) |")
    lines.append("|---|---:|---:|---:|---:|")
    for (a, b), label in ((("qd", "lo"), "ours against LibreOffice"),
                          (("qd", "player"), "ours against the player"),
                          (("player", "lo"), "the player against LibreOffice")):
        grades = [grade(number(r["%s_%s" % (a, b)])) for r in rows]
        lines.append("| %s | %d | %d | %d | %d |" % (
            label, *(grades.count(g) for g in ("close", "fair", "poor", "failed"))))
    failed = {key: sum(1 for r in rows if r[key + "_failed"]) for key, _ in RENDERERS}
    lines.append("\nFiles a renderer could not draw: ours %d, the player %d, LibreOffice %d "
                 "(what each said is in the CSV).\n" % (
                     failed["qd"], failed["player"], failed["lo"]))
    # Figures of earlier engines, kept by hand beside the reasons, to compare with.
    earlier = os.path.join(os.path.dirname(reasons_path), "fidelity-earlier.md")
    if os.path.exists(earlier):
        with open(earlier) as f:
            lines.append(f.read().rstrip("\n") + "\n")

    not_close = [r for r in rows if worst(r) > CLOSE]
    lines.append("## Every file that is not close\n")
    lines.append("Ours further than %g %% from LibreOffice or the player, the furthest first. "
                 "Whose fault: *ours* (qdrender's "
                 "page is wrong), *libreoffice* or *player* (that renderer is wrong), "
                 "*unclaimed* (content the import does not claim to draw), *damaged* (a file "
                 "damaged on purpose: no renderer is right).\n" % CLOSE)
    whose_counts = {}
    for r in not_close:
        whose = reasons.get(r["file"], ("not yet looked at", ""))[0]
        whose_counts[whose] = whose_counts.get(whose, 0) + 1
    lines.append("By whose fault: %s.\n" % ", ".join(
        "%s %d" % item for item in sorted(whose_counts.items(), key=lambda i: -i[1])))
    lines.append("| file | ours/LO | ours/player | player/LO | whose | why |")
    lines.append("|---|---:|---:|---:|---|---|")

    without = 0
    for r in sorted(not_close, key=worst, reverse=True):
        whose, why = reasons.get(r["file"], ("", ""))
        if not why:
            without += 1
            failures = ["%s: %s" % (k, r[k + "_failed"]) for k, _ in RENDERERS if r[k + "_failed"]]
            why = "not yet looked at" + (" (" + "; ".join(failures) + ")" if failures else "")
        lines.append("| `%s` | %s | %s | %s | %s | %s |" % (
            short_name(r["file"]), cell(r["qd_lo"]), cell(r["qd_player"]), cell(r["player_lo"]),
            whose, why.replace("|", "\\|")))
    if without:
        lines.append("\nFiles without a reason yet in `bench/fidelity-reasons.tsv`: %d.\n"
                     % without)

    close = sorted(short_name(r["file"]) for r in rows if worst(r) <= CLOSE)
    lines.append("\n## Close files\n")
    lines.append("Ours within %g %% of both LibreOffice and the player (%d): %s.\n" % (
        CLOSE, len(close), ", ".join("`%s`" % n for n in close) if close else "none"))
    with open(doc_path, "w") as f:
        f.write("\n".join(lines))


def short_name(file):
    return os.path.splitext(file)[0]


def cell(text):
    return "–" if not text else text + " %"


def main(argv):
    if len(argv) == 4 and argv[1] == "size":
        mm = frame_mm(argv[2])
        if mm is None:
            return 1
        print(*common_size(mm, int(argv[3])))
        return 0
    if len(argv) >= 5 and argv[1] == "measure":
        measure(argv[2], argv[3], int(argv[4]), argv[5:])
        return 0
    if len(argv) == 7 and argv[1] == "report":
        report(*argv[2:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
