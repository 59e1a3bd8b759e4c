"""Shared pieces of the end-to-end tests: the built program, recordings, and
runs without a terminal (in a new session, so /dev/tty cannot be opened)."""
import atexit
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = None  # the built tapemill, from the command line


def project_version():
    """The version CMakeLists.txt gives the project, which --version tells."""
    text = (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"^project\(tapemill VERSION ([0-9.]+)", text, re.MULTILINE).group(1)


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
# What the usual header gives before the first event, the length not yet patched.
OPENING = USUAL_MIDI[:18] + bytes(4) + USUAL_MIDI[22:46]


# Every stop the program decides on a command line: the arguments ("/"
# between folders), standard output ("\n" line ends) and standard error, or
# None where the pointer to --help is the command line's tests' to hold. The
# system's words stand in braces, named by what the system met: {missing},
# {directory}, {controls} (a name with control characters that no file has).
# Each system's tests run the one table in their own separator and line end.
STOPS = [
    ([], "TAPEMILL filein[.REC]\n", None),
    ([".REC"], "Bad Input File Name !\n", 'tapemill: .REC: bad input name: its file name starts with "."\n'),
    (["recs/.song"], "Bad Input File Name !\n",
     'tapemill: recs/.song: bad input name: its file name starts with "."\n'),
    (["SONG", ".MID"], "SONG.REC => SONG.MID\nBad Output File Name !\n",
     'tapemill: .MID: bad output name: its file name starts with "."\n'),
    (["MISSING"], "MISSING.REC => MISSING.MID\nInput File not exists !\n",
     "tapemill: cannot open MISSING.REC: {missing}\n"),
    (["FOLDER"], "FOLDER.REC => FOLDER.MID\nInput File not exists !\n",
     "tapemill: cannot open FOLDER.REC: {directory}\n"),
    (["recs/\x1b]0;x\x07"], "recs/?]0;x?.REC => recs/?]0;x?.MID\nInput File not exists !\n",
     "tapemill: cannot open recs/?]0;x?.REC: {controls}\n"),
]


def run_stop_table(test, run, separator="/", line_end="\n", reasons=None):
    """Runs every row of STOPS in `test.folder` through `run(folder, arguments)`:
    status 1, the two streams, and no output file. `reasons` gives the
    system's words for the names in braces; without them the line on standard
    error is held up to the words."""
    test.folder.write("SONG.REC", header())
    (test.folder.path / "FOLDER.REC").mkdir()
    for arguments, output, errors in STOPS:
        arguments = [argument.replace("/", separator) for argument in arguments]
        with test.subTest(arguments=arguments):
            result = run(test.folder, arguments)
            test.assertEqual((result.returncode, result.stdout.decode()),
                             (1, output.replace("/", separator).replace("\n", line_end)))
            if errors is not None:
                errors = errors.replace("/", separator).replace("\n", line_end)
                shown = result.stderr.decode()
                words = re.search(r"\{(\w+)\}", errors)
                if words and reasons:
                    errors = errors.replace(words.group(0), reasons[words.group(1)])
                elif words:
                    errors, shown = errors[:words.start()], shown[:words.start()]
                test.assertEqual(shown, errors)
            test.assertFalse(test.folder.exists("SONG.MID"))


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


def start_detached(folder, arguments, stdin=subprocess.DEVNULL, preexec=None, program=None):
    """Starts tapemill in `folder` with no controlling terminal; returns the Popen."""
    return subprocess.Popen([program or PROGRAM] + arguments, cwd=folder.path, stdin=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, preexec_fn=preexec)


def wait_until_waiting(pid, wchan=None, timeout=10):
    """Waits until the process sleeps (in a kernel routine whose name holds
    `wchan`, when the kernel names it)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        state = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        where = pathlib.Path(f"/proc/{pid}/wchan").read_text()
        if state == "S" and (wchan is None or wchan in where or where in ("0", "")):
            time.sleep(0.2)  # sleeping for good, not between two reads
            return
        time.sleep(0.02)
    raise AssertionError(f"process {pid} never waited")


def wait_until_read(pid, path, size, timeout=30):
    """Waits until process `pid` has read file `path` past byte `size` (its
    descriptor's position, as the kernel shows it)."""
    deadline = time.time() + timeout
    target = os.path.realpath(path)
    while time.time() < deadline:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") != target:
                    continue
                position = int(pathlib.Path(f"/proc/{pid}/fdinfo/{fd}").read_text().split()[1])
            except (OSError, ValueError):
                continue
            if position > size:
                return
        time.sleep(0.02)
    raise AssertionError(f"process {pid} never read {path} past byte {size}")


class FifoWriter:
    """Writes `data` into the FIFO `path` from a thread, then `repeat` again
    and again if given (a recording that never ends), `pause` seconds apart so
    that an endless run writes megabytes, not gigabytes, and keeps the FIFO
    open (the reader waits for more) until close()."""

    def __init__(self, path, data, repeat=None, pause=0.01):
        self.path, self.data, self.repeat, self.pause = path, data, repeat, pause
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._write, daemon=True)
        self.thread.start()

    def _write(self):
        try:
            with open(self.path, "wb", buffering=0) as fifo:
                fifo.write(self.data)
                while self.repeat and not self.done.wait(self.pause):
                    fifo.write(self.repeat)
                self.done.wait()
        except BrokenPipeError:
            pass

    def close(self):
        self.done.set()
        self.thread.join(timeout=10)


def answers_in(folder, how, answers):
    """Standard input holding `answers`, as "a file" in `folder` or as "a pipe"
    whose bytes are all there before the first read; open for reading."""
    if how == "a file":
        folder.write("answers.txt", answers)
        return open(folder.path / "answers.txt", "rb")
    reader, writer = os.pipe()
    os.write(writer, answers)
    os.close(writer)
    return os.fdopen(reader, "rb")


def wait_for_size(path, size, timeout=10):
    """Waits until the file at `path` holds more than `size` bytes."""
    deadline = time.time() + timeout
    while not (os.path.exists(path) and os.path.getsize(path) > size):
        if time.time() > deadline:
            raise AssertionError(f"{path} never grew past {size} bytes")
        time.sleep(0.02)


def assert_repeats(test, path, start, unit):
    """Holds the file at `path` from byte `start` on to `unit` again and again
    (the last one may be cut), a megabyte at a time; returns how many bytes
    that is."""
    chunk = unit * ((1 << 20) // len(unit))
    length = 0
    with open(path, "rb") as file:
        file.seek(start)
        while True:
            part = file.read(len(chunk))
            if not part:
                return length
            if part != chunk[:len(part)]:
                at = next(i for i, (got, wanted) in enumerate(zip(part, chunk)) if got != wanted)
                test.fail(f"byte {start + length + at} is {part[at]:02X}, not {chunk[at]:02X}")
            length += len(part)



def _found_by_windows_build(name):
    """A program the Windows build's configuration found: from the tests'
    environment under ctest, otherwise from that build's cache; "" when neither
    has it."""
    if os.environ.get(name):
        return os.environ[name]
    cache = pathlib.Path(__file__).resolve().parents[2] / "build" / "windows" / "CMakeCache.txt"
    if cache.is_file():
        found = re.search(rf"^{name}:FILEPATH=(.*)$", cache.read_text(), re.MULTILINE)
        if found and not found.group(1).endswith("-NOTFOUND"):
            return found.group(1)
    return ""


WINE = _found_by_windows_build("TAPEMILL_WINE")
WINESERVER = _found_by_windows_build("TAPEMILL_WINESERVER")


def start_wine(wine):
    """Starts one wineserver that stays for the whole run (`wineserver -k` ends
    it), and with it Wine's background processes, whose standard streams must
    not be a test's pipes or terminal: they would outlive the program there."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 start_new_session=True, timeout=300)
    os.environ.setdefault("WINEDEBUG", "-all")  # Wine's diagnostics would land on the screens
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")  # no offer to install them
    prefix = os.environ.get("WINEPREFIX")
    if prefix:
        os.makedirs(prefix, exist_ok=True)
    subprocess.run([WINESERVER, "-p"], **quiet)
    subprocess.run([wine, "cmd", "/c", "exit"], **quiet)


def sanitized(program):
    """True for a build under AddressSanitizer, which address-space limits break."""
    return b"__asan_init" in pathlib.Path(program).read_bytes()


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.close()


def emulated(program):
    """For a cross-built program, a script that runs it under the emulator
    named in TAPEMILL_EMULATOR (qemu-aarch64 and its options), in a folder any
    user can reach, as a copy of the program must be; else `program`."""
    emulator = shlex.split(os.environ.get("TAPEMILL_EMULATOR", ""))
    if not emulator:
        return program
    folder = tempfile.mkdtemp(prefix="tapemill-emulated-")
    atexit.register(shutil.rmtree, folder, True)
    os.chmod(folder, 0o755)
    shutil.copy(program, f"{folder}/tapemill.elf")
    script = pathlib.Path(folder) / "tapemill"
    script.write_text(f'#!/bin/sh\nexec {shlex.join(emulator + [folder + "/tapemill.elf"])} "$@"\n')
    script.chmod(0o755)
    return str(script)


def main():
    global PROGRAM
    PROGRAM = emulated(os.path.abspath(sys.argv.pop(1)))
    unittest.main(verbosity=2)
