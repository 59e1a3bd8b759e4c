"""The Windows program in a real terminal through Wine's console (tmux,
80 x 25): the dialogue, the copyright line edited with Backspace and Esc,
the trace's opening delta times at column 40 of the bottom row, and Ctrl-C
at the prompt.

usage: windows_terminal_test.py TAPEMILL.EXE
(wine64 from Debian's package, WINEPREFIX and WINEDEBUG from the environment)"""
import os
import shlex
import time

import harness
from harness import FolderTest, OPENING, header, hex_bytes
from terminal_test import AT40, Terminal

WINE = harness.WINE


def setUpModule():
    harness.start_wine(WINE)


class InWindowsConsole(FolderTest):
    def start(self, arguments):
        command = " ".join(shlex.quote(word) for word in [WINE, harness.PROGRAM] + arguments)
        self.terminal = Terminal(self.folder, command)
        self.addCleanup(self.terminal.close)
        return self.terminal

    def assert_modes_restored(self):
        self.assertEqual(self.folder.read("modes.after"), self.folder.read("modes.before"))

    def test_the_dialogue_and_the_copyright_line_edited_with_backspace_and_escape(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("wrong", literal=True)
        t.keys("Escape")
        t.keys("(c) \u00e9t\u00e9X", literal=True)
        t.keys("BSpace")
        t.keys("Left", "F5")
        t.keys("!", literal=True)
        t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        self.assertEqual(t.rows()[:3], ["SONG.REC => SONG.MID", "Copyright:(c) \u00e9t\u00e9!", "Tempo=120"])
        midi = self.folder.read("SONG.MID")
        copyright_text = "(c) \u00e9t\u00e9!".encode()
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
        for _ in range(3):
            t.keys("Enter")
        self.assertEqual(t.status(timeout=30), 0)
        self.assertEqual(self.folder.read("SONG.MID")[46:54], hex_bytes("00903C40 18803C00"))
        self.assert_modes_restored()

    def test_ctrl_c_at_the_prompt_ends_with_255_and_no_output(self):
        self.folder.write("SONG.REC", header())
        t = self.start(["SONG"])
        t.wait_for("Copyright:", timeout=60)
        t.keys("abc", literal=True)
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
        time.sleep(1)
        t.keys("C-c")  # a console control event now, not a key
        self.assertEqual(t.status(timeout=30), 255)
        self.assertEqual(t.rows()[:2] + t.rows()[23:], ["Copyright:", "Tempo=120", AT40 + "^C", ""])
        self.assertEqual(self.folder.read("SONG.MID"), OPENING + hex_bytes("00903C40 00F0"))
        self.assert_modes_restored()


if __name__ == "__main__":
    harness.main()
