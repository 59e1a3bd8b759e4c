"""The built program against failing file systems and inputs that go wrong:
a file-size limit, missing and taken names, unreadable and vanishing inputs."""
import os
import resource
import shutil
import subprocess
import threading
import time

import harness
from harness import FolderTest, header, hex_bytes, run_detached

DIALOGUE = "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n"
NOBODY = 65534


def notes(count):
    return b"".join(hex_bytes("903C40 F801 803C00 F801") for _ in range(count))


def file_size_limit(size):
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


class FailingDisk(FolderTest):
    def test_a_full_disk_stops_with_101_keeping_exactly_the_bytes_that_fit(self):
        recording = header() + notes(30000)
        self.folder.write("SONG.REC", recording)
        self.assertEqual(run_detached(self.folder, ["SONG", "FULL"]).returncode, 0)
        full = self.folder.read("FULL.MID")
        unpatched = full[:18] + bytes(4) + full[22:]
        # Cut inside its last record, the recording stops the run when its
        # end is met, after the write that failed: that failure is the one
        # reported, whether the write was made at once or while the run read on.
        cases = [(limit, False) for limit in [10, 4096, 131072 + 5, len(full) - 1]]
        cases += [(limit, True) for limit in [10, 131072 + 5]]
        for limit, cut in cases:
            with self.subTest(limit=limit, cut=cut):
                self.folder.write("SONG.REC", recording + (hex_bytes("90") if cut else b""))
                result = run_detached(self.folder, ["SONG"], preexec=file_size_limit(limit))
                self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 101 at 0003:0010.\n")
                self.assertEqual(result.stderr.decode(),
                                 f"tapemill: cannot write SONG.MID after {limit} bytes: File too large\n")
                self.assertEqual(result.returncode, 101)
                self.assertEqual(self.folder.read("SONG.MID"), unpatched[:limit])

    def test_a_file_system_that_fills_up_stops_with_101_and_says_so(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root to mount a small file system")
        self.folder.write("SONG.REC", header() + notes(30000))
        (self.folder.path / "small").mkdir()
        # A 64 KiB file system of its own, seen only by the program's mount namespace.
        script = 'mount -t tmpfs -o size=64k tmpfs small && exec "$0" SONG small/SONG'
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, harness.PROGRAM], cwd=self.folder.path,
                                stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True, timeout=60)
        if result.returncode != 101 and b"mount" in result.stderr:
            self.skipTest("cannot mount here: " + result.stderr.decode())
        self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 101 at 0003:0010.\n")
        self.assertEqual(result.stderr.decode(), "tapemill: disk full writing small/SONG.MID after 65536 bytes\n")
        self.assertEqual(result.returncode, 101)

    def test_a_full_disk_stops_a_run_at_once_while_its_pipe_waits_to_send_more(self):
        # The recording's writer sends more than two output buffers' worth,
        # then keeps the pipe open: the run must not wait there with the
        # failure of the second buffer's write untold.
        os.mkfifo(self.folder.path / "SONG.REC")
        def feed():
            with open(self.folder.path / "SONG.REC", "wb") as pipe:
                try:
                    pipe.write(header() + notes(40000))
                    pipe.flush()
                except BrokenPipeError:
                    return
                time.sleep(3)
        writer = threading.Thread(target=feed)
        writer.start()
        started = time.monotonic()
        result = run_detached(self.folder, ["SONG"], preexec=file_size_limit(131072 + 5))
        took = time.monotonic() - started
        writer.join()
        self.assertLess(took, 2)
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stderr.decode(), "tapemill: cannot write SONG.MID after 131077 bytes: File too large\n")
        self.assertEqual(len(self.folder.read("SONG.MID")), 131077)

    def test_a_limit_the_whole_file_fits_in_is_no_failure(self):
        self.folder.write("SONG.REC", header() + notes(100))
        result = run_detached(self.folder, ["SONG", "FULL"])
        size = len(self.folder.read("FULL.MID"))
        result = run_detached(self.folder, ["SONG"], preexec=file_size_limit(size))
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.folder.read("SONG.MID"), self.folder.read("FULL.MID"))

    def test_a_vanishing_input_stops_with_100(self):
        # A pipe that delivers part of a record, then closes.
        os.mkfifo(self.folder.path / "SONG.REC")
        writer = threading.Thread(target=lambda: self.folder.write("SONG.REC", header() + hex_bytes("903C")))
        writer.start()
        result = run_detached(self.folder, ["SONG"])
        writer.join()
        self.assertEqual(result.returncode, 100)
        self.assertEqual(result.stdout.decode(), DIALOGUE + "Runtime error 100 at 0002:0126.\n")
        self.assertEqual(result.stderr.decode(),
                         "tapemill: SONG.REC ends inside a record at byte 50: the recording is cut or damaged\n")

    def test_a_dangling_link_is_no_input(self):
        (self.folder.path / "SONG.REC").symlink_to("gone.REC")
        result = run_detached(self.folder, ["SONG"])
        self.assertEqual((result.returncode, result.stdout.decode(), result.stderr.decode()),
                         (1, "SONG.REC => SONG.MID\nInput File not exists !\n",
                          "tapemill: cannot open SONG.REC: No such file or directory\n"))

    def test_names_a_user_may_not_read_or_write(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run as another user")
        os.chmod(self.folder.path, 0o777)
        self.folder.write("SECRET.REC", header())
        os.chmod(self.folder.path / "SECRET.REC", 0)
        self.folder.write("SONG.REC", header())
        os.chmod(self.folder.path / "SONG.REC", 0o644)
        locked = self.folder.path / "locked"
        locked.mkdir(mode=0o555)
        # A copy the other user can run, wherever the build lies.
        shutil.copy(harness.PROGRAM, self.folder.path / "tapemill")
        os.chmod(self.folder.path / "tapemill", 0o755)
        program = str(self.folder.path / "tapemill")
        result = run_detached(self.folder, ["SECRET"], preexec=as_nobody, program=program)
        self.assertEqual((result.returncode, result.stdout.decode(), result.stderr.decode()),
                         (1, "SECRET.REC => SECRET.MID\nInput File not exists !\n",
                          "tapemill: cannot open SECRET.REC: Permission denied\n"))
        result = run_detached(self.folder, ["SONG", "locked/OUT"], preexec=as_nobody, program=program)
        self.assertEqual((result.returncode, result.stdout.decode(), result.stderr.decode()),
                         (5, DIALOGUE + "Runtime error 005 at 0001:00C8.\n",
                          "tapemill: cannot create locked/OUT.MID: Permission denied\n"))
        self.assertFalse(self.folder.exists("locked/OUT.MID"))


if __name__ == "__main__":
    harness.main()
