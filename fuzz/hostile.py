#!/usr/bin/env python3
"""Runs the hostile inputs of docs/robustness.md through the real tools.

Each input is made here (or taken from tests/data/fuzz-regressions/) and handed to qdrender
(metafiles) or qdposter (photographs) of a Release build, once under GNU time -v and once under
`ulimit -v 300000`. Every case must end within 5 seconds and 1 GiB, with a page written or a
message (exit status 1) both times. Writes the table of what each took to OUT (markdown), which
fuzz/report.sh puts into the page; the exit status is 1 when a case broke its bounds.

  fuzz/hostile.py BUILD OUT       e.g. fuzz/hostile.py build build/hostile.md
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

SECONDS, KIB = 5.0, 1 << 20
ADDRESS_SPACE_KIB = 300000
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REGRESSIONS = os.path.join(ROOT, "tests", "data", "fuzz-regressions")
PHOTOS = os.path.join(ROOT, "..", "shared", "photos")


def emf(records, width=200, height=100, counted_bytes=None):
    """A metafile of a 96-dpi frame of width x height pixels holding records (type, words)."""
    body = b"".join(struct.pack("<II", t, 8 + 4 * len(w)) + struct.pack("<%dI" % len(w), *(x & 0xFFFFFFFF for x in w))
                    for t, w in records)
    eof = struct.pack("<5I", 14, 20, 0, 16, 20)
    size = 88 + len(body) + len(eof)
    header = struct.pack("<2I4i4i2I2I2HIII2i2i", 1, 88, 0, 0, width - 1, height - 1, 0, 0,
                         width * 2540 // 96, height * 2540 // 96, 0x464D4520, 0x10000,
                         counted_bytes or size, len(records) + 2, 8, 0, 0, 0, 0, 1920, 1440,
                         508, 381)
    return header + body + eof


def words(data):
    data += b"\0" * (-len(data) % 4)
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def font_records(count):
    """count fonts of distinct face names that no machine has, each selected and used."""
    records = []
    for i in range(count):
        face = ("Nofont%05d" % i).encode("utf-16-le").ljust(64, b"\0")
        logfont = struct.pack("<5i8B", -20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face
        records.append((82, [1] + words(logfont)))
        records.append((37, [1]))
        text = "Ab".encode("utf-16-le")
        # EMR_EXTTEXTOUTW: bounds, graphics mode, scales, then EMRTEXT with the string at 76.
        records.append((84, [0, 0, 199, 99, 1, 0, 0, 10, 50, 2, 76, 0, 0, 0, 0, 0, 0] +
                        words(text)))
    return records


def cases(work):
    """(name, damage, tool, argument builder) for every case; files are written into work."""
    def file(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def sparse(name, head, size):
        path = file(name, head)
        os.truncate(path, size)
        return path

    box = [10, 10, 90, 90]
    jpeg_regressions = sorted(os.listdir(os.path.join(REGRESSIONS, "fuzz_jpeg")))
    metafile_regressions = [os.path.join(REGRESSIONS, d, f) for d in ("fuzz_emf", "fuzz_import")
                            for f in sorted(os.listdir(os.path.join(REGRESSIONS, d)))]
    photo = os.path.join(PHOTOS, "medium-800x600-picos-de-europa-Berasategi-CC-BY-4.0.jpg")
    out = []
    for name in jpeg_regressions:
        out.append(("JPEG", name, "qdposter",
                    lambda n=name: os.path.join(REGRESSIONS, "fuzz_jpeg", n)))
    if os.path.exists(photo):
        def corrupt():
            data = bytearray(open(photo, "rb").read())
            # Bits flipped in the entropy-coded data, never making or breaking a marker.
            for i in range(len(data) // 3, len(data) // 3 + 2000, 7):
                if 0xFF not in data[i - 1:i + 2] and data[i] != 0xEF:
                    data[i] ^= 0x10
            return file("corrupt.jpg", bytes(data))
        out.append(("JPEG", "corrupt entropy data after the first rows", "qdposter", corrupt))
    out += [
        ("JPEG", "`/dev/zero`", "qdposter", lambda: "/dev/zero"),
        ("JPEG", "`/dev/urandom`", "qdposter", lambda: "/dev/urandom"),
        ("JPEG", "an endless pipe (`yes`)", "qdposter", lambda: "|yes"),
        ("JPEG", "a sparse file of 2 GiB behind a valid start of image", "qdposter",
         lambda: sparse("sparse.jpg", b"\xff\xd8\xff\xe0\0\x10JFIF\0\1\1\0\0\1\0\1\0\0",
                        2 << 30)),
    ]
    for path in metafile_regressions:
        out.append(("EMF", os.path.basename(path), "qdrender", lambda p=path: p))
    out += [
        ("EMF", "a header counting 1 GiB on a sparse file of 1 GiB", "qdrender",
         lambda: sparse("sparse.emf", emf([], counted_bytes=1 << 30), 1 << 30)),
        ("EMF", "`/dev/zero`", "qdrender", lambda: "/dev/zero"),
        ("EMF", "nothing but save records (8 MB of them)", "qdrender",
         lambda: file("saves.emf", emf([(33, [])] * (1 << 20)))),
        ("EMF", "one page-sized pie repeated 10 000 times", "qdrender",
         lambda: file("pies.emf", emf([(47, [0, 0, 199, 99, 0, 50, 199, 50])] * 10000))),
        ("EMF", "4000 ellipse outlines 100 times the page", "qdrender",
         lambda: file("ellipses.emf",
                      emf([(42, [-10000, -5000, 10199, 5099])] * 4000))),
        ("EMF", "20 000 fonts of distinct unknown face names", "qdrender",
         lambda: file("fonts.emf", emf(font_records(20000)))),
        ("EMF", "a bitmap record whose embedded JPEG picture does not decode", "qdrender",
         lambda: file("bitmap.emf", emf([
             (39, [1, 0, 0x0000FF, 0]), (37, [1]), (43, box),
             (81, [92, 10, 107, 89, 92, 10, 0, 0, 4, 4, 80, 40, 120, 8, 0, 0x00CC0020, 16, 80,
                   40, 4, 4, 1, 4, 8, 0, 0, 0, 0] + words(b"notajpeg"))]))),
    ]
    return out


def run(tool, build, argument, work, limit_address_space):
    """Runs the case; returns (status, seconds, peak KiB, first message line, pages)."""
    out = tempfile.mkdtemp(dir=work)
    binary = os.path.join(build, "tools", tool)
    if tool == "qdposter":
        source = "/dev/stdin" if argument.startswith("|") else argument
        command = "%s --photo '%s' --out '%s'" % (binary, source, out)
        if argument.startswith("|"):
            command = "%s | %s" % (argument[1:], command)
    else:
        command = "%s '%s' -o '%s'" % (binary, argument, out)
    if limit_address_space:
        command = "ulimit -v %d; %s" % (ADDRESS_SPACE_KIB, command)
    timed = "/usr/bin/time -v -o %s/time bash -c %s" % (out, quote(command))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        done = subprocess.run(["bash", "-c", timed], capture_output=True, timeout=60, env=env)
        status, err = done.returncode, done.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return (None, 60.0, 0, "did not end in 60 s", 0)
    report = open(os.path.join(out, "time")).read()
    elapsed = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", report)
    hours = float(elapsed.group(1) or 0)
    seconds = hours * 3600 + float(elapsed.group(2)) * 60 + float(elapsed.group(3))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
    pages = len([f for f in os.listdir(out) if f.endswith(".jpg")])
    lines = [l for l in err.splitlines() if l.strip() and not l.startswith("\t")
             and "Command exited" not in l]
    return (status, seconds, peak, lines[0] if lines else "", pages)


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def main():
    build, table = sys.argv[1], sys.argv[2]
    failed = False
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for kind, damage, tool, make in cases(work):
            argument = make()
            plain = run(tool, build, argument, work, False)
            limited = run(tool, build, argument, work, True)
            bounded = all(r[0] in (0, 1) and r[1] <= SECONDS and r[2] <= KIB and
                          (r[4] > 0 or (r[0] == 1 and r[3])) for r in (plain, limited))
            failed |= not bounded
            folder = os.path.dirname(argument) + "/"
            message = plain[3]
            if folder.startswith((work, REGRESSIONS)):
                message = message.replace(folder, "")
            message = message.replace("|", "\\|")
            if len(message) > 160:
                message = message[:157] + "..."
            answer = ("%d page(s)" % plain[4] if plain[4] else "no page") + \
                (", `%s`" % message if message else "")
            same = limited[0] == plain[0] and limited[4] == plain[4]
            rows.append("| %s | %s | `%s` | %s | %.2f | %d | %s, %.2f s, %d MiB | %s |" % (
                kind, damage, tool, plain[0], plain[1], plain[2] // 1024,
                "same answer" if same else "exit %s, %d page(s)" % (limited[0], limited[4]),
                limited[1], limited[2] // 1024,
                answer + ("" if bounded else " **out of bounds**")))
            print(rows[-1], flush=True)
    with open(table, "w") as f:
        f.write("| Input | Damage | Tool | Exit | Seconds | Peak MiB | Under `ulimit -v 300000` "
                "| Answer |\n|---|---|---|---:|---:|---:|---|---|\n")
        f.write("\n".join(rows) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
