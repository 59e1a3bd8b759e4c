"""Shared pieces of the end-to-end tests: the built program, recordings, and
runs without a terminal (in a new session, so /dev/tty cannot be opened)."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None  # the built tapemill, from the command line


def header(tempo_byte=120, tempo_field=b"", title_field=b"T\x9b"):
    return bytes([tempo_byte]) + tempo_field.ljust(4, b"\0") + title_field.ljust(43, b"\0")


def hex_bytes(text):
    return bytes.fromhex(text)


USUAL_MIDI = hex_bytes(
    "4D546864 00000006 0000 0001 0060"   # MThd, format 0, one track, 96 ticks
    "4D54726B 0000001C"                  # MTrk, 28 bytes
    "00FF030154 00FF0200"                # title T, empty copyright
    "00FF5804040218 08"                  # 4/4
    "00FF510307A120"                     # 120 beats per minute
    "00FF2F00")                          # End of Track


class Folder:
    """A scratch folder; names are relative to it."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="tapemill-e2e-")
        self.path = pathlib.Path(self._dir.name)

    def write(self, name, data):
        (self.path / name).write_bytes(data)

    def read(self, name):
        return (self.path / name).read_bytes()

    def exists(self, name):
        return os.path.lexists(self.path / name)

    def close(self):
        self._dir.cleanup()


def run_detached(folder, arguments, stdin=b"", preexec=None, timeout=60, program=None):
    """Runs tapemill in `folder` with no controlling terminal."""
    return subprocess.run([program or PROGRAM] + arguments, cwd=folder.path, input=stdin,
                          capture_output=True, start_new_session=True,
                          preexec_fn=preexec, timeout=timeout)


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.close()


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
