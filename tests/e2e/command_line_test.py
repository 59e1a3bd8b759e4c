"""The built program's command line without a terminal: the options, the
names people have (a lower-case extension, a folder, control characters),
and what standard error says beside the console's fixed texts."""
import os
import subprocess

import harness
from harness import FolderTest, header, hex_bytes, run_detached, USUAL_MIDI

POINTER = "Try 'tapemill --help' for more information.\n"


def with_copyright(text):
    """USUAL_MIDI with `text` as its copyright."""
    length = len(USUAL_MIDI) - 22 + len(text)
    return (USUAL_MIDI[:18] + length.to_bytes(4, "big") + USUAL_MIDI[22:30] + bytes([len(text)]) + text +
            USUAL_MIDI[31:])


class Options(FolderTest):
    def test_a_given_copyright_reads_nothing_from_standard_input(self):
        self.folder.write("SONG.REC", header())
        # Standard input stays open and empty: a run that read it would wait for ever.
        run = subprocess.Popen([harness.PROGRAM, "--copyright=(c) Ann", "SONG"], cwd=self.folder.path,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
        self.addCleanup(run.stdin.close)
        self.addCleanup(lambda: run.poll() is None and run.kill())
        self.assertEqual(run.wait(timeout=30), 0)  # the few lines it writes fit in the pipes
        out, err = run.stdout.read(), run.stderr.read()
        run.stdout.close()
        run.stderr.close()
        self.assertEqual(out.decode(), "SONG.REC => SONG.MID\nCopyright:(c) Ann\nTempo=120\n")
        self.assertEqual(err, b"")
        self.assertEqual(self.folder.read("SONG.MID"), with_copyright(b"(c) Ann"))

    def test_what_follows_a_given_copyright_is_left_to_the_next_reader(self):
        for name in "AB":
            self.folder.write(f"{name}.REC", header())
        tapemill = harness.PROGRAM
        result = subprocess.run(["sh", "-c", f"'{tapemill}' -c x A >/dev/null && '{tapemill}' B >/dev/null"],
                                cwd=self.folder.path, input=b"(c) for B\n", capture_output=True,
                                start_new_session=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.folder.read("A.MID"), with_copyright(b"x"))
        self.assertEqual(self.folder.read("B.MID"), with_copyright(b"(c) for B"))

    def test_the_trace_option_gives_what_a_last_slash_t_gives(self):
        self.folder.write("SONG.REC", header() + hex_bytes("903C40 F806 3E40 F0 43 10 F7 F806 803C00"))
        runs = {}
        for arguments in (["SONG", "/t"], ["-t", "SONG"], ["SONG", "--trace"]):
            result = run_detached(self.folder, arguments, stdin=b"\n" * 10)
            self.assertEqual(result.returncode, 0, result.stderr)
            runs[" ".join(arguments)] = (result.stdout, self.folder.read("SONG.MID"))
        self.assertEqual(len(set(runs.values())), 1, runs)
        self.assertIn(b"\n" + b" " * 39 + b"903C40\n", runs["SONG /t"][0])

    def test_a_wrong_option_says_so_on_standard_error_and_touches_no_file(self):
        self.folder.write("SONG.REC", header())
        cases = [
            (["SONG", "--bogus"], "", "tapemill: unknown option '--bogus'\n" + POINTER),
            (["SONG", "OUT", "-c"], "", "tapemill: option '-c' requires an argument\n" + POINTER),
            ([], "TAPEMILL filein[.REC]\n", POINTER),
        ]
        for arguments, output, error in cases:
            with self.subTest(arguments=arguments):
                result = run_detached(self.folder, arguments)
                self.assertEqual((result.returncode, result.stdout.decode(), result.stderr.decode()),
                                 (1, output, error))
                self.assertEqual(os.listdir(self.folder.path), ["SONG.REC"])

    def test_a_name_that_starts_with_a_dash_follows_the_end_of_the_options(self):
        self.folder.write("-odd.REC", header())
        result = run_detached(self.folder, ["-c", "", "--", "-odd"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().split("\n")[0], "-odd.REC => -odd.MID")
        self.assertEqual(self.folder.read("-odd.MID"), USUAL_MIDI)


class Names(FolderTest):
    def test_a_lower_case_extension_and_an_output_folder(self):
        (self.folder.path / "takes").mkdir()
        (self.folder.path / "midi").mkdir()
        self.folder.write("takes/take1.rec", header())
        result = run_detached(self.folder, ["takes/take1.rec", "midi/"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), "takes/take1.rec => takes/take1.MID\nCopyright:\nTempo=120\n")
        self.assertEqual(os.listdir(self.folder.path / "midi"), ["take1.MID"])
        self.assertEqual(self.folder.read("midi/take1.MID"), USUAL_MIDI)

    def test_control_characters_in_names_show_as_question_marks_on_the_stream(self):
        for name, shown in [("evil\rSONG", "evil?SONG"), ("x\nTempo=1", "x?Tempo=1"), ("t\x1b[2Jx", "t?[2Jx")]:
            with self.subTest(shown=shown):
                self.folder.write(name + ".REC", header())
                result = run_detached(self.folder, ["-c", "", name])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(),
                                 f"{shown}.REC => {shown}.MID\nCopyright:\nTempo=120\n")
                self.assertEqual(self.folder.read(name + ".MID"), USUAL_MIDI)

    def test_a_name_longer_than_one_write_of_the_console_comes_out_whole(self):
        folder = "/".join(["\u20ac" * 80] * 4)  # 3-byte characters, 240 bytes a folder
        (self.folder.path / folder).mkdir(parents=True)
        name = folder + "/" + "\u20ac" * 80
        self.folder.write(name + ".REC", header())
        result = run_detached(self.folder, ["-c", "", name])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), f"{name}.REC => {name}.MID\nCopyright:\nTempo=120\n")
        self.assertEqual(self.folder.read(name + ".MID"), USUAL_MIDI)

    def test_a_shell_glob_of_recordings_warns_of_the_names_it_does_not_convert(self):
        for name in "ABC":
            self.folder.write(f"{name}.REC", header())
        result = subprocess.run(["sh", "-c", f"'{harness.PROGRAM}' -c '' *.REC"], cwd=self.folder.path,
                                capture_output=True, start_new_session=True, timeout=60)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode().split("\n")[0], "A.REC => A.MID")
        self.assertEqual(result.stderr.decode(),
                         "tapemill: B.REC names a recording; it is taken as the output name, B.MID\n"
                         "tapemill: 1 argument ignored: one recording per run; "
                         "see \"Converting many recordings\" in the manual\n")
        self.assertEqual(self.folder.read("B.MID"), USUAL_MIDI)
        self.assertEqual(self.folder.read("B.REC"), header())
        self.assertFalse(self.folder.exists("A.MID"))


if __name__ == "__main__":
    harness.main()
