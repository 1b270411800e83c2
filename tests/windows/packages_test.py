#!/usr/bin/python3
"""Velquin for Windows as users get it, tested under Wine in a Wine prefix
made afresh for the run (Windows 10), on a private X server:

- the portable zip: exactly the expected files, stripped, everything they
  import either in the zip or part of Windows, and the program run from
  the folder it was unzipped to;
- the installer: a silent install for the current user, the Start-menu
  shortcut and the Add/Remove Programs entry, the installed program run,
  and a silent uninstall that leaves nothing behind.

A run of the program starts it on Wine's desktop, waits for its window and
for the hint box, dismisses the box with Return and ends the program with
Esc, which has to give exit code 0.

Usage: packages_test.py <zip> <setup.exe> <source folder> [unittest options]"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from desktop_session import DesktopSession  # noqa: E402

ZIP = SETUP = SOURCE = None  # set from the command line
WINE = os.environ.get("VELQUIN_WINE", "/usr/lib/wine/wine64")
OBJDUMP = "x86_64-w64-mingw32-objdump"
TITLE = "Velquin1.0"
HINT_TITLE = "Marnothmarnoth.example"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquin"

RUNTIME = {"velquin.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
           "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "platforms/qwindows.dll",
           "styles/qwindowsvistastyle.dll"}
LICENCES = {"LICENSE.txt", "licences/Qt.txt", "licences/LGPL-3.txt", "licences/GPL-3.txt",
            "licences/libjpeg-turbo.txt", "licences/MinGW-GCC-runtime.txt",
            "licences/MinGW-w64-winpthreads.txt", "licences/sources.txt",
            "licences/sources/toolchain.sh", "licences/sources/mingw-w64-x86_64.cmake"}
SOURCE_DESCRIPTIONS = re.compile(r"licences/sources/(qt6-base|libjpeg-turbo)_[^/]+\.dsc")


def files_under(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


class Wine:
    """A fresh Wine prefix with its desktop on a private X server."""

    def __init__(self, root, desktop):
        self.prefix = root / "prefix"
        self.desktop = desktop
        # With Wine's desktop of the X server's size, as the end-to-end tests have it.
        subprocess.run([SOURCE / "tests/windows/make_wine_prefix.sh", self.prefix, "1024x768"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        self.user_folder = next(p for p in (self.prefix / "drive_c/users").iterdir()
                                if p.name != "Public" and p.is_dir())

    def environment(self):
        # Qt for Windows has one platform: the desktop's own is for X programs.
        return self.desktop.environment(WINEPREFIX=str(self.prefix), WINEDEBUG="-all", QT_QPA_PLATFORM="windows")

    def run(self, argv, timeout=120, check=True):
        return subprocess.run([WINE] + [str(a) for a in argv], env=self.environment(), capture_output=True,
                              text=True, timeout=timeout, check=check)

    def wait_for_all(self, timeout=120):
        """Until every process in the prefix has ended."""
        subprocess.run([str(pathlib.Path(WINE).parent / "wineserver"), "-w"], env=self.environment(),
                       timeout=timeout, check=True)

    def stop(self):
        subprocess.run([str(pathlib.Path(WINE).parent / "wineserver"), "-k"], env=self.environment(),
                       timeout=30, check=False)

    def all_files(self):
        return files_under(self.prefix / "drive_c")

    def run_program(self, exe):
        """Starts the program, waits for its window and the hint box,
        dismisses the box and presses Esc; returns the exit code."""
        program = self.desktop.start([WINE, str(exe)], stderr=subprocess.DEVNULL, WINEPREFIX=str(self.prefix),
                                     WINEDEBUG="-all", QT_QPA_PLATFORM="windows")
        try:
            self.desktop.wait_for_window(TITLE, timeout=60)
            self.desktop.wait_for_window(HINT_TITLE, timeout=30)
            self.desktop.key("Return")
            self._until(lambda: not self.desktop.shows_window(HINT_TITLE), "the hint box did not go")
            self.desktop.key("Escape")
            return program.wait(timeout=30)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()

    @staticmethod
    def _until(condition, failure, timeout=20):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(failure)
            time.sleep(0.05)


def setUpModule():
    global SCRATCH, DESKTOP, WINE_SESSION
    SCRATCH = pathlib.Path(tempfile.mkdtemp(prefix="velquin-windows-"))
    DESKTOP = DesktopSession().__enter__()
    WINE_SESSION = Wine(SCRATCH, DESKTOP)


def tearDownModule():
    WINE_SESSION.stop()
    DESKTOP.__exit__(None, None, None)
    shutil.rmtree(SCRATCH, ignore_errors=True)


class PortableZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unzipped = SCRATCH / "unzipped"
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(cls.unzipped)
        tops = list(cls.unzipped.iterdir())
        cls.folder = tops[0]
        cls.top_level = [p.name for p in tops]

    def test_holds_one_folder_named_after_the_zip(self):
        self.assertEqual(self.top_level, [pathlib.Path(ZIP).stem])

    def test_holds_the_program_its_runtime_and_the_licences_only(self):
        files = files_under(self.folder)
        descriptions = {f for f in files if SOURCE_DESCRIPTIONS.fullmatch(f)}
        self.assertEqual(len(descriptions), 2, "the .dsc of Qt and of libjpeg-turbo")
        self.assertEqual(files - descriptions, RUNTIME | LICENCES)

    def test_binaries_are_stripped(self):
        for name in RUNTIME:
            with self.subTest(name):
                headers = subprocess.run([OBJDUMP, "-h", "-f", self.folder / name], check=True,
                                         capture_output=True, text=True).stdout
                self.assertNotIn(".debug", headers)
                symbols = subprocess.run([OBJDUMP, "-t", self.folder / name], check=True,
                                         capture_output=True, text=True).stdout
                self.assertNotRegex(symbols, r"\[\s*\d+\]\(sec", "a symbol table is left")

    def test_every_imported_dll_is_bundled_or_part_of_windows(self):
        bundled = {pathlib.Path(n).name.lower() for n in RUNTIME}
        system = {p.name.lower() for p in (WINE_SESSION.prefix / "drive_c/windows/system32").iterdir()}
        for name in RUNTIME:
            with self.subTest(name):
                private = subprocess.run([OBJDUMP, "-p", self.folder / name], check=True,
                                         capture_output=True, text=True).stdout
                imports = {d.lower() for d in re.findall(r"DLL Name: (\S+)", private)}
                # API sets (api-ms-win-...) are names the Windows loader
                # resolves itself, not files.
                missing = {d for d in imports - bundled - system if not d.startswith("api-ms-win-")}
                self.assertEqual(missing, set())

    def test_runs_from_where_it_was_unzipped(self):
        self.assertEqual(WINE_SESSION.run_program(self.folder / "velquin.exe"), 0)


class Installer(unittest.TestCase):
    """One install and one uninstall, checked in order."""

    def test_installs_and_uninstalls_silently_for_the_current_user(self):
        wine = WINE_SESSION
        before = wine.all_files()
        install = wine.run([SETUP, "/S"], timeout=300, check=False)
        self.assertEqual(install.returncode, 0, install.stderr)
        wine.wait_for_all()

        folder = wine.user_folder / "AppData/Local/Programs/Velquin"
        with zipfile.ZipFile(ZIP) as archive:
            packed = {pathlib.PurePosixPath(n).relative_to(pathlib.Path(ZIP).stem).as_posix()
                      for n in archive.namelist() if not n.endswith("/")}
        self.assertEqual(files_under(folder), packed | {"Uninstall.exe"})

        shortcut = wine.user_folder / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velquin.lnk"
        self.assertTrue(shortcut.is_file(), "no Start-menu entry")
        self.assertIn("velquin.exe".encode("utf-16-le"), shortcut.read_bytes().lower())

        entry = wine.run(["reg", "query", UNINSTALL_KEY], check=False)
        self.assertEqual(entry.returncode, 0, "no Add/Remove Programs entry")
        values = dict(re.findall(r"^\s+(\w+)\s+REG_\w+\s+(.*?)\s*$", entry.stdout, re.MULTILINE))
        self.assertEqual(values.get("DisplayName"), "Velquin")
        self.assertEqual(values.get("Publisher"), "Marnoth")
        self.assertRegex(values.get("UninstallString", ""), r'^"C:\\users\\[^\\]+\\AppData\\Local\\Programs'
                                                            r'\\Velquin\\Uninstall.exe"$')
        self.assertTrue(values.get("QuietUninstallString", "").endswith(" /S"))

        self.assertEqual(wine.run_program(folder / "velquin.exe"), 0)

        uninstall = wine.run([folder / "Uninstall.exe", "/S"], check=False)
        self.assertEqual(uninstall.returncode, 0, uninstall.stderr)
        # The uninstaller runs from a copy in the temporary folder, which
        # Windows deletes at the next start: wait for it, then start again.
        wine.wait_for_all()
        wine.run(["wineboot", "--restart"])
        wine.wait_for_all()
        self.assertFalse(folder.exists(), "the installation folder is left")
        self.assertFalse(shortcut.exists(), "the Start-menu entry is left")
        self.assertNotEqual(wine.run(["reg", "query", UNINSTALL_KEY], check=False).returncode, 0,
                            "the Add/Remove Programs entry is left")
        self.assertEqual(wine.all_files() - before, set(), "files left behind")


if __name__ == "__main__":
    ZIP, SETUP, SOURCE = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
