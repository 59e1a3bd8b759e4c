#!/usr/bin/python3
"""Checks what `make package` wrote, without installing anything: the Debian
packages for amd64 and arm64 (fields, files, the program unpacked and run,
lintian), the two Linux tarballs (one folder, a static stripped program that
converts the example as the Debian package's does) and the Windows zip (one
folder, CR LF text, the licence, a stripped exe with its version resource,
which converts the example under Wine as the Debian package's program does).

usage: check_packages.py [build/package] [TestClass[.test_name] ...]"""
import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import WINE, WINESERVER, start_wine  # noqa: E402
PACKAGES = ROOT / "build" / "package"
VERSION = re.search(r"project\(tapemill VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
LICENSE = (ROOT / "LICENSE").read_text()
COPYRIGHT_LINE = next(line for line in LICENSE.splitlines() if line.startswith("Copyright "))
README = (ROOT / "README.md").read_text()
EXAMPLE = ROOT / "examples" / "SONG.REC"
QEMU = ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"]
ELF_MACHINES = {"amd64": 62, "x86_64": 62, "arm64": 183}


def elf(data):
    """The machine, the program header types and the section types of an ELF64 file."""
    assert data[:5] == b"\x7fELF\x02", "not a 64-bit ELF file"
    machine, = struct.unpack_from("<H", data, 18)
    phoff, shoff = struct.unpack_from("<QQ", data, 32)
    phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", data, 54)
    segments = [struct.unpack_from("<I", data, phoff + i * phentsize)[0] for i in range(phnum)]
    sections = [struct.unpack_from("<I", data, shoff + i * shentsize + 4)[0] for i in range(shnum)]
    return machine, segments, sections


PT_INTERP, SHT_SYMTAB = 3, 2


def newest_c_library_needed(program):
    needs = subprocess.run(["readelf", "-V", str(program)], check=True, capture_output=True, text=True).stdout
    return max(tuple(map(int, need.split("."))) for need in re.findall(r"GLIBC_([0-9.]+)", needs))


def declared_c_library(depends):
    return tuple(map(int, re.search(r"\blibc6 \(>= ([0-9.]+)", depends).group(1).split(".")))


def runner(arch):
    return QEMU if arch == "arm64" else []


def convert_example(command):
    """The example converted by `command`: the exit status, standard output and the MIDI bytes."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(EXAMPLE, folder)
        result = subprocess.run(command + ["SONG"], cwd=folder, input=b"(c) 2026 Example\n",
                                capture_output=True, start_new_session=True, timeout=120)
        return result.returncode, result.stdout, (pathlib.Path(folder) / "SONG.MID").read_bytes()


def debian_conversion():
    """The example converted by the amd64 Debian package's program, unpacked."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["dpkg-deb", "-x", str(PACKAGES / f"tapemill_{VERSION}_amd64.deb"), folder], check=True)
        return convert_example([folder + "/usr/bin/tapemill"])


class DebianPackages(unittest.TestCase):
    FILES = {"./usr/bin/tapemill", "./usr/share/man/man1/tapemill.1.gz", "./usr/share/doc/tapemill/README.md",
             "./usr/share/doc/tapemill/copyright", "./usr/share/doc/tapemill/changelog.gz"}

    def unpack(self, arch):
        deb = PACKAGES / f"tapemill_{VERSION}_{arch}.deb"
        self.assertTrue(deb.is_file(), f"{deb} is missing")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="tapemill-deb-"))
        self.addCleanup(shutil.rmtree, folder)
        subprocess.run(["dpkg-deb", "-x", str(deb), str(folder)], check=True)
        return deb, folder

    def field(self, deb, name):
        return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True,
                              text=True).stdout.rstrip("\n")

    def test_fields_files_and_the_unpacked_program(self):
        for arch in ("amd64", "arm64"):
            with self.subTest(arch=arch):
                deb, folder = self.unpack(arch)
                self.assertEqual((self.field(deb, "Package"), self.field(deb, "Version"),
                                  self.field(deb, "Architecture")), ("tapemill", VERSION, arch))
                listing = subprocess.run(["dpkg-deb", "-c", str(deb)], check=True, capture_output=True,
                                         text=True).stdout
                files = {line.split()[-1] for line in listing.splitlines() if not line.startswith("d")}
                self.assertEqual(files, self.FILES)

                program = folder / "usr/bin/tapemill"
                machine, segments, sections = elf(program.read_bytes())
                self.assertEqual(machine, ELF_MACHINES[arch])
                self.assertIn(PT_INTERP, segments, "Debian's programs use the system's libraries")
                self.assertNotIn(SHT_SYMTAB, sections, "not stripped")
                self.assertLessEqual(newest_c_library_needed(program), declared_c_library(self.field(deb, "Depends")))
                result = subprocess.run(runner(arch) + [str(program), "--version"], capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (0, f"tapemill {VERSION}\n".encode()))

                page = gzip.decompress((folder / "usr/share/man/man1/tapemill.1.gz").read_bytes()).decode()
                self.assertEqual(page.splitlines()[0].split('"')[1], f"tapemill {VERSION}")
                self.assertNotIn("@", page.splitlines()[0])
                changelog = (folder / "usr/share/doc/tapemill/changelog.gz").read_bytes()
                self.assertEqual(changelog[4:8], bytes(4), "gzip -n: no time in the header")
                self.assertTrue(gzip.decompress(changelog).decode().startswith(f"tapemill ({VERSION}) "))
                self.assertEqual((folder / "usr/share/doc/tapemill/README.md").read_text(), README)

    def test_the_copyright_file_is_machine_readable_and_holds_the_licence(self):
        _, folder = self.unpack("amd64")
        text = (folder / "usr/share/doc/tapemill/copyright").read_text()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        paragraphs = text.split("\n\n")
        self.assertIn("Files: *", paragraphs[1].splitlines())
        self.assertIn("Copyright: " + COPYRIGHT_LINE.removeprefix("Copyright (c) "), paragraphs[1].splitlines())
        self.assertIn("License: Expat", paragraphs[1].splitlines())
        terms = LICENSE[LICENSE.index("Permission "):].split()
        body = [line[1:] for line in paragraphs[1].splitlines() if line.startswith(" ")]
        self.assertEqual(" ".join(line for line in body if line != ".").split(), terms)

    def test_the_description_is_wrapped_as_debian_asks(self):
        for arch in ("amd64", "arm64"):
            with self.subTest(arch=arch):
                deb = PACKAGES / f"tapemill_{VERSION}_{arch}.deb"
                synopsis, *extended = self.field(deb, "Description").split("\n")
                self.assertLess(len(synopsis), 80)
                self.assertTrue(extended)
                for line in extended:
                    self.assertLessEqual(len(line), 80, line)
                    self.assertTrue(line.startswith(" ") and line.strip(), line)

    @unittest.skipUnless(shutil.which("lintian"), "Debian's lintian is not installed")
    def test_lintian_reports_no_error_or_warning(self):
        for arch in ("amd64", "arm64"):
            with self.subTest(arch=arch):
                result = subprocess.run(["lintian", "--fail-on", "error,warning",
                                         str(PACKAGES / f"tapemill_{VERSION}_{arch}.deb")],
                                        capture_output=True, text=True, timeout=600)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class Tarballs(unittest.TestCase):
    def test_one_folder_with_a_static_program_that_converts_as_the_debian_one(self):
        expected = debian_conversion()
        self.assertEqual(expected[0], 0)
        for arch in ("x86_64", "arm64"):
            with self.subTest(arch=arch), tempfile.TemporaryDirectory() as folder:
                top = f"tapemill-{VERSION}-linux-{arch}"
                with tarfile.open(PACKAGES / f"{top}.tar.gz") as tar:
                    members = tar.getmembers()
                    self.assertEqual({m.name for m in members},
                                     {top} | {f"{top}/{name}" for name in ("tapemill", "tapemill.1", "README.md",
                                                                            "LICENSE")})
                    self.assertEqual({(m.uid, m.gid) for m in members}, {(0, 0)})
                    tar.extractall(folder)
                unpacked = pathlib.Path(folder) / top
                machine, segments, sections = elf((unpacked / "tapemill").read_bytes())
                self.assertEqual(machine, ELF_MACHINES[arch])
                self.assertNotIn(PT_INTERP, segments, "a static program names no interpreter")
                self.assertNotIn(SHT_SYMTAB, sections, "not stripped")
                self.assertEqual((unpacked / "LICENSE").read_text(), LICENSE)
                self.assertEqual((unpacked / "README.md").read_text(), README)
                self.assertIn(f'"tapemill {VERSION}"', (unpacked / "tapemill.1").read_text().splitlines()[0])
                # Run from the tarball, as a user of another distribution does.
                self.assertEqual(convert_example(runner(arch) + [str(unpacked / "tapemill")]), expected)


def pe_sections(exe):
    """The COFF header's symbol table fields and the sections of a PE file:
    {name: (virtual address, raw offset, raw size)}."""
    pe, = struct.unpack_from("<I", exe, 0x3C)
    assert exe[pe:pe + 4] == b"PE\0\0"
    machine, count, _, symbols, symbol_count, optional_size = struct.unpack_from("<HHIIIH", exe, pe + 4)
    table = pe + 24 + optional_size
    sections = {}
    for i in range(count):
        name, _, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", exe, table + 40 * i)
        sections[name.rstrip(b"\0").decode()] = (address, raw_offset, raw_size)
    return machine, (symbols, symbol_count), sections


def version_resource(exe, sections):
    """The bytes of the first RT_VERSION resource, walking .rsrc's three levels."""
    address, offset, _ = sections[".rsrc"]

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", exe, offset + directory + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", exe, offset + directory + 16 + 8 * i)

    RT_VERSION, SUBDIRECTORY = 16, 0x80000000
    node = next(target for ident, target in entries(0) if ident == RT_VERSION)
    for _ in range(2):  # the resource's name, then its language
        node = next(entries(node & ~SUBDIRECTORY))[1]
    data_address, size = struct.unpack_from("<II", exe, offset + node)
    start = offset + data_address - address
    return exe[start:start + size]


def version_strings(block):
    """The fixed version numbers and the StringFileInfo values of a VS_VERSIONINFO block."""
    values, fixed = {}, None

    def walk(at, end):
        nonlocal fixed
        while at < end:
            length, value_length, kind = struct.unpack_from("<HHH", block, at)
            key_end = block.index(b"\0\0", at + 6)
            key_end += (key_end - at) % 2  # a UTF-16 character's boundary
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO":
                fixed = struct.unpack_from("<IIII", block, value_at + 8)
                walk((value_at + value_length + 3) & ~3, at + length)
            elif key in ("StringFileInfo",) or re.fullmatch("[0-9A-Fa-f]{8}", key):
                walk(value_at, at + length)
            elif kind == 1 and value_length:
                values[key] = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
            at = (at + length + 3) & ~3

    walk(0, len(block))
    return fixed, values


class WindowsZip(unittest.TestCase):
    TOP = f"tapemill-{VERSION}-windows-x86_64"

    def setUp(self):
        self.zip = zipfile.ZipFile(PACKAGES / f"{self.TOP}.zip")
        self.addCleanup(self.zip.close)

    def test_one_folder_with_the_program_and_its_text_files_in_cr_lf(self):
        names = {name for name in self.zip.namelist() if not name.endswith("/")}
        self.assertEqual(names, {f"{self.TOP}/{name}" for name in ("tapemill.exe", "README.txt", "LICENSE.txt")})
        for name, text in (("README.txt", README), ("LICENSE.txt", LICENSE)):
            with self.subTest(name=name):
                data = self.zip.read(f"{self.TOP}/{name}")
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a line without CR LF")
                self.assertEqual(data.decode(), text.replace("\n", "\r\n"))

    def test_the_exe_is_stripped_and_says_what_it_is(self):
        exe = self.zip.read(f"{self.TOP}/tapemill.exe")
        machine, symbol_table, sections = pe_sections(exe)
        self.assertEqual(machine, 0x8664)
        self.assertEqual(symbol_table, (0, 0), "a COFF symbol table")
        self.assertFalse([name for name in sections if name.startswith((".debug", "/"))], sections)
        fixed, values = version_strings(version_resource(exe, sections))
        major, minor, patch = (int(part) for part in VERSION.split("."))
        file_version = ((major << 16) | minor, patch << 16)
        self.assertEqual(fixed, file_version + file_version)  # file and product version
        self.assertEqual(values["FileVersion"], VERSION)
        self.assertEqual(values["ProductVersion"], VERSION)
        self.assertEqual(values["ProductName"], "tapemill")
        self.assertEqual(values["OriginalFilename"], "tapemill.exe")
        self.assertEqual(values["LegalCopyright"], COPYRIGHT_LINE)
        self.assertIn("Standard MIDI Files", values["FileDescription"])

    @unittest.skipUnless(WINE and pathlib.Path(WINE).exists(), "no Wine: Debian's wine64 is not installed")
    def test_the_stripped_exe_converts_the_example_under_wine(self):
        os.environ.setdefault("WINEPREFIX", str(ROOT / "build" / "windows" / "wine-prefix"))
        start_wine(WINE)
        self.addCleanup(subprocess.run, [WINESERVER, "-k"])
        with tempfile.TemporaryDirectory() as folder:
            self.zip.extract(f"{self.TOP}/tapemill.exe", folder)
            status, stdout, midi = convert_example([WINE, f"{folder}/{self.TOP}/tapemill.exe"])
        self.assertEqual((status, stdout.replace(b"\r\n", b"\n"), midi), debian_conversion())


if __name__ == "__main__":
    if len(sys.argv) > 1 and pathlib.Path(sys.argv[1]).is_dir():  # the rest names tests, as unittest's
        PACKAGES = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
