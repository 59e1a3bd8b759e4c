#!/usr/bin/python3
"""Writes examples/SONG.REC, a short recording as a MIDI recorder makes it.

The recording exercises what real takes hold: a General MIDI System On, program
changes and controllers on several channels, chords under running status, note
offs sent as note-ons of velocity 0, pitch bend, drums, active-sensing bytes,
song position and song select messages, a long silence, and junk after the
closing timing record. `EXPECTED` lists the events the MIDI file must hold, in
absolute ticks (96 a quarter note), for the tests that read the file back.
"""
import pathlib

TITLE = b"TAPEMILL DEMO"
TEMPO = 100


def header():
    tempo_text = b"100\x9b"
    title_field = (TITLE + b"\x9b").ljust(43, b"\x00")
    return bytes([TEMPO]) + tempo_text + title_field


def timing(clocks):
    """Timing records for `clocks` MIDI clocks, at most 255 to a record."""
    out = b""
    while clocks > 0:
        count = min(clocks, 255)
        out += bytes([0xF8, count])
        clocks -= count
    return out


def stream():
    s = b"\xfe"                                  # active sensing: dropped
    s += b"\xf8\x30"                             # before the first note: 16 ticks
    s += b"\xf0\x7e\x7f\x09\x01\xf7"             # GM System On at 16, then a 16-tick pause
    s += b"\xc0\x00" b"\xc1\x21"                 # piano on 0, bass on 1, at 32
    s += b"\xb0\x07\x64" b"\xb1\x0a\x30"         # volume, pan
    s += b"\xf8\x18"                             # still before a note: 16 ticks, to 48
    s += b"\x90\x3c\x64" b"\x40\x64" b"\x43\x64"  # C major chord, running status
    s += b"\x91\x24\x70"                         # bass note
    s += timing(24)                              # a quarter note: 96 ticks, to 144
    s += b"\xe1\x00\x48" b"\x00\x50"             # pitch bend twice, running status
    s += timing(24)                              # to 240
    s += b"\x90\x3c\x00" b"\x40\x00" b"\x43\x00"  # chord off as velocity 0
    s += b"\x81\x24\x40"                         # bass off
    s += timing(12)                              # to 288
    s += b"\x99\x24\x7f" b"\xfe" b"\x26\x60"     # kick, active sensing, snare by running status
    s += timing(6)                               # to 312
    s += b"\x89\x24\x40" b"\x99\x26\x00"
    s += timing(300 * 255)                       # a long silence: 306,000 ticks, to 306312
    s += b"\xc0\x49" b"\xd0\x40" b"\x90\x48\x50"  # flute, pressure, a note
    s += b"\xf2\x00\x10" b"\xf3\x01"             # song position and select: dropped
    s += timing(96)                              # to 306696
    s += b"\x80\x48\x40"
    s += timing(4)                               # to 306712
    s += b"\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7"  # a maker's own message
    s += b"\xf8\x00"                             # the end of the stream
    s += b"\x90\x3c\x64"                         # never read
    return s


# (tick, kind, fields) of every event the converted file holds, in order.
EXPECTED = [
    (0, "track_name", TITLE.decode()),
    (0, "copyright", None),  # whatever was typed at the prompt
    (0, "time_signature", (4, 4, 24, 8)),
    (0, "set_tempo", 600000),
    (16, "sysex", (0x7E, 0x7F, 0x09, 0x01)),
    (32, "program_change", (0, 0x00)),
    (32, "program_change", (1, 0x21)),
    (32, "control_change", (0, 7, 100)),
    (32, "control_change", (1, 10, 48)),
    (48, "note_on", (0, 60, 100)),
    (48, "note_on", (0, 64, 100)),
    (48, "note_on", (0, 67, 100)),
    (48, "note_on", (1, 36, 112)),
    (144, "pitchwheel", (1, 0x48 * 128 - 8192)),
    (144, "pitchwheel", (1, 0x50 * 128 - 8192)),
    (240, "note_on", (0, 60, 0)),
    (240, "note_on", (0, 64, 0)),
    (240, "note_on", (0, 67, 0)),
    (240, "note_off", (1, 36, 64)),
    (288, "note_on", (9, 36, 127)),
    (288, "note_on", (9, 38, 96)),
    (312, "note_off", (9, 36, 64)),
    (312, "note_on", (9, 38, 0)),
    (306312, "program_change", (0, 0x49)),
    (306312, "aftertouch", (0, 0x40)),
    (306312, "note_on", (0, 72, 80)),
    (306696, "note_off", (0, 72, 64)),
    (306712, "sysex", (0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00)),
    (306712, "end_of_track", None),
]


def recording():
    return header() + stream()


if __name__ == "__main__":
    path = pathlib.Path(__file__).with_name("SONG.REC")
    path.write_bytes(recording())
    print(f"wrote {path} ({path.stat().st_size} bytes)")
