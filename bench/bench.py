#!/usr/bin/python3
"""Times tapemill against cp on generated recordings.

The dense recordings (1, 16, 64 and 256 MiB) are a performance: chords and
melody with running status, note-offs as velocity 0, sustain pedal, bursts of
pitch bend, timing records between most events, active sensing, and a
system-exclusive message every 256 KiB. Beside them, at 64 MiB: a recording
whose record kinds are drawn at random (new status or running status, timing
record or not), and a damaged copy of it (about one stream byte in 50
overwritten with a random byte, still ending with F8 00).

A periodic dense recording of 64 MiB repeats one chunk of 4096 steps: a
three-note chord under running status, a timing record, its three note-offs,
a timing record, with a controller and a pitch bend every 64 steps and a
45-byte system-exclusive message every 1024.

For every recording, cp and tapemill run in pairs on the same file on the same
disk, page cache warm, under two protocols: outputs removed before each run,
and outputs overwritten (each run finds the output of the one before). The
table gives the medians, the median of the pairs' ratios, the time per MiB and
tapemill's peak resident memory. With --against, an earlier build runs in the
same pairs and gets two columns.

usage: bench.py TAPEMILL [--sizes 1,16,64,256] [--runs N] [--folder DIR] [--against OLD] [--only KINDS]
"""
import argparse
import os
import random
import shutil
import statistics
import tempfile
import time

BLOCK = 1 << 20
CP = shutil.which("cp")
TIME = "/usr/bin/time"  # GNU time, Debian's package "time"
HEADER = bytes([120]) + b"\0" * 4 + b"BENCH\x9b".ljust(43, b"\0")
GM_ON = bytes.fromhex("F07E7F0901F7")


def performance_block(seed):
    """One MiB of recorded stream."""
    rng = random.Random(seed)
    out = bytearray()
    running = None

    def channel(status, *data):
        nonlocal running
        if status != running:
            out.append(status)
            running = status
        out.extend(data)

    def wait(clocks):
        while clocks > 0:
            out.extend((0xF8, min(clocks, 255)))
            clocks -= 255

    sounding = []
    while len(out) < BLOCK:
        if len(out) % (256 * 1024) < 64 and rng.random() < 0.05:
            out.extend(GM_ON if rng.random() < 0.5 else
                       bytes([0xF0, 0x43, 0x10]) + bytes(rng.randrange(128) for _ in range(96)) + b"\xf7")
        kind = rng.random()
        if kind < 0.55:  # a note or a chord
            root = rng.randrange(36, 84)
            for interval in ([0] if rng.random() < 0.6 else [0, 4, 7]):
                channel(0x90, root + interval, rng.randrange(40, 120))
                sounding.append(root + interval)
        elif kind < 0.85 and sounding:  # releases, as note-ons of velocity 0
            for _ in range(rng.randrange(1, len(sounding) + 1)):
                channel(0x90, sounding.pop(rng.randrange(len(sounding))), 0)
        elif kind < 0.90:  # sustain pedal
            channel(0xB0, 0x40, rng.choice((0, 127)))
        elif kind < 0.97:  # a bend on the bass channel
            for step in range(rng.randrange(4, 24)):
                channel(0xE1, 0, 64 + step)
                wait(1)
        elif kind < 0.99:
            out.append(0xFE)  # active sensing
        else:
            channel(0xC0 | rng.randrange(16), rng.randrange(128))
        wait(rng.choice((1, 1, 2, 3, 4, 6, 12, 24)))
    return bytes(out[:BLOCK])


def random_block(seed):
    """One MiB of records whose kinds follow no pattern."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < BLOCK:
        if rng.random() < 0.5:
            out.extend((0xF8, rng.randrange(1, 25)))
        if rng.random() < 0.3:
            out.append(rng.choice((0x90, 0x80, 0xB0, 0xE0, 0xC0)) | rng.randrange(16))
            if out[-1] & 0xE0 == 0xC0:
                out.append(rng.randrange(128))
                continue
        out.extend((rng.randrange(128), rng.randrange(128)))
    return bytes(out[:BLOCK])


def periodic_chunk(seed):
    """4096 steps of a regular pattern: a three-note chord under running
    status, a timing record, its three note-offs, a timing record; a
    controller and a pitch bend every 64 steps, a 45-byte system-exclusive
    message every 1024."""
    rng = random.Random(seed)
    out = bytearray()
    for step in range(4096):
        if step % 1024 == 0:
            out.extend(bytes([0xF0, 0x43, 0x10]) + bytes(rng.randrange(128) for _ in range(42)) + b"\xf7")
        if step % 64 == 0:
            out.extend((0xB0, 0x07, rng.randrange(128), 0xE0, 0, rng.randrange(128)))
        chord = [rng.randrange(36, 84) + interval for interval in (0, 4, 7)]
        out.append(0x90)
        for note in chord:
            out.extend((note, rng.randrange(40, 120)))
        out.extend((0xF8, rng.choice((1, 2, 3, 6))))
        out.append(0x80)
        for note in chord:
            out.extend((note, 0x40))
        out.extend((0xF8, rng.choice((1, 2, 3, 6))))
    return bytes(out)


def damaged(block, seed):
    """About one byte in 50 overwritten with a random byte."""
    rng = random.Random(seed)
    out = bytearray(block)
    for _ in range(len(out) // 50):
        out[rng.randrange(len(out))] = rng.randrange(256)
    # The damage may not end the stream early: no F8 00 inside it.
    return bytes(out).replace(b"\xf8\x00", b"\xf8\x01")


KINDS = {
    "dense": lambda seed: performance_block(seed),
    "random": lambda seed: random_block(seed),
    "damaged": lambda seed: damaged(random_block(seed), seed),
}


def write_recording(path, mebibytes, kind="dense"):
    if kind == "periodic":
        chunk = periodic_chunk(0)
        stream = (chunk * (mebibytes * BLOCK // len(chunk) + 1))[:mebibytes * BLOCK]
        blocks = [stream[i:i + BLOCK] for i in range(0, len(stream), BLOCK)]
    else:
        blocks = [KINDS[kind](seed) for seed in range(4)]
    with open(path, "wb") as f:
        # A note first, so the timing records count from the start; the
        # closing F7 and F8 00 end the stream whatever the damage left open.
        f.write(HEADER + b"\x90\x3c\x40")
        for i in range(mebibytes):
            f.write(blocks[i % len(blocks)])
        f.write(b"\xf7" + b"\xf8\x00" * 3)


def timed(command, folder):
    """Wall time and peak resident KiB of one run, through GNU time: a child of
    this interpreter would count the interpreter's own size in its peak."""
    report = os.path.join(folder, "time.txt")
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(TIME, [TIME, "-f", "%M", "-o", report] + command, os.environ,
                         file_actions=actions, setsid=True)
    _, status, _ = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{command} failed with {status}")
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


PROTOCOLS = (
    # Every output removed before each run: cp then copies into a new file in
    # the kernel, while tapemill's own writes of new pages cost more.
    ("removed", True),
    # The outputs of the run before are still there, as when a user converts
    # again: cp writes over its copy, tapemill erases its file and creates it.
    ("overwritten", False),
)


def median_ratio(numerators, denominators):
    return statistics.median(a / b for a, b in zip(numerators, denominators))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tapemill", type=os.path.abspath)
    parser.add_argument("--sizes", default="1,16,64,256")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--folder", default=None, help="where the files go (default: a temporary folder)")
    parser.add_argument("--against", type=os.path.abspath, default=None,
                        help="an earlier tapemill to time in the same pairs")
    parser.add_argument("--only", default=None, help="recording kinds to time, e.g. periodic,random")
    options = parser.parse_args()
    sizes = [int(size) for size in options.sizes.split(",")]
    recordings = ([("periodic", 64)] + [("dense", mib) for mib in sizes]
                  + [("random", 64), ("damaged", 64)])
    if options.only:
        recordings = [row for row in recordings if row[0] in options.only.split(",")]

    rows = []
    with tempfile.TemporaryDirectory(prefix="tapemill-bench-", dir=options.folder) as folder:
        copy = os.path.join(folder, "COPY.REC")
        converted = os.path.join(folder, "OUT.MID")
        for kind, mib in recordings:
            source = os.path.join(folder, f"B{mib}.REC")
            write_recording(source, mib, kind)
            with open(source, "rb") as f:
                while f.read(1 << 24):
                    pass  # into the page cache for every contender
            contenders = [("cp", [CP, source, copy], copy),
                          ("tapemill", [options.tapemill, source[:-4], converted[:-4]], converted)]
            if options.against:
                contenders.append(("earlier", [options.against, source[:-4], converted[:-4]], converted))
            for protocol, remove in PROTOCOLS:
                times = {name: [] for name, _, _ in contenders}
                peaks = []
                for run in range(options.runs + 1):  # the first run only makes the outputs
                    for name, command, output in contenders:
                        if remove and os.path.exists(output):
                            os.remove(output)
                        elapsed, peak = timed(command, folder)
                        if run > 0:
                            times[name].append(elapsed)
                            if name == "tapemill":
                                peaks.append(peak)
                for output in (copy, converted):
                    if os.path.exists(output):
                        os.remove(output)
                rows.append({"kind": kind, "mib": mib, "protocol": protocol, "peak": max(peaks),
                             "cp": statistics.median(times["cp"]),
                             "tapemill": statistics.median(times["tapemill"]),
                             "ratio": median_ratio(times["tapemill"], times["cp"]),
                             "earlier": statistics.median(times["earlier"]) if options.against else None,
                             "against": median_ratio(times["tapemill"], times["earlier"]) if options.against else None})
            os.remove(source)

    print(f"medians of {options.runs} runs in pairs; ratios are medians of the pairs' ratios")
    print(f"{'recording':>9} {'MiB':>5} {'outputs':>11} {'cp s':>8} {'tapemill s':>11} {'/ cp':>6} {'ms/MiB':>7}"
          f" {'peak KiB':>9}" + (f" {'earlier s':>10} {'/ earlier':>9}" if options.against else ""))
    for row in rows:
        print(f"{row['kind']:>9} {row['mib']:5d} {row['protocol']:>11} {row['cp']:8.4f} {row['tapemill']:11.4f}"
              f" {row['ratio']:6.2f} {1000 * row['tapemill'] / row['mib']:7.2f} {row['peak']:9d}"
              + (f" {row['earlier']:10.4f} {row['against']:9.2f}" if options.against else ""))

    def find(kind, mib, protocol="overwritten"):
        return next((row for row in rows if (row["kind"], row["mib"], row["protocol"]) == (kind, mib, protocol)),
                    None)

    def verdict(met):
        return "met" if met else "MISSED"

    print("goals, outputs overwritten:")
    for kind, limit in (("periodic", 2.0), ("dense", 2.6), ("random", 4.2)):
        row = find(kind, 64)
        if row:
            print(f"  {kind} 64 MiB: tapemill / cp = {row['ratio']:.2f} (at most {limit:.1f}): "
                  f"{verdict(row['ratio'] <= limit)}")
    random_row, damaged_row = find("random", 64), find("damaged", 64)
    if random_row and damaged_row:
        print(f"  damaged 64 MiB {damaged_row['tapemill']:.4f} s, random {random_row['tapemill']:.4f} s "
              f"(no slower): {verdict(damaged_row['tapemill'] <= random_row['tapemill'])}")
    row64, row256 = find("dense", 64), find("dense", 256)
    if row64 and row256:
        growth = row256["tapemill"] / (4 * row64["tapemill"])
        print(f"  dense 256 MiB {row256['tapemill']:.4f} s = {growth:.2f} x 4 x the 64 MiB time "
              f"(within 10 %): {verdict(abs(growth - 1) <= 0.10)}")
    peaks = [row["peak"] for row in rows]
    print(f"  peak memory from {min(peaks)} to {max(peaks)} KiB (flat: within 1024 KiB): "
          f"{verdict(max(peaks) - min(peaks) <= 1024)}")
    if options.against:
        slowest = max(rows, key=lambda row: row["against"])
        print(f"  against the earlier build: at most {slowest['against']:.2f} x its time "
              f"({slowest['kind']} {slowest['mib']} MiB, outputs {slowest['protocol']}; no recording slower): "
              f"{verdict(slowest['against'] <= 1.0)}")


if __name__ == "__main__":
    main()
