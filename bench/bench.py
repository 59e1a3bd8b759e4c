#!/usr/bin/python3
"""Times tapemill against cp on generated recordings of 1, 16, 64 and 256 MiB.

Each recording is a dense performance: chords and melody with running status,
note-offs as velocity 0, sustain pedal, bursts of pitch bend, timing records
between most events, active sensing, and a system-exclusive message every
256 KiB. For every size, cp and tapemill run in pairs on the same file on the
same disk (page cache warm, outputs removed before each run); the table gives
the medians, their ratio, the time per MiB and tapemill's peak resident memory.

usage: bench.py TAPEMILL [--sizes 1,16,64,256] [--runs N] [--folder DIR]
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


def write_recording(path, mebibytes):
    blocks = [performance_block(seed) for seed in range(4)]
    with open(path, "wb") as f:
        f.write(HEADER + b"\x90\x3c\x40")
        for i in range(mebibytes):
            f.write(blocks[i % len(blocks)])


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tapemill", type=os.path.abspath)
    parser.add_argument("--sizes", default="1,16,64,256")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--folder", default=None, help="where the files go (default: a temporary folder)")
    options = parser.parse_args()
    sizes = [int(size) for size in options.sizes.split(",")]

    rows = []
    with tempfile.TemporaryDirectory(prefix="tapemill-bench-", dir=options.folder) as folder:
        for mib in sizes:
            source = os.path.join(folder, f"B{mib}.REC")
            write_recording(source, mib)
            with open(source, "rb") as f:
                while f.read(1 << 24):
                    pass  # into the page cache for both contenders
            copies, converts, peaks = [], [], []
            for _ in range(options.runs):
                for name in ("COPY.REC", "OUT.MID"):
                    if os.path.exists(os.path.join(folder, name)):
                        os.remove(os.path.join(folder, name))
                copies.append(timed([CP, source, os.path.join(folder, "COPY.REC")], folder)[0])
                elapsed, peak = timed([options.tapemill, source[:-4], os.path.join(folder, "OUT")], folder)
                converts.append(elapsed)
                peaks.append(peak)
            os.remove(source)
            rows.append((mib, statistics.median(copies), statistics.median(converts), max(peaks)))

    print(f"{'MiB':>5} {'cp s':>8} {'tapemill s':>11} {'ratio':>6} {'ms/MiB':>7} {'peak KiB':>9}")
    for mib, copy, convert, peak in rows:
        print(f"{mib:5d} {copy:8.4f} {convert:11.4f} {convert / copy:6.2f} {1000 * convert / mib:7.2f} {peak:9d}")

    by_size = {row[0]: row for row in rows}
    if 64 in by_size:
        ratio = by_size[64][2] / by_size[64][1]
        print(f"64 MiB: tapemill / cp = {ratio:.2f} (goal at most 2.00): {'met' if ratio <= 2 else 'MISSED'}")
    linear = [row for row in rows if row[0] >= 16]
    if len(linear) >= 2:
        per_mib = [row[2] / row[0] for row in linear]
        middle = statistics.median(per_mib)
        spread = max(abs(value / middle - 1) for value in per_mib)
        print(f"time per MiB from 16 MiB on within {100 * spread:.0f} % of its median "
              f"(goal 25 %): {'met' if spread <= 0.25 else 'MISSED'}")
    if 1 in by_size and 256 in by_size:
        growth = by_size[256][3] - by_size[1][3]
        print(f"peak memory {by_size[1][3]} KiB at 1 MiB, {by_size[256][3]} KiB at 256 MiB: "
              f"growth {growth} KiB (goal at most 1024, and under 8192 KiB): "
              f"{'met' if growth <= 1024 and by_size[256][3] < 8192 else 'MISSED'}")


if __name__ == "__main__":
    main()
