"""The example recording converted by the built program and read back by two
independent MIDI parsers, mido and midicsv: both must accept the file without
error or warning and report exactly the events the recording holds."""
import pathlib
import subprocess
import sys
import warnings

import mido

import harness
from harness import FolderTest, run_detached

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples"))
import make_example  # noqa: E402

COPYRIGHT = "(c) 2026 Example"


def expected_events():
    events = []
    for tick, kind, fields in make_example.EXPECTED:
        if kind == "copyright":
            fields = COPYRIGHT
        events.append((tick, kind, fields))
    return events


def mido_events(path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        midi = mido.MidiFile(path, clip=False)
    assert midi.type == 0 and midi.ticks_per_beat == 96 and len(midi.tracks) == 1
    tick, events = 0, []
    for message in midi.tracks[0]:
        tick += message.time
        kind = message.type
        fields = {
            "track_name": lambda m: m.name,
            "copyright": lambda m: m.text,
            "time_signature": lambda m: (m.numerator, m.denominator, m.clocks_per_click,
                                         m.notated_32nd_notes_per_beat),
            "set_tempo": lambda m: m.tempo,
            "sysex": lambda m: tuple(m.data),
            "program_change": lambda m: (m.channel, m.program),
            "control_change": lambda m: (m.channel, m.control, m.value),
            "note_on": lambda m: (m.channel, m.note, m.velocity),
            "note_off": lambda m: (m.channel, m.note, m.velocity),
            "pitchwheel": lambda m: (m.channel, m.pitch),
            "aftertouch": lambda m: (m.channel, m.value),
            "end_of_track": lambda m: None,
        }[kind](message)
        events.append((tick, kind, fields))
    return events


CSV_KINDS = {"Title_t": "track_name", "Copyright_t": "copyright", "Time_signature": "time_signature",
             "Tempo": "set_tempo", "System_exclusive": "sysex", "Program_c": "program_change",
             "Control_c": "control_change", "Note_on_c": "note_on", "Note_off_c": "note_off",
             "Pitch_bend_c": "pitchwheel", "Channel_aftertouch_c": "aftertouch", "End_track": "end_of_track"}


def midicsv_events(path):
    result = subprocess.run(["midicsv", str(path)], capture_output=True, text=True, check=True)
    assert result.stderr == "", result.stderr
    rows = [[field.strip() for field in line.split(",", 3)] for line in result.stdout.splitlines()]
    assert rows[0] == ["0", "0", "Header", "0, 1, 96"], rows[0]
    events = []
    for track, tick, kind, *rest in rows:
        if kind in ("Header", "Start_track", "End_of_file"):
            continue
        values = rest[0] if rest else ""
        numbers = lambda: tuple(int(v) for v in values.split(","))  # noqa: E731
        name = CSV_KINDS[kind]
        if name in ("track_name", "copyright"):
            fields = values.strip('"')
        elif name == "time_signature":
            n, d, c, b = numbers()
            fields = (n, 2 ** d, c, b)
        elif name == "set_tempo":
            fields = numbers()[0]
        elif name == "sysex":
            length, *data = numbers()
            assert length == len(data) and data[-1] == 0xF7
            fields = tuple(data[:-1])
        elif name == "pitchwheel":
            channel, value = numbers()
            fields = (channel, value - 8192)
        elif name == "end_of_track":
            fields = None
        else:
            fields = numbers()
        events.append((int(tick), name, fields))
    return events


class ReadBack(FolderTest):
    def test_both_parsers_read_the_example_as_recorded(self):
        self.folder.write("SONG.REC", make_example.recording())
        result = run_detached(self.folder, ["SONG"], stdin=(COPYRIGHT + "\n").encode())
        self.assertEqual(result.returncode, 0, result.stdout)
        path = self.folder.path / "SONG.MID"
        self.assertEqual(mido_events(path), expected_events())
        self.assertEqual(midicsv_events(path), expected_events())

    def test_the_bundled_example_is_the_generated_one(self):
        bundled = pathlib.Path(make_example.__file__).with_name("SONG.REC").read_bytes()
        self.assertEqual(bundled, make_example.recording())


if __name__ == "__main__":
    harness.main()
