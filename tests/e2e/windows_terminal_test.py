"""The Windows program in a real terminal through Wine's console (tmux,
80 x 25, and narrower and wider panes, whose size Wine's console takes for
its own): the dialogue, the copyright line edited with Backspace and Esc,
the trace's opening delta times at column 40 of the bottom row, and Ctrl-C
at the prompt.

usage: windows_terminal_test.py TAPEMILL.EXE [SCROLLED_CONSOLE.EXE]
(the Wine the Windows build found, WINEPREFIX and WINEDEBUG from the environment)"""
import os
import pathlib
import shlex
import sys

import harness
from harness import FolderTest, OPENING, header, hex_bytes
from terminal_test import AT40, Rows, Terminal

WINE = harness.WINE
SCROLLED_CONSOLE = None  # a helper that scrolls the console down past the end of its text


def windows_name(path):
    return str(pathlib.PureWindowsPath("Z:/") / pathlib.Path(path).resolve().relative_to("/"))


def setUpModule():
    harness.start_wine(WINE)


class InWindowsConsole(FolderTest):
    def start(self, arguments, columns=80):
        command = " ".join(shlex.quote(word) for word in [WINE, harness.PROGRAM] + arguments)
        self.terminal = Terminal(self.folder, command, columns=columns)
        self.addCleanup(self.terminal.close)
        return self.terminal

    def assert_modes_restored(self):
        self.assertEqual(self.folder.read("modes.after"), self.folder.read("modes.before"))

    def test_the_dialogue_and_the_copyright_line_edited_with_backspace_and_escape(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("wrong", literal=True, shows="Copyright:wrong")
        t.keys("Escape", shows=Rows(1, ["Copyright:"]))  # told from an escape sequence by the pause after it
        # G clefs, each a pair of UTF-16 halves: two cells of Wine's console.
        t.keys("(c) \u00e9t\u00e9 \U0001d11e\U0001d11eX", literal=True, shows="X")
        t.keys("BSpace")
        t.keys("BSpace")
        t.keys("Left", "F5")
        t.keys("!", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        rows = t.rows()
        self.assertEqual([rows[0], rows[1][:18], len(rows[1]), rows[1][-1], rows[2]],
                         ["SONG.REC => SONG.MID", "Copyright:(c) \u00e9t\u00e9 ", 21, "!", "Tempo=120"])
        midi = self.folder.read("SONG.MID")
        copyright_text = "(c) \u00e9t\u00e9 \U0001d11e!".encode()
        self.assertEqual(midi[27:31 + len(copyright_text)], hex_bytes("00FF02") + bytes([len(copyright_text)])
                         + copyright_text)
        self.assert_modes_restored()

    def test_the_trace_shows_the_opening_delta_times_at_column_40_of_the_bottom_row(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 803C00"))
        t = self.start(["SONG", "/t"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("Enter")
        t.wait_for("903C40")
        self.assertEqual(t.rows()[19:25], [AT40 + "00"] * 4 + ["903C40" + " " * 33 + "00", AT40 + "903C40"])
        t.keys("Enter", shows="F806")
        t.keys("Enter", shows="803C00")
        t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        self.assertEqual(self.folder.read("SONG.MID")[46:54], hex_bytes("00903C40 18803C00"))
        self.assert_modes_restored()

    def test_a_window_of_any_width_wraps_and_erases_as_a_terminal_does(self):
        # The line passes the row's end (the window's edge, or column 80 in a
        # wider window) by two cells; four Backspaces go back onto the row above.
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 803C00"))
        # Below 40 columns the trace's column 40 is the last one, and what passes it wraps.
        narrow_trace = [" " * 37 + "0", "0"] * 4 + ["903C40" + " " * 31 + "0", "0", " " * 37 + "9", "03C40",
                                                  "F806", "803C00" + " " * 31 + "1", "8", " " * 37 + "8", "03C00"]
        wide_trace = [AT40 + "00"] * 4 + ["903C40" + " " * 33 + "00", AT40 + "903C40", "F806",
                                          "803C00" + " " * 33 + "18", AT40 + "803C00"]
        for columns, trace in ((38, narrow_trace), (60, wide_trace), (120, wide_trace)):
            with self.subTest(columns=columns):
                row = min(columns, 80)
                for name in ("modes.after", "status", "SONG.MID"):
                    if self.folder.exists(name):
                        os.remove(self.folder.path / name)
                t = self.start(["SONG", "/t"], columns=columns)
                t.wait_for("Copyright:", timeout=60)
                t.keys("x" * (row - 8), literal=True)
                t.wait_for("xx" if row > 80 else "Copyright:" + "x" * (row - 10))
                for _ in range(4):
                    t.keys("BSpace")
                t.keys("abc", literal=True)
                t.wait_for("Copyright:" + "x" * (row - 12) + "ab")
                self.assertEqual(t.rows()[:3], ["SONG.REC => SONG.MID", "Copyright:" + "x" * (row - 12) + "ab", "c"])
                for record in ["903C40", "F806", "803C00", None]:
                    t.keys("Enter", shows=record)
                self.assertEqual(t.status(timeout=30), 0)
                self.assertEqual(t.rows()[25 - len(trace) - 1:], trace + [""])
                copyright_text = b"x" * (row - 12) + b"abc"
                self.assertEqual(self.folder.read("SONG.MID")[27:31 + len(copyright_text)],
                                 hex_bytes("00FF02") + bytes([len(copyright_text)]) + copyright_text)
                self.assert_modes_restored()
                t.close()

    def test_the_trace_in_a_window_scrolled_down_past_the_end(self):
        if SCROLLED_CONSOLE is None:
            self.skipTest("needs the scrolled_console helper")
        # 40 lines in a buffer of 300 rows, the window's top row on the cursor's.
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 803C00"))
        both = f"{windows_name(SCROLLED_CONSOLE)} 40 && {windows_name(harness.PROGRAM)} SONG /t"
        self.terminal = Terminal(self.folder, f"{WINE} cmd /c {shlex.quote(both)}")
        self.addCleanup(self.terminal.close)
        t = self.terminal
        t.wait_for("Copyright:", timeout=60)
        t.keys("Enter")
        t.wait_for("903C40")
        t.keys("Enter", shows="F806")
        t.keys("Enter", shows="803C00")
        t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        # The record's bytes, delays and events on the window's bottom rows, below what went before.
        self.assertEqual(t.rows(), [f"line {n}" for n in range(29, 41)] + [
            "SONG.REC => SONG.MID", "Copyright:", "Tempo=120"] + [AT40 + "00"] * 4 + [
            "903C40" + " " * 33 + "00", AT40 + "903C40", "F806", "803C00" + " " * 33 + "18", AT40 + "803C00", ""])

    def test_typed_characters_at_each_utf8_length_boundary_are_kept_whole(self):
        # The last two-byte and first three-byte characters, the last three-byte
        # one below U+FFF0, and the first that takes a pair of UTF-16 halves.
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        typed = "\u07ff\u0800\uffee\U00010000X"
        t.keys(typed, literal=True, shows="X")
        t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        text = typed.encode()
        self.assertEqual(self.folder.read("SONG.MID")[27:31 + len(text)],
                         hex_bytes("00FF02") + bytes([len(text)]) + text)

    def test_ctrl_c_at_the_prompt_ends_with_255_and_no_output(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("abc", literal=True, shows="Copyright:abc")
        t.keys("C-c")
        self.assertEqual(t.status(timeout=30), 255)
        self.assertEqual(t.rows()[:2], ["SONG.REC => SONG.MID", "Copyright:abc^C"])
        self.assertFalse(self.folder.exists("SONG.MID"))
        self.assert_modes_restored()

    def test_ctrl_c_during_a_long_conversion_ends_it_with_255(self):
        # A message that never closes in a large sparse file: it is read ahead to its end.
        with open(self.folder.path / "SONG.REC", "wb") as f:
            f.write(header() + hex_bytes("903C40 F0"))
            f.truncate(1 << 34)
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("Enter")
        t.wait_for("Tempo=120")
        harness.wait_until_read(int(self.folder.read("pid")), self.folder.path / "SONG.REC", 1 << 26)  # reading ahead
        t.keys("C-c")  # a console control event now, not a key
        self.assertEqual(t.status(timeout=30), 255)
        self.assertEqual(t.rows()[:2] + t.rows()[23:], ["Copyright:", "Tempo=120", AT40 + "^C", ""])
        self.assertEqual(self.folder.read("SONG.MID"), OPENING + hex_bytes("00903C40 00F0"))
        self.assert_modes_restored()


if __name__ == "__main__":
    if len(sys.argv) > 2 and not sys.argv[2].startswith("InWindowsConsole"):
        SCROLLED_CONSOLE = os.path.abspath(sys.argv.pop(2))
    harness.main()
