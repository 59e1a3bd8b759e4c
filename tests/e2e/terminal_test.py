"""The built program in a real terminal emulator (tmux, 80 x 25, UTF-8): the
dialogue, line editing, the interrupt key, signals, the trace, and the
terminal's modes after every way out."""
import os
import shlex
import signal
import subprocess
import time

import harness
from harness import FifoWriter, FolderTest, OPENING, header, hex_bytes, USUAL_MIDI

AT40 = " " * 39
SLOW_TEMPO_LINE = "tapemill: SONG.REC: tempo 3 is too slow for a MIDI file, whose slowest is 4"
SERVERS = iter(range(1000000))


class Terminal:
    """One tmux server of our own with one 80 x 25 pane running a command."""

    def __init__(self, folder, command, columns=80, rows=25, job_control=False):
        self.folder = folder
        self.socket = f"tapemill-test-{os.getpid()}-{next(SERVERS)}"
        # The shell records the terminal's modes around the run, the program's
        # process number and its exit status. It outlives a Ctrl-C sent to the
        # program (the terminal signals both) by trapping it; the program does
        # not inherit a trap, as it would an ignored signal.
        # With job control the program runs as a job of its own, which a stop
        # signal stops (the shell's own group would ignore it); the shell then
        # records the modes and brings it back with fg once the test says so.
        run = shlex.quote(f"echo $$ > pid; exec {command}")
        script = (f"trap : INT; ulimit -c 0; cd {shlex.quote(str(folder.path))}; stty -g > modes.before; "
                  f"{'set -m; ' if job_control else ''}sh -c {run}; s=$?; "
                  "while [ $s = 148 ]; do stty -g > modes.stopped; "
                  "while [ ! -e resume ]; do sleep 0.05; done; rm resume; fg > /dev/null; s=$?; done; "
                  "echo $s > status; stty -g > modes.after; sleep 600")
        self.size = rows
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "bash", "-c", script)

    def tmux(self, *arguments):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(arguments),
                              check=True, capture_output=True, text=True, env=environment).stdout

    def modes(self):
        """The pane's terminal modes now, as stty -g gives them."""
        tty = self.tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()
        with open(tty) as terminal:
            return subprocess.run(["stty", "-g"], stdin=terminal, check=True, capture_output=True).stdout

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", "-t", "0", *(["-l"] if literal else []), *keys)
        time.sleep(0.25)  # longer than the wait that tells an Esc from an escape sequence

    def bytes(self, data):
        """Sends raw bytes, as a terminal would pass them on."""
        self.tmux("send-keys", "-t", "0", "-H", *[f"{byte:02x}" for byte in data])
        time.sleep(0.25)

    def rows(self):
        lines = self.tmux("capture-pane", "-p", "-t", "0").split("\n")[:self.size]
        return [line.rstrip() for line in lines] + [""] * (self.size - len(lines))

    def wait_for(self, text, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if any(text in row for row in self.rows()):
                return
            time.sleep(0.05)
        raise AssertionError(f"{text!r} never appeared:\n" + "\n".join(self.rows()))

    def status(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.folder.exists("modes.after"):
                return int(self.folder.read("status"))
            time.sleep(0.05)
        raise AssertionError("the program did not end:\n" + "\n".join(self.rows()))

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class Shell(Terminal):
    """One tmux pane running an interactive shell with job control, driven by
    typing command lines at its prompt, "$ "."""

    def __init__(self, folder, columns=80, rows=25):
        self.folder = folder
        self.socket = f"tapemill-test-{os.getpid()}-{next(SERVERS)}"
        self.size = rows
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "-c", str(folder.path),
                  "env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i")
        self.wait_for("$")
        self.type("ulimit -c 0; stty -g > modes.before")

    def type(self, line):
        self.keys(line, literal=True)
        self.keys("Enter")

    def status(self, timeout=10):
        """The status the test's last line recorded with `echo $? > status; stty -g > modes.after`."""
        return super().status(timeout)


class JobControl(FolderTest):
    """Ctrl-Z, bg, fg and kill as a user of an interactive shell types them."""

    def shell(self):
        t = Shell(self.folder)
        self.addCleanup(t.close)
        return t

    def program(self, *arguments):
        return " ".join(shlex.quote(word) for word in [harness.PROGRAM] + list(arguments))

    def assert_modes_restored(self):
        self.assertEqual(self.folder.read("modes.after"), self.folder.read("modes.before"))

    def copyright_of(self, midi):
        self.assertEqual(midi[27:30], hex_bytes("00FF02"))
        return midi[31:31 + midi[30]]

    def test_kill_of_a_job_stopped_at_the_prompt_ends_it_at_once(self):
        self.folder.write("SONG.REC", header())
        t = self.shell()
        # A shell of the job records the program's status: it outlives the SIGTERM by
        # trapping it, which the program does not inherit (an ignored signal it would).
        t.type("sh -c " + shlex.quote(f"trap : TERM; {self.program('SONG')}; echo $? > status"))
        t.wait_for("Copyright:")
        t.keys("ab", literal=True)
        t.keys("C-z")
        t.wait_for("Stopped")
        t.type("kill %1; wait %1; stty -g > modes.after")
        self.assertEqual(t.status(), 143)
        self.assertFalse(self.folder.exists("SONG.MID"))
        self.assert_modes_restored()

    def test_a_conversion_stopped_and_continued_in_the_background_runs_to_its_end(self):
        events = hex_bytes("903C40") + hex_bytes("3C40") * 2999
        self.folder.write("PLAIN.REC", header() + events)
        self.assertEqual(harness.run_detached(self.folder, ["PLAIN"]).returncode, 0)
        os.mkfifo(self.folder.path / "SONG.REC")
        writer = FifoWriter(self.folder.path / "SONG.REC", header() + events)  # then waits, the FIFO open
        self.addCleanup(writer.close)
        t = self.shell()
        t.type(self.program("SONG"))
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("Tempo=120")
        t.keys("C-z")
        t.wait_for("Stopped")
        t.type("bg")
        time.sleep(0.5)
        writer.close()  # the end of the recording, which the run reads in the background
        t.type("wait %1; echo $? > status; stty -g > modes.after")
        self.assertEqual(t.status(), 0)
        self.assertEqual(self.folder.read("SONG.MID"), self.folder.read("PLAIN.MID"))
        self.assert_modes_restored()

    def test_ctrl_z_stops_the_whole_job_and_fg_shows_the_line_again(self):
        for job in [f"sh -c {shlex.quote(self.program('SONG'))}", self.program("SONG") + " | cat"]:
            with self.subTest(job):
                for name in ["status", "modes.after", "SONG.MID"]:
                    if self.folder.exists(name):
                        os.remove(self.folder.path / name)
                self.folder.write("SONG.REC", header())
                t = self.shell()
                t.type(job)
                t.wait_for("Copyright:")
                t.keys("ab", literal=True)
                t.keys("C-z")
                t.wait_for("Stopped")  # the shell has the terminal back
                fg = "fg > /dev/null; echo $? > status; stty -g > modes.after"
                t.type(fg)
                # The prompt and the keys typed, again on a fresh line, and the editing goes on.
                deadline = time.time() + 10
                while time.time() < deadline and t.rows()[t.rows().index("$ " + fg) + 1] != "Copyright:ab":
                    time.sleep(0.05)
                rows = t.rows()
                self.assertEqual(rows[rows.index("$ " + fg) + 1], "Copyright:ab")
                t.keys("BSpace")
                t.keys("c", literal=True)
                t.keys("Enter")
                self.assertEqual(t.status(), 0)
                self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), b"ac")
                self.assertEqual([row for row in t.rows() if row.startswith("Copyright:")],
                                 ["Copyright:ab", "Copyright:ac"])
                self.assert_modes_restored()
                t.close()


class InTerminal(FolderTest):
    def start(self, arguments, redirect="", columns=80, rows=25, job_control=False):
        # What the shell records of an earlier run in the same folder goes first.
        for name in ["status", "modes.after", "modes.stopped"]:
            if self.folder.exists(name):
                os.remove(self.folder.path / name)
        command = " ".join(shlex.quote(word) for word in [harness.PROGRAM] + arguments) + redirect
        self.terminal = Terminal(self.folder, command, columns, rows, job_control)
        self.addCleanup(self.terminal.close)
        return self.terminal

    def assert_modes_restored(self):
        self.assertEqual(self.folder.read("modes.after"), self.folder.read("modes.before"))

    def copyright_of(self, midi):
        """The copyright text of a MIDI file the usual header gave."""
        self.assertEqual(midi[27:30], hex_bytes("00FF02"))
        return midi[31:31 + midi[30]]

    def test_utf8_characters_are_edited_whole(self):
        e = "\u00e9"
        cases = [
            ("Backspace erases whole characters", ["a\u00e9\u20ac", "BSpace", "BSpace", "x"], "ax", "ax"),
            ("the cut at 126 bytes keeps whole characters", [e * 70], e * 63, e * 63),
            ("Backspace on an empty entry", ["BSpace", "BSpace", "ok"], "ok", "ok"),
            ("double-width characters take two columns", ["\u6f22\u5b57\u6f22", "BSpace", "x"],
             "\u6f22\u5b57x", "\u6f22\u5b57x"),
            ("a combining mark joins its letter", ["e\u0301t\u00e9", "BSpace", "BSpace", "x"],
             "e\u0301x", "e\u0301x"),
            ("an arrow key sent as ESC O A is ignored whole", ["ab", b"\x1bOA", "c"], "abc", "abc"),
        ]
        for what, keys, shown, stored in cases:
            with self.subTest(what):
                if self.folder.exists("SONG.MID"):
                    os.remove(self.folder.path / "SONG.MID")
                self.folder.write("SONG.REC", header())
                t = self.start(["SONG"])
                t.wait_for("Copyright:")
                for key in keys:
                    if isinstance(key, bytes):
                        t.bytes(key)
                    elif key == "BSpace":
                        t.keys(key)
                    else:
                        t.keys(key, literal=True)
                t.keys("Enter")
                self.assertEqual(t.status(), 0)
                screen = "\n".join(t.rows())
                self.assertIn("Copyright:" + shown[:70], screen)
                self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), stored.encode())
                self.assert_modes_restored()
                t.close()

    def test_backspace_erases_across_the_wrap_after_column_80(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("a" * 71, literal=True)
        self.assertEqual(t.rows()[1:3], ["Copyright:" + "a" * 70, "a"])
        t.keys("BSpace", "BSpace")
        t.keys("b", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[1:4], ["Copyright:" + "a" * 69 + "b", "", "Tempo=120"])
        self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), b"a" * 69 + b"b")

    def test_ctrl_c_during_a_long_conversion_ends_it_with_255(self):
        os.mkfifo(self.folder.path / "SONG.REC")
        writer = FifoWriter(self.folder.path / "SONG.REC", header() + hex_bytes("903C40"),
                            repeat=hex_bytes("3C40") * 65536)
        self.addCleanup(writer.close)
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("Tempo=120")
        time.sleep(1)
        t.keys("C-c")
        self.assertEqual(t.status(), 255)
        # "^C" where the last event would show, on the bottom row; its line end scrolls.
        self.assertEqual(t.rows()[:2] + t.rows()[23:], ["Copyright:", "Tempo=120", AT40 + "^C", ""])
        midi = self.folder.read("SONG.MID")
        events = midi[len(OPENING):]
        self.assertEqual(midi[:len(OPENING)], OPENING)
        self.assertGreater(len(events), 1 << 20)
        self.assertEqual(events, (hex_bytes("00903C40") * (len(events) // 4 + 1))[:len(events)])
        self.assert_modes_restored()

    def test_a_stop_at_the_prompt_gives_the_modes_back_and_fg_goes_on_editing(self):
        for how in ["kill -TSTP", "Ctrl-Z"]:
            with self.subTest(how):
                if self.folder.exists("SONG.MID"):
                    os.remove(self.folder.path / "SONG.MID")
                self.folder.write("SONG.REC", header())
                t = self.start(["SONG"], job_control=True)
                t.wait_for("Copyright:")
                t.keys("ab", literal=True)
                self.assertNotEqual(t.modes(), self.folder.read("modes.before"))  # raw while the line is read
                if how == "Ctrl-Z":
                    t.keys("C-z")
                else:
                    os.kill(int(self.folder.read("pid")), signal.SIGTSTP)
                deadline = time.time() + 10
                while not self.folder.exists("modes.stopped") and time.time() < deadline:
                    time.sleep(0.05)
                self.assertEqual(self.folder.read("modes.stopped"), self.folder.read("modes.before"))
                self.folder.write("resume", b"")  # the shell's fg
                time.sleep(0.5)
                t.keys("BSpace")
                t.keys("c", literal=True)
                t.keys("Enter")
                self.assertEqual(t.status(), 0)
                self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), b"ac")
                self.assert_modes_restored()
                t.close()

    def test_ctrl_z_where_no_stop_can_happen_leaves_the_line_raw(self):
        # The shell in the pane runs the program in its own process group, the
        # session's: orphaned, so the system discards its stop signals.
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("ab", literal=True)
        t.keys("C-z")
        t.keys("c", literal=True)
        t.keys("BSpace")
        t.keys("d", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[:3], ["SONG.REC => SONG.MID", "Copyright:abd", "Tempo=120"])
        self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), b"abd")
        self.assert_modes_restored()

    def test_a_signal_that_means_a_fault_leaves_the_modes_as_they_were(self):
        os.mkfifo(self.folder.path / "SONG.REC")
        writer = FifoWriter(self.folder.path / "SONG.REC", header() + hex_bytes("903C40"),
                            repeat=hex_bytes("3C40") * 65536)
        self.addCleanup(writer.close)
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("Tempo=120")
        os.kill(int(self.folder.read("pid")), signal.SIGABRT)
        self.assertEqual(t.status(), 128 + signal.SIGABRT)
        self.assert_modes_restored()

    def test_an_ending_signal_at_the_prompt_gives_the_modes_back(self):
        for number in [signal.SIGTERM, signal.SIGUSR1]:
            with self.subTest(signal=number.name):
                self.folder.write("SONG.REC", header())
                t = self.start(["SONG"])
                t.wait_for("Copyright:")
                t.keys("abc", literal=True)
                os.kill(int(self.folder.read("pid")), number)
                self.assertEqual(t.status(), 128 + number)
                self.assertFalse(self.folder.exists("SONG.MID"))
                self.assert_modes_restored()
                t.close()

    def test_keys_typed_ahead_during_a_trace_are_echoed_once(self):
        os.mkfifo(self.folder.path / "SONG.REC")
        fifo = open(self.folder.path / "SONG.REC", "r+b", buffering=0)  # never blocks, keeps it open
        self.addCleanup(fifo.close)
        fifo.write(header() + hex_bytes("903C40"))
        t = self.start(["SONG", "/t"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("903C40")
        t.keys("Enter")  # the program now waits for the next record
        time.sleep(0.3)
        t.keys("zz", literal=True)
        t.keys("Enter")  # typed ahead of the next wait
        fifo.write(hex_bytes("F806"))
        t.wait_for("F806")
        time.sleep(0.3)
        self.assertEqual(t.rows()[22:25], [AT40 + "903C40", "F806zz", ""])
        fifo.write(hex_bytes("F800"))
        self.assertEqual(t.status(), 0)
        self.assertEqual(sum(row.count("zz") for row in t.rows()), 1)
        self.assert_modes_restored()

    def test_the_copyright_line_is_edited_with_backspace_escape_and_arrows(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("wrong", literal=True)
        t.keys("Escape")
        t.keys("again", "Escape", "(c) Mx")  # Esc typed quickly before text

        t.keys("BSpace")
        t.keys("e", literal=True)
        t.keys("Left", "Up", "F5", "Home")
        t.keys("!", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[:4], ["SONG.REC => SONG.MID", "Copyright:(c) Me!", "Tempo=120", ""])
        midi = self.folder.read("SONG.MID")
        self.assertEqual(midi[27:35], hex_bytes("00FF0207") + b"(c) ")
        self.assert_modes_restored()

    def test_a_line_of_130_characters_is_taken_as_its_first_126(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("k" * 126 + "LOST", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[1:4], ["Copyright:" + "k" * 70, "k" * 56, "Tempo=120"])
        self.assertEqual(self.folder.read("SONG.MID")[27:31 + 126],
                         hex_bytes("00FF027E") + b"k" * 126)

    def test_ctrl_c_at_the_prompt_ends_with_255_and_no_output(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("abc", literal=True)
        t.keys("C-c")
        self.assertEqual(t.status(), 255)
        self.assertEqual(t.rows()[:2], ["SONG.REC => SONG.MID", "Copyright:abc^C"])
        self.assertFalse(self.folder.exists("SONG.MID"))
        self.assert_modes_restored()

    def test_trace_shows_each_record_and_waits_for_enter(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 803C00"))
        t = self.start(["SONG", "/t"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("903C40")
        # The four opening delta times at column 40 of the bottom row, each scrolled up.
        self.assertEqual(t.rows()[19:25], [AT40 + "00"] * 4 + ["903C40" + " " * 33 + "00", AT40 + "903C40"])
        t.keys("Enter")
        t.wait_for("F806")
        self.assertEqual(t.rows()[24], "F806")
        t.keys("Enter")
        t.wait_for("803C00")
        t.keys("Enter")
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[19:25], ["903C40" + " " * 33 + "00", AT40 + "903C40", "F806",
                                           "803C00" + " " * 33 + "18", AT40 + "803C00", ""])
        self.assertEqual(self.folder.read("SONG.MID")[46:54], hex_bytes("00903C40 18803C00"))
        self.assert_modes_restored()

    def test_ctrl_c_at_a_trace_wait_keeps_every_event_written(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 803C00 F806 903E40"))
        t = self.start(["SONG", "/t"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("903C40")
        t.keys("Enter")
        t.wait_for("F806")
        t.keys("Enter")
        t.wait_for("803C00")
        t.keys("C-c")
        self.assertEqual(t.status(), 255)
        self.assertTrue(any(row.startswith(AT40 + "803C00^C") for row in t.rows()), t.rows())
        self.assertEqual(self.folder.read("SONG.MID"),
                         USUAL_MIDI[:18] + bytes(4) + USUAL_MIDI[22:46] + hex_bytes("00903C40 18803C00"))
        self.assert_modes_restored()

    def test_very_slow_tempo_shows_at_column_40_without_trace_and_1_with_it(self):
        for arguments, row in [(["SONG"], AT40 + "Very slow TEMPO !"), (["SONG", "/t"], "Very slow TEMPO !")]:
            with self.subTest(arguments=arguments):
                self.folder.write("SONG.REC", header(0, b"3\x9b"))
                t = self.start(arguments)
                t.wait_for("Copyright:")
                t.keys("Enter")
                self.assertEqual(t.status(), 1)
                # The line end after the message scrolled it up from the bottom row;
                # standard error's line follows.
                self.assertEqual(t.rows()[22:25], [row, SLOW_TEMPO_LINE, ""])
                self.assert_modes_restored()
                t.close()

    def test_redirecting_standard_output_leaves_the_dialogue_on_the_terminal(self):
        self.folder.write("SONG.REC", header() + hex_bytes("90"))
        t = self.start(["SONG"], redirect=" > out.txt < /dev/null")
        t.wait_for("Copyright:")
        t.keys("me", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 100)
        self.assertEqual(t.rows()[:3], ["SONG.REC => SONG.MID", "Copyright:me", "Tempo=120"])
        # Only the runtime-error line follows the redirection.
        self.assertEqual(self.folder.read("out.txt"), b"Runtime error 100 at 0002:0126.\n")
        self.assert_modes_restored()

    def test_a_larger_terminal_keeps_the_80_by_25_screen_at_its_bottom(self):
        self.folder.write("SONG.REC", header(0, b"3\x9b"))
        t = self.start(["SONG"], columns=120, rows=40)
        t.wait_for("Copyright:")
        t.keys("w" * 75, literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(), 1)
        # The line wraps after column 80; row 25 of the screen is the bottom row, where
        # the message's line end scrolls the announcement out, and standard error's
        # line the first row of the copyright.
        self.assertEqual(t.rows(), ["w" * 5, "Tempo=3"] + [""] * 35 +
                         [AT40 + "Very slow TEMPO !", SLOW_TEMPO_LINE, ""])

    def test_a_given_copyright_is_shown_as_typed_and_no_key_is_waited_for(self):
        name = "evil\rSONG"  # a carriage return in a name must not move the cursor
        self.folder.write(name + ".REC", header())
        t = self.start(["-c", "(c) 2026 \u00e9t\u00e9", name])
        self.assertEqual(t.status(), 0)
        self.assertEqual(t.rows()[:4], ["evil?SONG.REC => evil?SONG.MID", "Copyright:(c) 2026 \u00e9t\u00e9",
                                        "Tempo=120", ""])
        self.assertEqual(self.copyright_of(self.folder.read(name + ".MID")), "(c) 2026 \u00e9t\u00e9".encode())
        self.assert_modes_restored()

    def test_a_loop_of_runs_with_a_given_copyright_needs_no_key(self):
        for name in "ABC":
            self.folder.write(f"{name}.REC", header())
        loop = f"for n in A B C; do {shlex.quote(harness.PROGRAM)} -c '(c) me' $n || exit; done"
        self.terminal = Terminal(self.folder, "sh -c " + shlex.quote(loop))
        self.addCleanup(self.terminal.close)
        self.assertEqual(self.terminal.status(), 0)
        self.assertEqual(self.terminal.rows()[:10], [row for n in "ABC" for row in
                                                     [f"{n}.REC => {n}.MID", "Copyright:(c) me", "Tempo=120"]] + [""])
        for name in "ABC":
            self.assertEqual(self.copyright_of(self.folder.read(f"{name}.MID")), b"(c) me")
        self.assert_modes_restored()

    def test_parallel_runs_with_a_given_copyright_leave_the_modes_as_they_were(self):
        # As xargs -P runs them: each run starts while others hold the terminal.
        for n in range(40):
            self.folder.write(f"S{n}.REC", header())
        self.folder.write("many.sh", f"printf '%s\\0' S*.REC | xargs -0 -n 1 -P 8 "
                                     f"{shlex.quote(harness.PROGRAM)} -c '(c) me' > /dev/null\n".encode())
        self.terminal = Terminal(self.folder, "sh many.sh")
        self.addCleanup(self.terminal.close)
        self.assertEqual(self.terminal.status(timeout=60), 0)
        self.assert_modes_restored()
        for n in range(40):
            self.assertEqual(self.copyright_of(self.folder.read(f"S{n}.MID")), b"(c) me")


if __name__ == "__main__":
    harness.main()
