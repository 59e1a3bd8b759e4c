"""The built program without a terminal, against signals and the standard
streams: Ctrl-C (SIGINT) and every signal that ends a process, wherever the
run waits or works; signals ignored from the start; closed or failing
standard streams; the stream form of the messages; --help and --version."""
import os
import platform
import resource
import shlex
import signal
import subprocess
import time

import harness
from harness import (FifoWriter, FolderTest, OPENING, header, hex_bytes, run_detached,
                     start_detached, wait_until_waiting, USUAL_MIDI)

DIALOGUE = "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n"
AT40 = " " * 39  # the cursor stands where the last event showed
NOTE = hex_bytes("00903C40")  # what each "3C 40" under running status 90 gives

CRASH_SIGNALS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT, signal.SIGSYS,
                 signal.SIGTRAP]
ENDING_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                  signal.SIGALRM, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF]


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


ENDING_WRITE_MS = 250  # how long an ending run waits to write to the console


def wait_until_polling_for(pid, timeout_ms, within=2):
    """Waits until process `pid` sits in poll() with `timeout_ms` as its
    timeout (as /proc shows the system call, on x86-64 Linux); False once it
    has ended or `within` seconds passed."""
    deadline = time.time() + within
    while time.time() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return False
            with open(f"/proc/{pid}/syscall") as call:
                fields = call.read().split()
        except OSError:
            return False
        if fields[:1] == ["7"] and int(fields[3], 16) == timeout_ms:
            return True
        time.sleep(0.001)
    return False


class Signals(FolderTest):
    def trace_into_a_full_pipe(self):
        """Starts a trace of 5000 notes whose standard output is a pipe nobody
        reads, and returns the run once the trace waits on it, with the pipe's
        reading end."""
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)
        run = subprocess.Popen([harness.PROGRAM, "SONG", "/t"], cwd=self.folder.path, stdin=subprocess.DEVNULL,
                               stdout=writer, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(writer)
        wait_until_waiting(run.pid, "poll")
        return run, reader

    def signal_while_waiting_for_more(self, events, number):
        """Sends `number` to a run that has read `events` from a FIFO and waits
        for more; returns the ended run and its standard output."""
        fifo = self.fifo()
        run = start_detached(self.folder, ["SONG"], preexec=no_core_files)
        writer = FifoWriter(fifo, header() + events)
        wait_until_waiting(run.pid)
        run.send_signal(number)
        out, _ = run.communicate(timeout=10)
        writer.close()
        os.remove(fifo)
        return run, out

    def fifo(self):
        os.mkfifo(self.folder.path / "SONG.REC")
        return self.folder.path / "SONG.REC"

    def test_ctrl_c_while_the_input_fifo_waits_for_a_writer_gives_255(self):
        self.fifo()
        run = start_detached(self.folder, ["SONG"])
        wait_until_waiting(run.pid, "poll")
        run.send_signal(signal.SIGINT)
        out, _ = run.communicate(timeout=10)
        self.assertEqual((run.returncode, out.decode()), (255, "SONG.REC => SONG.MID\nCopyright:\n^C\n"))
        self.assertFalse(self.folder.exists("SONG.MID"))

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        for number in [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT]:
            with self.subTest(signal=number.name):
                fifo = self.fifo()
                run = start_detached(self.folder, ["SONG"], preexec=lambda: signal.signal(number, signal.SIG_IGN))
                wait_until_waiting(run.pid, "poll")
                run.send_signal(number)
                time.sleep(0.2)
                writer = FifoWriter(fifo, header())
                writer.close()
                out, _ = run.communicate(timeout=10)
                self.assertEqual((run.returncode, out.decode()), (0, DIALOGUE))
                self.assertEqual(self.folder.read("SONG.MID"), USUAL_MIDI)
                os.remove(fifo)

    def test_a_signal_while_the_input_waits_keeps_every_event_converted_so_far(self):
        events = hex_bytes("903C40") + hex_bytes("3C40") * 2999  # in the output buffer, not yet written
        for number in [signal.SIGINT] + ENDING_SIGNALS:
            with self.subTest(signal=number.name):
                run, out = self.signal_while_waiting_for_more(events, number)
                if number == signal.SIGINT:
                    self.assertEqual((run.returncode, out.decode()), (255, DIALOGUE + AT40 + "^C\n"))
                else:
                    self.assertEqual((run.returncode, out.decode()), (-number, DIALOGUE))
                self.assertEqual(self.folder.read("SONG.MID"), OPENING + NOTE * 3000)

    def test_ctrl_c_during_an_endless_conversion_ends_it_at_once(self):
        fifo = self.fifo()
        run = start_detached(self.folder, ["SONG"])
        writer = FifoWriter(fifo, header() + hex_bytes("903C40"), repeat=hex_bytes("3C40") * 65536)
        output = self.folder.path / "SONG.MID"
        harness.wait_for_size(output, 1 << 20)
        started = time.time()
        run.send_signal(signal.SIGINT)
        out, _ = run.communicate(timeout=10)
        elapsed = time.time() - started
        writer.close()
        self.assertEqual((run.returncode, out.decode()), (255, DIALOGUE + AT40 + "^C\n"))
        self.assertLess(elapsed, 0.5)
        with open(output, "rb") as midi:
            self.assertEqual(midi.read(len(OPENING)), OPENING)
        self.assertGreater(harness.assert_repeats(self, output, len(OPENING), NOTE), 1 << 20)

    def test_ctrl_c_while_the_trace_waits_on_a_full_pipe_ends_at_once_keeping_every_event(self):
        # Standard output is a pipe nobody reads: the trace fills it and waits.
        self.folder.write("SONG.REC", header() + hex_bytes("903C40") + hex_bytes("3C40") * 5000)
        run, reader = self.trace_into_a_full_pipe()
        started = time.time()
        run.send_signal(signal.SIGINT)
        run.wait(timeout=10)
        self.assertEqual(run.returncode, 255)
        self.assertLess(time.time() - started, 1)
        with os.fdopen(os.dup(reader), "rb") as pipe:
            shown = pipe.read().decode().split("\n")
        events = self.folder.read("SONG.MID")[len(OPENING):]
        self.assertEqual(events, (NOTE * (len(events) // 4 + 1))[:len(events)])
        # Each event is written before its trace line shows it; the last line may be cut.
        complete = shown[:-1].count(AT40 + "903C40")
        self.assertIn(len(events) // 4, [complete, complete + 1])
        self.assertGreater(complete, 100)

    def test_a_second_signal_while_the_interrupt_waits_to_show_ends_at_once(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40") + hex_bytes("3C40") * 5000)
        run, _ = self.trace_into_a_full_pipe()
        run.send_signal(signal.SIGINT)
        run.send_signal(signal.SIGTERM)
        run.wait(timeout=10)
        self.assertIn(run.returncode, [255, -signal.SIGTERM])
        events = self.folder.read("SONG.MID")[len(OPENING):]
        self.assertGreater(len(events), 400)
        self.assertEqual(events, (NOTE * (len(events) // 4 + 1))[:len(events)])

    def test_a_stop_while_a_failures_line_waits_on_a_full_pipe_ends_at_once_with_its_status(self):
        # The recording is cut inside its last record; standard error is a full
        # pipe that nobody reads, where the failure's line waits.
        events = hex_bytes("903C40") + hex_bytes("3C40") * 2999
        self.folder.write("SONG.REC", header() + events + hex_bytes("90"))
        for number in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal=number.name):
                reader, writer = os.pipe()
                self.addCleanup(os.close, reader)
                os.set_blocking(writer, False)
                try:
                    while True:
                        os.write(writer, b"x" * 4096)
                except BlockingIOError:
                    pass
                os.set_blocking(writer, True)
                run = subprocess.Popen([harness.PROGRAM, "-c", "", "SONG"], cwd=self.folder.path,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=writer,
                                       start_new_session=True)
                os.close(writer)
                wait_until_waiting(run.pid, "poll")
                started = time.time()
                run.send_signal(number)
                out, _ = run.communicate(timeout=10)
                self.assertLess(time.time() - started, 1)
                self.assertEqual((run.returncode, out.decode()), (100, DIALOGUE +
                                                                  "Runtime error 100 at 0002:0126.\n"))
                self.assertEqual(self.folder.read("SONG.MID"), OPENING + NOTE * 3000)

    def test_a_signal_once_the_interrupt_has_written_the_output_ends_by_that_signal_at_once(self):
        # The interrupt writes the output, then "^C" to a pipe nobody reads, in
        # the short waits of a run that is ending: a signal then ends it by itself.
        if platform.machine() != "x86_64" or os.environ.get("TAPEMILL_EMULATOR"):
            self.skipTest("reads the poll() call's timeout from /proc as x86-64 Linux numbers it")
        self.folder.write("SONG.REC", header() + hex_bytes("903C40") + hex_bytes("3C40") * 5000)
        for attempt in range(3):
            run, _ = self.trace_into_a_full_pipe()
            run.send_signal(signal.SIGINT)
            if not wait_until_polling_for(run.pid, ENDING_WRITE_MS):
                run.wait(timeout=10)  # the wait passed before it was seen: the machine is busy
                continue
            started = time.time()
            run.send_signal(signal.SIGTERM)
            run.wait(timeout=10)
            self.assertEqual(run.returncode, -signal.SIGTERM)
            self.assertLess(time.time() - started, 1)  # the status shows it did not wait; this, that it did not hang
            events = self.folder.read("SONG.MID")[len(OPENING):]
            self.assertEqual(events, (NOTE * (len(events) // 4 + 1))[:len(events)])
            return
        self.fail("the ending write's wait was never seen")

    def test_a_signal_that_means_a_fault_ends_by_that_signal_without_writing_the_output(self):
        events = hex_bytes("903C40") + hex_bytes("3C40") * 2999  # in the output buffer, not yet written
        # A sanitizer reports the faults it catches itself, and ends the process its own way.
        caught = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE] if harness.sanitized(harness.PROGRAM) else []
        for number in [number for number in CRASH_SIGNALS if number not in caught]:
            with self.subTest(signal=number.name):
                run, out = self.signal_while_waiting_for_more(events, number)
                self.assertEqual((run.returncode, out.decode()), (-number, DIALOGUE))
                self.assertLess(len(self.folder.read("SONG.MID")), len(OPENING) + len(events))

    def test_ctrl_c_while_a_long_message_is_read_ahead_keeps_what_was_written(self):
        # A message that never closes in a large sparse file: it is read ahead to its end.
        with open(self.folder.path / "SONG.REC", "wb") as f:
            f.write(header() + hex_bytes("903C40 F0"))
            f.truncate(1 << 34)
        run = start_detached(self.folder, ["SONG"])
        harness.wait_until_read(run.pid, self.folder.path / "SONG.REC", 1 << 26)  # reading ahead
        run.send_signal(signal.SIGINT)
        out, _ = run.communicate(timeout=10)
        self.assertEqual((run.returncode, out.decode()), (255, DIALOGUE + AT40 + "^C\n"))
        self.assertEqual(self.folder.read("SONG.MID"), OPENING + hex_bytes("00903C40 00F0"))


class StandardInput(FolderTest):
    def copyright_of(self, name):
        midi = self.folder.read(name)
        self.assertEqual(midi[27:30], hex_bytes("00FF02"))
        return midi[31:31 + midi[30]]

    def test_each_run_takes_one_line_of_a_shared_standard_input(self):
        self.folder.write("A.REC", header())
        self.folder.write("B.REC", header())
        answers = b"(c) first\n(c) second\nrest\n"
        both = f"{shlex.quote(harness.PROGRAM)} A; {shlex.quote(harness.PROGRAM)} B; cat"
        for how in ["a file", "a pipe"]:
            with self.subTest(how):
                with harness.answers_in(self.folder, how, answers) as stdin:
                    result = subprocess.run(["sh", "-c", both], cwd=self.folder.path, stdin=stdin,
                                            capture_output=True, start_new_session=True, timeout=60)
                self.assertEqual(result.returncode, 0)
                self.assertEqual((self.copyright_of("A.MID"), self.copyright_of("B.MID")),
                                 (b"(c) first", b"(c) second"))
                self.assertTrue(result.stdout.endswith(b"Tempo=120\nrest\n"), result.stdout)


class StandardStreams(FolderTest):
    RECORDING = header() + hex_bytes("903C40 F806 3E40 F0 7E7F0901 F7 803C00")

    def test_closed_standard_streams_are_never_taken_by_the_files(self):
        self.folder.write("SONG.REC", self.RECORDING)
        self.assertEqual(run_detached(self.folder, ["SONG", "PLAIN"]).returncode, 0)
        for closed in [0, 1, 2]:
            for trace in [[], ["/t"]]:
                with self.subTest(closed=closed, trace=trace):
                    result = run_detached(self.folder, ["SONG"] + trace, preexec=lambda: os.close(closed))
                    self.assertEqual(result.returncode, 0)
                    self.assertEqual(self.folder.read("SONG.MID"), self.folder.read("PLAIN.MID"))

    def test_a_failing_standard_output_stops_with_its_error(self):
        self.folder.write("SONG.REC", self.RECORDING)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([harness.PROGRAM, "SONG"], cwd=self.folder.path, stdin=subprocess.DEVNULL,
                                    stdout=full, stderr=subprocess.PIPE, start_new_session=True, timeout=60)
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stderr.decode(), "tapemill: cannot write to standard output: No space left on device\n")
        self.assertFalse(self.folder.exists("SONG.MID"))

    def test_a_long_name_is_announced_on_one_line(self):
        name = "take-" + "x" * 150
        self.folder.write(name + ".REC", header())
        result = run_detached(self.folder, [name])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode().split("\n")[0], f"{name}.REC => {name}.MID")

    def test_help_and_version_go_to_standard_output(self):
        result = run_detached(self.folder, ["--version"])
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, f"tapemill {harness.project_version()}\n"))
        result = run_detached(self.folder, ["--help"])
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.decode().startswith("Usage: tapemill filein[.REC] [fileout[.MID]] [/t]\n"))
        self.assertEqual(os.listdir(self.folder.path), [])


if __name__ == "__main__":
    harness.main()
