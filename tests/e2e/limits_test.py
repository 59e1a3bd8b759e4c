"""The built program on messages longer than a Standard MIDI File event can
hold, in bounded memory, and on memory that runs out."""
import os
import resource
import subprocess
import threading

import harness
from harness import FolderTest, OPENING, header, hex_bytes, sanitized

LONGEST_PART = 0x0FFFFFFF  # what one variable-length quantity holds


def quantity(data, at):
    """A variable-length quantity at `at`: (value, the offset after it)."""
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = value << 7 | byte & 0x7F
        if byte < 0x80:
            return value, at


def track_events(midi):
    """The track's events as (delta, kind, bytes): a small reader of its own."""
    assert midi[:14] == hex_bytes("4D546864 00000006 0000 0001 0060") and midi[14:18] == b"MTrk"
    assert int.from_bytes(midi[18:22], "big") == len(midi) - 22
    events, at, running = [], 22, None
    while at < len(midi):
        delta, at = quantity(midi, at)
        kind = midi[at]
        if kind == 0xFF:
            length, start = quantity(midi, at + 2)
            events.append((delta, midi[at + 1], midi[start:start + length]))
            at = start + length
        elif kind in (0xF0, 0xF7):
            length, start = quantity(midi, at + 1)
            events.append((delta, kind, midi[start:start + length]))
            at = start + length
        else:
            size = 2 if kind & 0xE0 == 0xC0 else 3
            events.append((delta, kind, midi[at + 1:at + size]))
            at += size
    return events


def run_measured(folder, arguments, preexec=None, errors=False):
    """Runs the program detached; returns (status, standard output, peak resident
    KiB), and with `errors` standard error too. GNU time measures the peak: a
    child of this interpreter would count the interpreter's own pages until it
    starts the program."""
    report = folder.path / "peak.txt"
    result = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", str(report), harness.PROGRAM] + arguments,
                            cwd=folder.path, stdin=subprocess.DEVNULL, capture_output=True,
                            start_new_session=True, preexec_fn=preexec, timeout=120)
    peak = int(report.read_text().split()[-1])
    report.unlink()
    if errors:
        return result.returncode, result.stdout.decode(), peak, result.stderr.decode()
    return result.returncode, result.stdout.decode(), peak


def address_space_limit(kib):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))


class LongMessages(FolderTest):
    def sparse_recording(self, message_length, before=b"", after=hex_bytes("903C40")):
        """A recording holding one message of zeros (F7 included) in a sparse file."""
        with open(self.folder.path / "SONG.REC", "wb") as f:
            f.write(header() + before + b"\xf0")
            f.seek(message_length - 1, os.SEEK_CUR)
            f.write(b"\xf7" + after)

    def test_a_message_of_two_to_the_28_bytes_or_more_is_divided_losslessly(self):
        length = (1 << 28) + 5
        self.sparse_recording(length)
        status, out, peak = run_measured(self.folder, ["SONG"])
        self.assertEqual(status, 0, out)
        self.assertLess(peak, 16 * 1024)  # not held whole
        events = track_events(self.folder.read("SONG.MID"))
        self.assertEqual([(delta, kind, len(data)) for delta, kind, data in events[4:]],
                         [(0, 0xF0, LONGEST_PART), (0, 0xF7, length - LONGEST_PART), (0, 0x90, 2), (0, 0x2F, 0)])
        first, rest = events[4][2], events[5][2]
        self.assertEqual(first.count(0), LONGEST_PART)
        self.assertEqual(rest, bytes(length - LONGEST_PART - 1) + b"\xf7")

    def test_a_long_message_from_a_file_needs_no_memory_for_itself(self):
        if sanitized(harness.PROGRAM):
            self.skipTest("AddressSanitizer reserves more address space than the limit")
        length = 120 << 20
        self.sparse_recording(length)
        status, out, _ = run_measured(self.folder, ["SONG"], preexec=address_space_limit(150000))
        self.assertEqual(status, 0, out)
        events = track_events(self.folder.read("SONG.MID"))
        self.assertEqual([(kind, len(data)) for _, kind, data in events[4:6]], [(0xF0, length), (0x90, 2)])

    def test_memory_that_runs_out_for_a_message_from_a_pipe_stops_the_run(self):
        if sanitized(harness.PROGRAM):
            self.skipTest("AddressSanitizer reserves more address space than the limit")
        # A pipe cannot be read twice: its message is held, and here cannot be.
        os.mkfifo(self.folder.path / "SONG.REC")

        def write():
            try:
                with open(self.folder.path / "SONG.REC", "wb") as fifo:
                    fifo.write(header() + hex_bytes("903C40 F0"))
                    block = bytes(1 << 20)
                    for _ in range(200):
                        fifo.write(block)
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        status, out, _, errors = run_measured(self.folder, ["SONG"], preexec=address_space_limit(150000),
                                              errors=True)
        writer.join(timeout=30)
        self.assertEqual((status, out), (12, "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n"
                                             "Runtime error 012 at 0002:01A8.\n"))
        self.assertEqual(errors, "tapemill: out of memory holding a system-exclusive message read from SONG.REC\n")
        self.assertEqual(self.folder.read("SONG.MID"), OPENING + hex_bytes("00903C40 00F0"))


if __name__ == "__main__":
    harness.main()
