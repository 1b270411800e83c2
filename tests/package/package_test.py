#!/usr/bin/python3
"""The Debian package as it ships: unpacked into a scratch root with
dpkg-deb, its files and control fields checked, its desktop entry and
metadata resolved and validated inside it, and the unpacked program started
on a private X server, where it has to show its window with its icon and
class, and under Weston, where it has to report its application id.

Usage: package_test.py <deb> <application id> "<icon sizes>" <source folder> [unittest options]"""

import configparser
import gzip
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from desktop_session import DesktopSession, wait_for_match  # noqa: E402

DEB = APP_ID = SOURCE = None
ICON_SIZES = []  # set from the command line

TITLE = "Velquin1.0"
PACKAGE = "velquin"
# The program carries every icon size up to this one for the window manager.
LARGEST_WINDOW_ICON = 256


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is no PNG")
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def desktop_entry(path):
    parser = configparser.RawConfigParser(strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(cls.enterClassContext(tempfile.TemporaryDirectory(prefix="velquin-deb-")))
        subprocess.run(["dpkg-deb", "-x", DEB, cls.root], check=True)
        fields = subprocess.run(["dpkg-deb", "-f", DEB], check=True, capture_output=True, text=True).stdout
        cls.control = dict(re.findall(r"^([\w-]+): (.*)$", fields, re.MULTILINE))
        cls.share = cls.root / "usr/share"
        cls.desktop_file = cls.share / "applications" / f"{APP_ID}.desktop"
        cls.metainfo_file = cls.share / "metainfo" / f"{APP_ID}.metainfo.xml"

    def test_ships_exactly_the_program_and_its_desktop_files(self):
        expected = {
            "usr/bin/velquin",
            f"usr/share/applications/{APP_ID}.desktop",
            f"usr/share/metainfo/{APP_ID}.metainfo.xml",
            "usr/share/doc/velquin/copyright",
            "usr/share/doc/velquin/changelog.gz",
            "usr/share/man/man1/velquin.1.gz",
        } | {f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
        shipped = {str(p.relative_to(self.root)) for p in self.root.rglob("*") if not p.is_dir()}
        self.assertEqual(shipped, expected)

    def test_control_fields(self):
        self.assertEqual(self.control["Package"], PACKAGE)
        self.assertRegex(self.control["Version"], r"^\d+\.\d+\.\d+$")
        self.assertTrue(pathlib.Path(DEB).name.startswith(f"{PACKAGE}_{self.control['Version']}_"))
        depends = {d.split()[0] for d in self.control["Depends"].split(", ")}
        # Found by dpkg-shlibdeps, and what the program loads with no link to show it.
        for needed in ("libqt6widgets6", "libqt6gui6", "libjpeg62-turbo", "libc6",
                       "qt6-qpa-plugins", "qt6-wayland", "fonts-wqy-microhei"):
            with self.subTest(package=needed):
                self.assertIn(needed, depends)

    def test_desktop_entry_runs_a_program_of_the_package(self):
        program = shlex.split(desktop_entry(self.desktop_file)["Exec"])[0]
        candidates = [self.root / "usr/bin" / program, self.root / "usr/games" / program]
        found = [c for c in candidates if c.is_file()]
        self.assertTrue(found, f"Exec={program} is in none of {candidates}")
        self.assertTrue(found[0].stat().st_mode & 0o111, f"{found[0]} is not executable")

    def test_desktop_entry_icon_is_in_the_package_at_every_size(self):
        icon = desktop_entry(self.desktop_file)["Icon"]
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = self.share / f"icons/hicolor/{size}x{size}/apps/{icon}.png"
                self.assertTrue(path.is_file(), path)
                self.assertEqual(png_size(path), (size, size))

    def test_desktop_entry_icon_and_metadata_share_the_application_id(self):
        entry = desktop_entry(self.desktop_file)
        metainfo = ElementTree.parse(self.metainfo_file).getroot()
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(metainfo.findtext("id"), APP_ID)
        self.assertEqual(metainfo.findtext("launchable[@type='desktop-id']"), self.desktop_file.name)

    def test_shipped_desktop_entry_and_metadata_validate(self):
        checks = [
            # Prints nothing for a clean entry, warnings and hints included.
            (["desktop-file-validate", self.desktop_file], True),
            # Fails on errors and warnings; the metadata must find its desktop entry in the tree.
            (["appstreamcli", "validate-tree", "--no-net", self.root], False),
        ]
        for command, silent in checks:
            with self.subTest(command=command[0]):
                result = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                if silent:
                    self.assertEqual(result.stdout + result.stderr, "")

    def test_copyright_is_machine_readable_and_mit(self):
        copyright_text = (self.share / "doc/velquin/copyright").read_text()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nCopyright: 2026 Marnoth\n", copyright_text)
        self.assertIn("\nLicense: Expat\n", copyright_text)
        # The licence text is the one at the top of the source tree.
        licence = (pathlib.Path(SOURCE) / "LICENSE").read_text()
        permission = licence[licence.index("Permission is hereby granted"):].strip()
        indented = "\n".join(" " + (line or ".") for line in permission.splitlines())
        self.assertIn(indented, copyright_text)

    def test_every_place_names_this_version(self):
        version = self.control["Version"]
        changelog = gzip.decompress((self.share / "doc/velquin/changelog.gz").read_bytes()).decode()
        self.assertTrue(changelog.startswith(f"{PACKAGE} ({version}) "), changelog[:80])
        releases = ElementTree.parse(self.metainfo_file).getroot().findall("releases/release")
        self.assertEqual(releases[0].get("version"), version)
        manual = gzip.decompress((self.share / "man/man1/velquin.1.gz").read_bytes()).decode()
        self.assertIn(f'"Velquin {version}"', manual.splitlines()[0])
        answer = subprocess.run([self.root / "usr/bin/velquin", "--version"], capture_output=True, text=True,
                                check=True).stdout
        self.assertEqual(answer.splitlines()[0], f"velquin {version}")

    def test_program_finds_its_libraries_where_the_system_keeps_them(self):
        dynamic = subprocess.run(["readelf", "--dynamic", self.root / "usr/bin/velquin"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertNotRegex(dynamic, r"\((RUNPATH|RPATH)\)")

    def test_unpacked_program_shows_its_window_with_its_icon_and_class(self):
        with DesktopSession() as session:
            session.start([str(self.root / "usr/bin/velquin")])
            window = session.wait_for_window(TITLE)
            result = subprocess.run(["xprop", "-id", str(window), "-len", "16000000", "WM_CLASS", "_NET_WM_ICON"],
                                    env=session.environment(), capture_output=True, text=True, check=True)
        sizes = sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", result.stdout) if w == h})
        self.assertEqual(sizes, [s for s in ICON_SIZES if s <= LARGEST_WINDOW_ICON], result.stdout[:200])
        # Docks and task bars on X11 match the window to its desktop entry by class.
        window_class = re.search(r'^WM_CLASS\(STRING\) = "[^"]*", "([^"]*)"$', result.stdout, re.MULTILINE)
        self.assertIsNotNone(window_class, result.stdout[:200])
        self.assertEqual(window_class.group(1), desktop_entry(self.desktop_file)["StartupWMClass"])

    def test_unpacked_program_reports_its_application_id_on_wayland(self):
        # The compositor matches the window to its desktop entry, and so to
        # its icon, by the xdg-shell application id; Wayland's own protocol
        # log shows what the program sends.
        with DesktopSession(desktop="Weston") as session:
            program = session.start([str(self.root / "usr/bin/velquin")], stderr=subprocess.PIPE,
                                    WAYLAND_DEBUG="client")
            app_id = wait_for_match(program.stderr, r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', 30).group(1)
        self.assertEqual(app_id.decode(), APP_ID)
        self.assertTrue((self.share / "applications" / f"{app_id.decode()}.desktop").is_file())


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    DEB, APP_ID, sizes, SOURCE = sys.argv[1:5]
    ICON_SIZES = sorted(int(s) for s in sizes.split())
    del sys.argv[1:5]
    unittest.main()
