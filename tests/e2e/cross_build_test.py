"""A cross-built program (under the emulator in TAPEMILL_EMULATOR) writes
byte for byte what the host's build writes, with the same messages and exit
status: the example, generated performances across both 128 KiB buffers'
edges, recordings that are cut, and plain noise after a header.

usage: cross_build_test.py CROSS_TAPEMILL HOST_TAPEMILL"""
import os
import pathlib
import random
import subprocess
import sys
import unittest

import harness
from harness import FolderTest, header, run_detached

HOST_PROGRAM = None
EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "SONG.REC"
COPYRIGHT = "(c) 2026 \u00e9t\u00e9 \u6f22\u5b57\n".encode()
SEVEN_BITS = bytes(i & 0x7F for i in range(256))


def performance(rng, events):
    """MIDI bytes as a recorder takes them: channel messages with and without
    running status, timing records, system-exclusive messages short and long,
    real-time bytes between them, then the closing timing record."""
    out = bytearray()
    for _ in range(events):
        kind = rng.random()
        if kind < 0.5:
            out.append(rng.choice([0x80, 0x90, 0xA0, 0xB0, 0xE0]) | rng.randrange(16))
            for _ in range(rng.randrange(1, 4)):   # running status after the first
                out += bytes([rng.randrange(128), rng.randrange(128)])
        elif kind < 0.6:
            out += bytes([rng.choice([0xC0, 0xD0]) | rng.randrange(16), rng.randrange(128)])
        elif kind < 0.85:
            out += bytes([0xF8, rng.randrange(1, 256)])
        elif kind < 0.95:
            out += bytes([rng.choice([0xFE, 0xFA, 0xFC, 0xF2, 0xF3, 0xF6])])
        else:
            length = rng.choice([3, 40, 1000]) if rng.random() < 0.999 else 300000
            out += b"\xf0" + rng.randbytes(length).translate(SEVEN_BITS) + b"\xf7"
    return bytes(out) + b"\xf8\x00"


def recordings():
    rng = random.Random(20261222)
    yield "example", EXAMPLE.read_bytes()
    for events in (50, 5000, 60000):
        yield f"performance of {events} events", header() + performance(rng, events)
    whole = header() + performance(rng, 20000)
    for cut in (47, 48, 1000, len(whole) // 2, len(whole) - 1):
        yield f"cut at {cut} of {len(whole)}", whole[:cut]
    for seed in range(3):
        noise = random.Random(seed).randbytes(300000)
        yield f"noise {seed}", header(90) + noise


class SameBytes(FolderTest):
    def test_every_recording_gives_the_host_builds_bytes_messages_and_status(self):
        for name, recording in recordings():
            with self.subTest(recording=name):
                self.folder.write("SONG.REC", recording)
                cross = run_detached(self.folder, ["SONG", "CROSS"], stdin=COPYRIGHT, timeout=300)
                host = subprocess.run([HOST_PROGRAM, "SONG", "HOST"], cwd=self.folder.path, input=COPYRIGHT,
                                      capture_output=True, start_new_session=True, timeout=60)
                self.assertEqual(cross.returncode, host.returncode)
                self.assertEqual(cross.stdout, host.stdout.replace(b"HOST", b"CROSS"))
                self.assertEqual(cross.stderr, host.stderr.replace(b"HOST", b"CROSS"))
                self.assertEqual(self.folder.exists("CROSS.MID"), self.folder.exists("HOST.MID"))
                if self.folder.exists("HOST.MID"):
                    self.assertEqual(self.folder.read("CROSS.MID"), self.folder.read("HOST.MID"))
                for output in ("CROSS.MID", "HOST.MID"):
                    if self.folder.exists(output):
                        os.remove(self.folder.path / output)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: cross_build_test.py CROSS_TAPEMILL HOST_TAPEMILL (make check-linux-arm64 gives both)")
    harness.PROGRAM = harness.emulated(os.path.abspath(sys.argv.pop(1)))
    HOST_PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
