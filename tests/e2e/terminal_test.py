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


class Rows:
    """Rows of the screen, exactly, from row `first` (0 is the top) on."""

    def __init__(self, first, rows):
        self.first, self.rows = first, rows

    def seen(self, screen):
        return screen[self.first:self.first + len(self.rows)] == self.rows

    def __repr__(self):
        return f"rows from {self.first}: {self.rows!r}"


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

    def keys(self, *keys, literal=False, shows=None):
        """Types `keys` (tmux's key names, or text when `literal`); with
        `shows`, waits until the screen shows it (see wait_for). Keys reach
        the program in the order typed; a wait is needed only where timing
        counts: before a key that signals, and after an Esc, which the program
        tells from an escape sequence by the pause after it."""
        self.tmux("send-keys", "-t", "0", *(["-l"] if literal else []), *keys)
        if shows is not None:
            self.wait_for(shows)

    def bytes(self, data, shows=None):
        """Sends raw bytes, as a terminal would pass them on."""
        self.tmux("send-keys", "-t", "0", "-H", *[f"{byte:02x}" for byte in data])
        if shows is not None:
            self.wait_for(shows)

    def rows(self):
        lines = self.tmux("capture-pane", "-p", "-t", "0").split("\n")[:self.size]
        return [line.rstrip() for line in lines] + [""] * (self.size - len(lines))

    def wait_for(self, text, timeout=10):
        """Waits until a row holds `text`, or, for a Rows, until the rows
        from its first on are its rows."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            rows = self.rows()
            if text.seen(rows) if isinstance(text, Rows) else any(text in row for row in rows):
                return
            time.sleep(0.05)
        raise AssertionError(f"{text!r} never appeared:\n" + "\n".join(self.rows()))

    def written(self, name):
        """True once the shell's line in the file `name` is there whole: the
        file shows as soon as the shell opens it, before its line is in."""
        return self.folder.exists(name) and self.folder.read(name).endswith(b"\n")

    def wait_until(self, check, what, timeout=10):
        deadline = time.time() + timeout
        while not check():
            if time.time() > deadline:
                raise AssertionError(f"never {what}:\n" + "\n".join(self.rows()))
            time.sleep(0.05)

    def status(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            # Both files: a `wait` for a job still marked stopped can return
            # before the job's own shell has written its status.
            if self.written("modes.after") and self.written("status"):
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


class Shows(str):
    """A wait among a dialogue's keys: until a row holds the text."""


def converted(copyright=b"", events=b""):
    """The whole file a finished run of the usual header writes."""
    track = (hex_bytes("00FF030154 00FF02") + bytes([len(copyright)]) + copyright +
             hex_bytes("00FF5804040218 08 00FF510307A120") + events + hex_bytes("00FF2F00"))
    return USUAL_MIDI[:18] + len(track).to_bytes(4, "big") + track


ABSENT = b""  # no output file may be left
SLOW = header(0, b"3\x9b")
TRACED = header() + hex_bytes("903C40 F806 803C00")
E = "\u00e9"
ENTER, BACKSPACE = ("Enter",), ("BSpace",)


class Dialogue:
    """A run at the terminal: the keys typed (text, a tuple of tmux's key
    names, raw bytes) and the waits between them (Shows, Rows), after the
    prompt shows; then its exit status, the screen (Rows, or Shows) and the
    output file's bytes (None: not held here)."""

    def __init__(self, what, steps, status, screen, midi, arguments=("SONG",), recording=header(), name="SONG",
                 redirect="", size=(80, 25), written=None):
        self.what, self.steps, self.status, self.screen, self.midi = what, steps, status, screen, midi
        self.arguments, self.recording, self.name, self.redirect = list(arguments), recording, name, redirect
        self.size, self.written = size, written or {}


DIALOGUES = [
    # The copyright line, edited.
    Dialogue("Backspace erases whole characters", ["a\u00e9\u20ac", BACKSPACE, BACKSPACE, "x", ENTER], 0,
             Rows(1, ["Copyright:ax", "Tempo=120"]), converted(b"ax")),
    Dialogue("the cut at 126 bytes keeps whole characters", [E * 70, ENTER], 0,
             Rows(1, ["Copyright:" + E * 63, "Tempo=120"]), converted((E * 63).encode())),
    Dialogue("Backspace on an empty entry", [BACKSPACE, BACKSPACE, "ok", ENTER], 0,
             Rows(1, ["Copyright:ok", "Tempo=120"]), converted(b"ok")),
    Dialogue("double-width characters take two columns", ["\u6f22\u5b57\u6f22", BACKSPACE, "x", ENTER], 0,
             Rows(1, ["Copyright:\u6f22\u5b57x", "Tempo=120"]), converted("\u6f22\u5b57x".encode())),
    Dialogue("a combining mark joins its letter", ["e\u0301t\u00e9", BACKSPACE, BACKSPACE, "x", ENTER], 0,
             Rows(1, ["Copyright:e\u0301x", "Tempo=120"]), converted("e\u0301x".encode())),
    Dialogue("Backspace erases a combining mark and shows its letter again", ["ae\u0301", BACKSPACE, "x", ENTER], 0,
             Rows(1, ["Copyright:aex", "Tempo=120"]), converted(b"aex")),
    Dialogue("an arrow key sent as ESC O A is ignored whole", ["ab", b"\x1bOA", "c", ENTER], 0,
             Rows(1, ["Copyright:abc", "Tempo=120"]), converted(b"abc")),
    Dialogue("Backspace erases across the wrap after column 80",
             ["a" * 71, Rows(1, ["Copyright:" + "a" * 70, "a"]), BACKSPACE, BACKSPACE, "b", ENTER], 0,
             Rows(1, ["Copyright:" + "a" * 69 + "b", "", "Tempo=120"]), converted(b"a" * 69 + b"b")),
    Dialogue("Backspace, Esc (alone, and typed quickly before text), keys that edit nothing",
             ["wrong", Shows("Copyright:wrong"), ("Escape",), Rows(1, ["Copyright:"]), ("again", "Escape", "(c) Mx"),
              Shows("Copyright:(c) Mx"), BACKSPACE, "e", ("Left", "Up", "F5", "Home"), "!", ENTER], 0,
             Rows(0, ["SONG.REC => SONG.MID", "Copyright:(c) Me!", "Tempo=120", ""]), converted(b"(c) Me!")),
    Dialogue("a line of 130 characters is taken as its first 126", ["k" * 126 + "LOST", ENTER], 0,
             Rows(1, ["Copyright:" + "k" * 70, "k" * 56, "Tempo=120"]), converted(b"k" * 126)),
    # The shell in the pane runs the program in its own process group, the
    # session's: orphaned, so the system discards its stop signals.
    Dialogue("Ctrl-Z where no stop can happen leaves the line raw",
             ["ab", Shows("Copyright:ab"), ("C-z",), "c", BACKSPACE, "d", ENTER], 0,
             Rows(0, ["SONG.REC => SONG.MID", "Copyright:abd", "Tempo=120"]), converted(b"abd")),
    Dialogue("Ctrl-C at the prompt ends with 255 and no output", ["abc", Shows("Copyright:abc"), ("C-c",)], 255,
             Rows(0, ["SONG.REC => SONG.MID", "Copyright:abc^C"]), ABSENT),
    # The trace: the four opening delta times at column 40 of the bottom row, each scrolled up.
    Dialogue("the trace shows each record and waits for Enter",
             [ENTER, Rows(19, [AT40 + "00"] * 4 + ["903C40" + " " * 33 + "00", AT40 + "903C40"]),
              ENTER, Rows(24, ["F806"]), ENTER, Shows("803C00"), ENTER], 0,
             Rows(19, ["903C40" + " " * 33 + "00", AT40 + "903C40", "F806", "803C00" + " " * 33 + "18",
                       AT40 + "803C00", ""]),
             converted(events=hex_bytes("00903C40 18803C00")), arguments=["SONG", "/t"], recording=TRACED),
    Dialogue("Ctrl-C at a trace wait keeps every event written",
             [ENTER, Shows("903C40"), ENTER, Shows("F806"), ENTER, Shows("803C00"), ("C-c",)], 255,
             Shows(AT40 + "803C00^C"), OPENING + hex_bytes("00903C40 18803C00"), arguments=["SONG", "/t"],
             recording=TRACED + hex_bytes("F806 903E40")),
    # The line end after the message scrolls it up from the bottom row; standard error's line follows.
    Dialogue("a very slow tempo shows at column 40", [ENTER], 1, Rows(22, [AT40 + "Very slow TEMPO !",
             SLOW_TEMPO_LINE, ""]), None, recording=SLOW),
    Dialogue("a very slow tempo shows at column 1 with the trace", [ENTER], 1, Rows(22, ["Very slow TEMPO !",
             SLOW_TEMPO_LINE, ""]), None, arguments=["SONG", "/t"], recording=SLOW),
    # The line wraps after column 80; row 25 of the screen is the bottom row, where the
    # message's line end scrolls the announcement out, and standard error's line the
    # first row of the copyright.
    Dialogue("a larger terminal keeps the 80 by 25 screen at its bottom", ["w" * 75, ENTER], 1,
             Rows(0, ["w" * 5, "Tempo=3"] + [""] * 35 + [AT40 + "Very slow TEMPO !", SLOW_TEMPO_LINE, ""]), None,
             recording=SLOW, size=(120, 40)),
    # Only the runtime-error line follows the redirection.
    Dialogue("redirecting standard output leaves the dialogue on the terminal", ["me", ENTER], 100,
             Rows(0, ["SONG.REC => SONG.MID", "Copyright:me", "Tempo=120"]), None,
             recording=header() + hex_bytes("90"), redirect=" > out.txt < /dev/null",
             written={"out.txt": b"Runtime error 100 at 0002:0126.\n"}),
    # A carriage return in a name must not move the cursor.
    Dialogue("a given copyright is shown as typed and no key is waited for", [], 0,
             Rows(0, ["evil?SONG.REC => evil?SONG.MID", "Copyright:(c) 2026 \u00e9t\u00e9", "Tempo=120", ""]),
             converted("(c) 2026 \u00e9t\u00e9".encode()), arguments=["-c", "(c) 2026 \u00e9t\u00e9", "evil\rSONG"],
             name="evil\rSONG"),
]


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
        t.keys("ab", literal=True, shows="Copyright:ab")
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
        t.wait_for("SONG &")  # the shell's word that the job runs on in the background
        writer.close()  # the end of the recording, which the run reads in the background
        t.type("wait %1; echo $? > status; stty -g > modes.after")
        self.assertEqual(t.status(), 0)
        self.assertEqual(self.folder.read("SONG.MID"), self.folder.read("PLAIN.MID"))
        self.assert_modes_restored()

    def test_keys_typed_after_ctrl_c_are_dropped_not_left_to_the_shell(self):
        self.folder.write("SONG.REC", header())
        t = self.shell()
        t.type(self.program("SONG"))
        t.keys("ab", literal=True, shows="Copyright:ab")
        t.keys("C-c", "touch LEAKED", "Enter")  # one write to the terminal: typed ahead of the interrupt
        t.wait_for("Copyright:ab^C")
        t.type("echo $? > status; stty -g > modes.after")
        self.assertEqual(t.status(), 255)
        self.assertFalse(self.folder.exists("LEAKED"))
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
                t.keys("ab", literal=True, shows="Copyright:ab")
                t.keys("C-z")
                t.wait_for("Stopped")  # the shell has the terminal back
                fg = "fg > /dev/null; echo $? > status; stty -g > modes.after"
                t.type(fg)
                # The prompt and the keys typed, again on a fresh line, and the editing goes on.
                t.wait_until(lambda: t.rows()[t.rows().index("$ " + fg) + 1] == "Copyright:ab",
                             "the line shown again below the fg")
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

    def test_each_dialogue_shows_its_screen_and_writes_its_file(self):
        for run in DIALOGUES:
            with self.subTest(run.what):
                for name in [run.name + ".MID"] + list(run.written):
                    if self.folder.exists(name):
                        os.remove(self.folder.path / name)
                self.folder.write(run.name + ".REC", run.recording)
                t = self.start(run.arguments, run.redirect, *run.size)
                t.wait_for("Copyright:")
                for step in run.steps:
                    if isinstance(step, (Shows, Rows)):
                        t.wait_for(step)
                    elif isinstance(step, bytes):
                        t.bytes(step)
                    elif isinstance(step, tuple):
                        t.keys(*step)
                    else:
                        t.keys(step, literal=True)
                self.assertEqual(t.status(), run.status)
                rows = t.rows()
                if isinstance(run.screen, Rows):
                    self.assertEqual(rows[run.screen.first:run.screen.first + len(run.screen.rows)], run.screen.rows)
                else:
                    self.assertTrue(any(run.screen in row for row in rows), rows)
                if run.midi == ABSENT:
                    self.assertFalse(self.folder.exists(run.name + ".MID"))
                elif run.midi is not None:
                    self.assertEqual(self.folder.read(run.name + ".MID").hex(" "), run.midi.hex(" "))
                for name, data in run.written.items():
                    self.assertEqual(self.folder.read(name), data)
                self.assert_modes_restored()
                t.close()

    def start_endless_conversion(self):
        """A run converting notes that a FIFO's writer sends without end, past its prompt."""
        os.mkfifo(self.folder.path / "SONG.REC")
        writer = FifoWriter(self.folder.path / "SONG.REC", header() + hex_bytes("903C40"),
                            repeat=hex_bytes("3C40") * 65536)
        self.addCleanup(writer.close)
        t = self.start(["SONG"])
        t.wait_for("Copyright:")
        t.keys("Enter")
        t.wait_for("Tempo=120")
        return t

    def test_ctrl_c_during_a_long_conversion_ends_it_with_255(self):
        t = self.start_endless_conversion()
        output = self.folder.path / "SONG.MID"
        harness.wait_for_size(output, 1 << 20)
        t.keys("C-c")
        self.assertEqual(t.status(), 255)
        # "^C" where the last event would show, on the bottom row; its line end scrolls.
        self.assertEqual(t.rows()[:2] + t.rows()[23:], ["Copyright:", "Tempo=120", AT40 + "^C", ""])
        with open(output, "rb") as midi:
            self.assertEqual(midi.read(len(OPENING)), OPENING)
        self.assertGreater(harness.assert_repeats(self, output, len(OPENING), hex_bytes("00903C40")), 1 << 20)
        self.assert_modes_restored()

    def test_a_stop_at_the_prompt_gives_the_modes_back_and_fg_goes_on_editing(self):
        for how in ["kill -TSTP", "Ctrl-Z"]:
            with self.subTest(how):
                if self.folder.exists("SONG.MID"):
                    os.remove(self.folder.path / "SONG.MID")
                self.folder.write("SONG.REC", header())
                t = self.start(["SONG"], job_control=True)
                t.wait_for("Copyright:")
                t.keys("ab", literal=True, shows="Copyright:ab")
                self.assertNotEqual(t.modes(), self.folder.read("modes.before"))  # raw while the line is read
                if how == "Ctrl-Z":
                    t.keys("C-z")
                else:
                    os.kill(int(self.folder.read("pid")), signal.SIGTSTP)
                t.wait_until(lambda: t.written("modes.stopped"), "stopped")
                self.assertEqual(self.folder.read("modes.stopped"), self.folder.read("modes.before"))
                self.folder.write("resume", b"")  # the shell's fg
                t.wait_until(lambda: t.modes() != self.folder.read("modes.before"), "the line raw again")
                t.keys("BSpace")
                t.keys("c", literal=True)
                t.keys("Enter")
                self.assertEqual(t.status(), 0)
                self.assertEqual(self.copyright_of(self.folder.read("SONG.MID")), b"ac")
                self.assert_modes_restored()
                t.close()

    def test_a_signal_that_means_a_fault_leaves_the_modes_as_they_were(self):
        t = self.start_endless_conversion()
        os.kill(int(self.folder.read("pid")), signal.SIGABRT)
        self.assertEqual(t.status(), 128 + signal.SIGABRT)
        self.assert_modes_restored()

    def test_an_ending_signal_at_the_prompt_gives_the_modes_back(self):
        for number in [signal.SIGTERM, signal.SIGUSR1]:
            with self.subTest(signal=number.name):
                self.folder.write("SONG.REC", header())
                t = self.start(["SONG"])
                t.wait_for("Copyright:")
                t.keys("abc", literal=True, shows="Copyright:abc")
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
        t.keys("Enter")
        harness.wait_until_waiting(int(self.folder.read("pid")))  # for the next record
        t.keys("zz", literal=True)
        t.keys("Enter")  # typed ahead of the next wait
        fifo.write(hex_bytes("F806"))
        t.wait_for(Rows(22, [AT40 + "903C40", "F806zz", ""]))
        fifo.write(hex_bytes("F800"))
        self.assertEqual(t.status(), 0)
        self.assertEqual(sum(row.count("zz") for row in t.rows()), 1)
        self.assert_modes_restored()

    def test_keys_typed_ahead_of_the_first_trace_wait_with_a_given_copyright_are_echoed_once(self):
        # A given copyright with the trace still reads keys: echo is off from the start.
        os.mkfifo(self.folder.path / "SONG.REC")
        fifo = open(self.folder.path / "SONG.REC", "r+b", buffering=0)
        self.addCleanup(fifo.close)
        fifo.write(header())
        t = self.start(["-c", "x", "SONG", "/t"])
        t.wait_for(AT40 + "00")
        harness.wait_until_waiting(int(self.folder.read("pid")))  # for the first record
        t.keys("zz", literal=True)
        t.keys("Enter")
        fifo.write(hex_bytes("F806 F800"))
        self.assertEqual(t.status(), 0)
        self.assertEqual(sum(row.count("zz") for row in t.rows()), 1, t.rows())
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
