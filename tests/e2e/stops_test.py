"""The built program without a terminal: every stop's messages, exit status
and files, and complete conversions."""
import errno
import os
import subprocess

import harness
from harness import FolderTest, header, hex_bytes, run_detached, run_stop_table, USUAL_MIDI

ANNOUNCE = "SONG.REC => SONG.MID\n"
DIALOGUE = ANNOUNCE + "Copyright:\nTempo=120\n"
VERY_SLOW = " " * 39 + "Very slow TEMPO !\n"


class Stops(FolderTest):
    def test_every_stop_the_program_decides_exits_1_and_touches_no_file(self):
        run_stop_table(self, run_detached, reasons={"missing": os.strerror(errno.ENOENT),
                                                    "directory": os.strerror(errno.EISDIR),
                                                    "controls": os.strerror(errno.ENOENT)})

    def test_a_tempo_that_cannot_be_encoded_stops_after_the_set_tempo_bytes(self):
        for field, shown in [(b"3\x9b", "3"), (b"0\x9b", "0"), (b"-5\x9b", "-5"), (b"", "0")]:
            words = "is too slow" if shown == "3" else "cannot be written"
            with self.subTest(tempo=shown):
                self.folder.write("SONG.REC", header(0, field) + hex_bytes("903C40"))
                result = run_detached(self.folder, ["SONG"])
                self.assertEqual(result.stdout.decode(),
                                 ANNOUNCE + f"Copyright:\nTempo={shown}\n" + VERY_SLOW)
                self.assertEqual(result.stderr.decode(), f"tapemill: SONG.REC: tempo {shown} {words} for a MIDI "
                                                         "file, whose slowest is 4\n")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.folder.read("SONG.MID"), USUAL_MIDI[:18] + bytes(4) + USUAL_MIDI[22:43])

    def test_a_recording_shorter_than_its_header_stops_with_100_and_no_output(self):
        for size in [0, 4, 5, 47]:
            with self.subTest(size=size):
                self.folder.write("SONG.REC", header()[:size])
                result = run_detached(self.folder, ["SONG"])
                tempo_line = "Tempo=120\n" if size >= 5 else ""
                self.assertEqual(result.stdout.decode(),
                                 ANNOUNCE + "Copyright:\n" + tempo_line + "Runtime error 100 at 0002:0018.\n")
                self.assertEqual(result.stderr.decode(), f"tapemill: SONG.REC ends inside its header at byte {size}: "
                                                         "the recording is cut or damaged\n")
                self.assertEqual(result.returncode, 100)
                self.assertFalse(self.folder.exists("SONG.MID"))

    def test_a_record_cut_short_stops_with_100_keeping_the_bytes_written(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 80"))
        result = run_detached(self.folder, ["SONG"])
        self.assertEqual(result.returncode, 100)
        self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 100 at 0002:0126.\n")
        self.assertEqual(result.stderr.decode(),
                         "tapemill: SONG.REC ends inside a record at byte 54: the recording is cut or damaged\n")
        self.assertEqual(self.folder.read("SONG.MID"),
                         USUAL_MIDI[:18] + bytes(4) + USUAL_MIDI[22:46] + hex_bytes("00903C40"))

    def test_an_output_in_a_missing_directory_gives_3_and_no_file(self):
        self.folder.write("SONG.REC", header())
        result = run_detached(self.folder, ["SONG", "nowhere/OUT"])
        self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 003 at 0001:00C8.\n")
        self.assertEqual(result.stderr.decode(), "tapemill: cannot create nowhere/OUT.MID: No such file or directory\n")
        self.assertEqual(result.returncode, 3)
        self.assertFalse(self.folder.exists("nowhere"))

    def test_a_console_that_cannot_be_read_stops_with_its_error(self):
        self.folder.write("SONG.REC", header())
        folder = os.open(self.folder.path, os.O_RDONLY)  # reading a directory fails
        try:
            result = subprocess.run([harness.PROGRAM, "SONG"], cwd=self.folder.path, stdin=folder,
                                    capture_output=True, start_new_session=True, timeout=60)
        finally:
            os.close(folder)
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (5, ANNOUNCE + "Copyright:Runtime error 005 at 0004:0090.\n"))
        self.assertEqual(result.stderr.decode(), "tapemill: cannot read from standard input: Is a directory\n")
        self.assertFalse(self.folder.exists("SONG.MID"))

    def test_help_and_version_that_cannot_be_written_stop_with_the_error(self):
        for option in ["--help", "--version"]:
            with self.subTest(option=option), open("/dev/full", "wb") as full:
                result = subprocess.run([harness.PROGRAM, option], cwd=self.folder.path, stdout=full,
                                        stderr=subprocess.PIPE, start_new_session=True, timeout=60)
                self.assertEqual((result.returncode, result.stderr.decode()),
                                 (101, "tapemill: cannot write to standard output: No space left on device\n"))

    def test_an_output_that_is_a_directory_gives_5(self):
        self.folder.write("SONG.REC", header())
        (self.folder.path / "TAKEN.MID").mkdir()
        result = run_detached(self.folder, ["SONG", "TAKEN"])
        self.assertEqual(result.returncode, 5)
        self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 005 at 0001:00C8.\n")
        self.assertEqual(result.stderr.decode(), "tapemill: cannot create TAKEN.MID: Is a directory\n")


class Conversions(FolderTest):
    def test_the_minimal_recording_gives_the_fifty_byte_file(self):
        self.folder.write("SONG.REC", header())
        result = run_detached(self.folder, ["SONG"])
        self.assertEqual((result.returncode, result.stdout.decode(), result.stderr), (0, DIALOGUE, b""))
        self.assertEqual(self.folder.read("SONG.MID"), USUAL_MIDI)

    def test_a_midi_file_named_as_a_recording_converts_with_a_warning(self):
        self.folder.write("SONG.REC", USUAL_MIDI)
        result = run_detached(self.folder, ["SONG"])
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, ANNOUNCE + "Copyright:\nTempo=77\n"))
        self.assertEqual(result.stderr.decode(),
                         'tapemill: SONG.REC: warning: it starts with "MThd": it looks like a Standard MIDI File, '
                         "not a recording; converting it as a recording\n")
        self.assertEqual(self.folder.read("SONG.MID")[22:], hex_bytes("00FF0300 00FF0200 00FF5804040218 08"
                                                                      "00FF51030BE3D5 00FF2F00"))

    def test_an_existing_output_is_replaced_not_appended_to(self):
        self.folder.write("SONG.REC", header())
        self.folder.write("SONG.MID", b"\xaa" * 5000)
        (self.folder.path / "LINKED.MID").symlink_to("SONG.REC")
        self.assertEqual(run_detached(self.folder, ["SONG"]).returncode, 0)
        self.assertEqual(self.folder.read("SONG.MID"), USUAL_MIDI)
        # A link in the output's place is replaced, not written through.
        self.assertEqual(run_detached(self.folder, ["SONG", "LINKED"]).returncode, 0)
        self.assertEqual(self.folder.read("SONG.REC"), header())
        self.assertEqual(self.folder.read("LINKED.MID"), USUAL_MIDI)

    def test_the_copyright_line_comes_from_standard_input(self):
        cases = [(b"(c) 2026 Ann\n", b"(c) 2026 Ann"), (b"", b""), (b"no line end", b"no line end"),
                 (b"x" * 130 + b"\n", b"x" * 126), (b"dos\r\nnext\n", b"dos")]
        self.folder.write("SONG.REC", header())
        for typed, copyright in cases:
            with self.subTest(typed=typed):
                self.assertEqual(run_detached(self.folder, ["SONG"], stdin=typed).returncode, 0)
                midi = self.folder.read("SONG.MID")
                self.assertEqual(midi[27:31 + len(copyright)],
                                 hex_bytes("00FF02") + bytes([len(copyright)]) + copyright)

    def test_trace_without_a_terminal_writes_the_screen_as_lines(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 3E40"))
        result = run_detached(self.folder, ["SONG", "/t"], stdin=b"\n" * 10)
        at40 = " " * 39
        self.assertEqual(result.stdout.decode(), DIALOGUE + (at40 + "00\n") * 4 +
                         "903C40" + " " * 33 + "00\n" + at40 + "903C40\n" +
                         "F806\n" +
                         "3E40" + " " * 35 + "18\n" + at40 + "903E40\n")
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    harness.main()
