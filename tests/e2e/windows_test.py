"""The Windows program under Wine without a console (standard streams
redirected, no terminal): the stops and their exit statuses, failures, names
in Windows' forms, and the example recording, byte for byte what the Linux
build writes.

usage: windows_test.py TAPEMILL.EXE [LINUX_TAPEMILL]
(the Wine the Windows build found, WINEPREFIX and WINEDEBUG from the environment)"""
import os
import pathlib
import subprocess
import sys
import unittest

import harness
from harness import FolderTest, OPENING, header, hex_bytes, USUAL_MIDI

WINE = harness.WINE
LINUX_PROGRAM = None
ANNOUNCE = "SONG.REC => SONG.MID\r\n"
DIALOGUE = ANNOUNCE + "Copyright:\r\nTempo=120\r\n"


def run_windows(folder, arguments, stdin=b""):
    return subprocess.run([WINE, harness.PROGRAM] + arguments, cwd=folder.path, input=stdin,
                          capture_output=True, start_new_session=True, timeout=120)


def setUpModule():
    harness.start_wine(WINE)


class WindowsWithoutConsole(FolderTest):
    def test_every_stop_the_program_decides_exits_1_and_touches_no_file(self):
        harness.run_stop_table(self, run_windows, separator="\\", line_end="\r\n")

    def test_failures_stop_with_their_codes_keeping_what_was_written(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 80"))
        result = run_windows(self.folder, ["SONG"])
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (100, DIALOGUE + "Runtime error 100 at 0002:0126.\r\n"))
        self.assertEqual(self.folder.read("SONG.MID"), OPENING + hex_bytes("00903C40"))
        result = run_windows(self.folder, ["SONG", "nowhere\\OUT"])
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (3, DIALOGUE + "Runtime error 003 at 0001:00C8.\r\n"))
        self.assertFalse(self.folder.exists("nowhere"))

    def test_names_with_backslashes_and_drives(self):
        (self.folder.path / "takes.v2").mkdir()
        self.folder.write("takes.v2/SONG.REC", header())
        cases = [
            (["takes.v2\\SONG.rec"], "takes.v2\\SONG.REC => takes.v2\\SONG.MID", "takes.v2/SONG.MID"),
            (["Z:takes.v2\\SONG", "Z:OUT.x"], "Z:takes.v2\\SONG.REC => Z:takes.v2\\SONG.MID", "OUT.MID"),
            ([str(pathlib.PureWindowsPath("Z:/") / self.folder.path.relative_to("/") / "takes.v2" / "SONG")],
             None, "takes.v2/SONG.MID"),
        ]
        for arguments, announcement, output in cases:
            with self.subTest(arguments=arguments):
                result = run_windows(self.folder, arguments)
                self.assertEqual(result.returncode, 0, result.stdout)
                if announcement:
                    self.assertEqual(result.stdout.decode().split("\r\n")[0], announcement)
                self.assertEqual(self.folder.read(output), USUAL_MIDI)
                os.remove(self.folder.path / output)

    def test_device_names_long_names_and_whatever_stands_under_the_output(self):
        self.folder.write("SONG.REC", header())
        (self.folder.path / "sub").mkdir()
        (self.folder.path / "TAKEN.MID").mkdir()
        os.symlink("loop", self.folder.path / "loop")
        os.symlink("nowhere", self.folder.path / "DANGLING.MID")
        self.folder.write("OLD.MID", b"old bytes")
        deep = self.folder.path / ("d" * 100) / ("e" * 100) / ("f" * 60)
        deep.mkdir(parents=True)
        (deep / "SONG.REC").write_bytes(header())
        windows_deep = str(pathlib.PureWindowsPath("Z:/") / deep.relative_to("/"))
        self.assertGreaterEqual(len(windows_deep), 248)
        missing = "Input File not exists !\r\n"
        bad_output = "Bad Output File Name !\r\n"
        converted = "Copyright:\r\nTempo=120\r\n"
        cases = [
            # a device is no recording and no output, and is never opened
            (["CON"], 1, missing, None),
            (["aux"], 1, missing, None),
            (["COM1.rec"], 1, missing, None),
            (["sub\\NUL.x"], 1, missing, None),
            (["SONG", "CON"], 1, bad_output, None),
            (["SONG", "NUL"], 1, bad_output, None),
            (["SONG", "AUX"], 1, bad_output, None),
            (["SONG", "com1"], 1, bad_output, None),
            (["SONG", "LPT9.txt"], 1, bad_output, None),
            (["SONG", "sub\\PRN"], 1, bad_output, None),
            # what stands under the output: a file, a dangling link, a directory, a missing path, a loop
            (["SONG", "OLD"], 0, converted, "OLD.MID"),
            (["SONG", "DANGLING"], 0, converted, "DANGLING.MID"),
            (["SONG", "TAKEN"], 5, converted + "Runtime error 005 at 0001:00C8.\r\n", None),
            (["SONG", "nowhere\\OUT"], 3, converted + "Runtime error 003 at 0001:00C8.\r\n", None),
            (["SONG", "loop\\OUT"], 3, converted + "Runtime error 003 at 0001:00C8.\r\n", None),
            # long names already in Windows' own forms are passed on as they are
            (["\\\\?\\" + windows_deep + "\\SONG"], 0, converted, deep / "SONG.MID"),
            (["\\\\.\\" + windows_deep + "\\SONG", "\\\\?\\" + windows_deep + "\\OUT"], 0, converted,
             deep / "OUT.MID"),
        ]
        for arguments, status, output, written in cases:
            with self.subTest(arguments=arguments):
                result = run_windows(self.folder, arguments)
                self.assertEqual((result.returncode, result.stdout.decode().split("\r\n", 1)[1]), (status, output))
                if written:
                    self.assertEqual((self.folder.path / written).read_bytes(), USUAL_MIDI)
                    self.assertFalse((self.folder.path / written).is_symlink())
        self.assertFalse(self.folder.exists("nowhere"))
        self.assertEqual(sorted(p.name for p in self.folder.path.iterdir()),
                         ["DANGLING.MID", "OLD.MID", "SONG.REC", "TAKEN.MID", "d" * 100, "loop", "sub"])

    def test_standard_error_says_why_in_windows_own_words_and_number(self):
        self.folder.write("SONG.REC", header())
        os.symlink("loop", self.folder.path / "loop")
        cases = [
            (["MISSING"], 1, "tapemill: cannot open MISSING.REC: ", "(error 2)"),
            (["SONG", "nowhere\\OUT"], 3, "tapemill: cannot create nowhere\\OUT.MID: ", "(error 3)"),
            # a name Windows cannot resolve: its own number on standard error, path not found as the code
            (["SONG", "loop\\OUT"], 3, "tapemill: cannot create loop\\OUT.MID: ", "(error 1921)"),
            (["CON"], 1, "tapemill: cannot open CON.REC: it names a device, not a file", ""),
            (["SONG", "sub\\NUL.x"], 1, "tapemill: sub\\NUL.x: bad output name: it names a device, not a file", ""),
        ]
        for arguments, status, start, end in cases:
            with self.subTest(arguments=arguments):
                result = run_windows(self.folder, arguments)
                error = result.stderr.decode()
                self.assertEqual(result.returncode, status)
                self.assertTrue(error.startswith(start) and error.endswith(end + "\r\n"), error)
                self.assertEqual(error.count("\n"), 1, error)

    def test_names_outside_ascii_reach_windows_as_typed(self):
        name = "S\u00fc\u00df \u266a \U0001d11e"
        self.folder.write(name + ".REC", header())
        result = run_windows(self.folder, [name])
        self.assertEqual((result.returncode, result.stdout.decode().split("\r\n")[0]),
                         (0, f"{name}.REC => {name}.MID"))
        self.assertEqual(self.folder.read(name + ".MID"), USUAL_MIDI)

    def test_names_and_copyright_lines_outside_ascii_give_the_linux_builds_bytes(self):
        # Two-byte, three-byte (double-width) and four-byte characters; the G
        # clef is a pair of UTF-16 halves in Windows' arguments.
        example = (pathlib.Path(__file__).resolve().parents[2] / "examples" / "SONG.REC").read_bytes()
        recording, output = "Caf\u00e9 \u6f22", "\u00e9t\u00e9 \u6f22\u5b57 \U0001d11e"
        given = "(c) \u6f22 \U0001d11e \u00e9"
        self.folder.write(recording + ".REC", example)
        cases = [
            ("given with -c", ["-c", given, recording, output], b""),
            ("typed", [recording, output], (given + " \U0001d11e\n").encode()),
        ]
        for what, arguments, typed in cases:
            with self.subTest(what):
                result = run_windows(self.folder, arguments, stdin=typed)
                windows_midi = self.folder.read(output + ".MID")
                os.remove(self.folder.path / (output + ".MID"))
                linux = subprocess.run([LINUX_PROGRAM] + arguments, cwd=self.folder.path, input=typed,
                                       capture_output=True, start_new_session=True, timeout=60)
                self.assertEqual((result.returncode, linux.returncode), (0, 0), result.stdout)
                self.assertEqual(result.stdout, linux.stdout.replace(b"\n", b"\r\n"))
                self.assertEqual(windows_midi, self.folder.read(output + ".MID"))
                self.assertIn(given.encode(), windows_midi)

    def test_the_example_converts_to_the_linux_builds_bytes(self):
        example = pathlib.Path(__file__).resolve().parents[2] / "examples" / "SONG.REC"
        self.folder.write("SONG.REC", example.read_bytes())
        copyright_line = "(c) 2026 \u00e9t\u00e9\n".encode()
        result = run_windows(self.folder, ["SONG", "WINDOWS"], stdin=copyright_line)
        self.assertEqual(result.returncode, 0, result.stdout)
        linux = subprocess.run([LINUX_PROGRAM, "SONG", "LINUX"], cwd=self.folder.path, input=copyright_line,
                               capture_output=True, start_new_session=True, timeout=60)
        self.assertEqual(linux.returncode, 0)
        self.assertEqual(self.folder.read("WINDOWS.MID"), self.folder.read("LINUX.MID"))
        self.assertEqual(result.stdout, linux.stdout.replace(b"\n", b"\r\n"))

    def test_each_run_takes_one_line_of_a_shared_standard_input(self):
        self.folder.write("A.REC", header())
        self.folder.write("B.REC", header())
        answers = b"(c) first\r\n(c) second\r\nrest\r\n"
        for how in ["a file", "a pipe"]:
            with self.subTest(how):
                with harness.answers_in(self.folder, how, answers) as stdin:
                    for name in "AB":
                        run = subprocess.run([WINE, harness.PROGRAM, name], cwd=self.folder.path, stdin=stdin,
                                             capture_output=True, start_new_session=True, timeout=120)
                        self.assertEqual(run.returncode, 0, run.stdout)
                    self.assertEqual(stdin.read(), b"rest\r\n")
                copyrights = [self.folder.read(f"{name}.MID")[27:40] for name in "AB"]
                self.assertEqual(copyrights, [hex_bytes("00FF0209") + b"(c) first", hex_bytes("00FF020A") + b"(c) secon"])

    def test_help_and_version(self):
        result = run_windows(self.folder, ["--version"])
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, f"tapemill {harness.project_version()}\r\n"))
        result = run_windows(self.folder, ["--help"])
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"Usage: tapemill filein[.REC] [fileout[.MID]] [/t]\r\n"))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: windows_test.py TAPEMILL.EXE LINUX_TAPEMILL (make check-windows gives both)")
    harness.PROGRAM = os.path.abspath(sys.argv.pop(1))
    LINUX_PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
