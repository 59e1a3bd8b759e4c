"""The manual page renders without a warning from groff."""
import pathlib
import shutil
import subprocess
import unittest

import harness

PAGE = pathlib.Path(__file__).resolve().parents[2] / "man" / "tapemill.1"


class ManualPage(unittest.TestCase):
    def test_the_page_renders_without_warnings(self):
        if shutil.which("groff") is None:
            self.skipTest("groff is not installed")
        result = subprocess.run(["groff", "-man", "-ww", "-z", str(PAGE)], capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr.decode()), (0, ""))


if __name__ == "__main__":
    harness.main()
