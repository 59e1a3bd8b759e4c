"""The built program on a recording that arrives through a FIFO in pieces,
and on an output name taken by a symbolic link."""
import os
import threading

import harness
from harness import FolderTest, OPENING, USUAL_MIDI, header, hex_bytes, run_detached, start_detached


def finished(events):
    """The whole file for these track events after the opening ones."""
    track = OPENING[22:] + events + hex_bytes("00FF2F00")
    return OPENING[:18] + len(track).to_bytes(4, "big") + track


class FromAPipe(FolderTest):
    def convert_from_fifo(self, pieces):
        """Converts SONG.REC, a FIFO fed `pieces` one after another, each only
        once the program waits for more; returns the finished run."""
        fifo = self.folder.path / "SONG.REC"
        os.mkfifo(fifo)
        process = start_detached(self.folder, ["SONG"])

        def write():
            with open(fifo, "wb", buffering=0) as writer:
                for piece in pieces:
                    # Open, the program sleeps only in the read of the FIFO.
                    harness.wait_until_waiting(process.pid)
                    writer.write(piece)

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        out, _ = process.communicate(timeout=60)
        writer.join(timeout=10)
        return process.returncode, out.decode()

    def test_a_message_whose_f0_ends_a_read_is_written_once(self):
        status, out = self.convert_from_fifo([header() + hex_bytes("903C40 F0"),
                                              hex_bytes("4310F7 803C00 F800")])
        self.assertEqual((status, out), (0, "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n"))
        self.assertEqual(self.folder.read("SONG.MID"), finished(hex_bytes("00903C40 00F00343 10F7 00803C00")))

    def test_a_long_message_arriving_in_pieces_is_held_whole(self):
        message = bytes(range(0x70)) * 3000 + b"\xf7"  # 336,001 bytes (94 C1 01), longer than a read buffer
        pieces = [header() + hex_bytes("903C40 F0"), message[:1], message[1:200000], message[200000:-1],
                  message[-1:], hex_bytes("3E40")]
        status, _ = self.convert_from_fifo(pieces)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.read("SONG.MID"),
                         finished(hex_bytes("00903C40 00F0") + hex_bytes("94C101") + message +
                                  hex_bytes("00903E40")))


class OutputNameTakenByALink(FolderTest):
    def test_the_link_is_replaced_by_a_new_file_and_what_it_points_to_is_left_alone(self):
        self.folder.write("SONG.REC", header())
        self.folder.write("OTHER.MID", b"kept")
        (self.folder.path / "FOLDER").mkdir()
        self.folder.write("FOLDER/INSIDE", b"kept")
        cases = [("dangling", "GONE.MID"), ("to a file", "OTHER.MID"), ("to a directory", "FOLDER"),
                 ("to a dangling link", "DANGLING.MID")]
        for what, target in cases:
            with self.subTest(link=what):
                (self.folder.path / "DANGLING.MID").unlink(missing_ok=True)
                (self.folder.path / "DANGLING.MID").symlink_to("GONE.MID")
                out = self.folder.path / "OUT.MID"
                out.unlink(missing_ok=True)
                out.symlink_to(target)
                result = run_detached(self.folder, ["SONG", "OUT"])
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertFalse(out.is_symlink())
                self.assertTrue(out.is_file())
                self.assertEqual(self.folder.read("OUT.MID"), USUAL_MIDI)
                self.assertFalse(self.folder.exists("GONE.MID"))
                self.assertEqual(self.folder.read("OTHER.MID"), b"kept")
                self.assertEqual(sorted(p.name for p in (self.folder.path / "FOLDER").iterdir()), ["INSIDE"])
                self.assertEqual(self.folder.read("FOLDER/INSIDE"), b"kept")


if __name__ == "__main__":
    harness.main()
