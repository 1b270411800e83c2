#!/usr/bin/python3
"""What the real program says before it opens a window: --help and --version
as GNU programs answer them, one clear line and exit status 1 when no display
server can be used (none named, one that is not there, one that refuses the
connection), and a warning naming the font package when no font has the
Chinese characters, after which the program runs as usual.

Usage: startup_test.py <velquin> <version> [unittest options]"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from desktop_session import DesktopSession, wait_for_match  # noqa: E402

PROGRAM = VERSION = None  # set from the command line
TITLE = "Velquin1.0"
NO_DISPLAY = "velquin: no usable display server to open the window on"
FONT_WARNING = "fonts-wqy-microhei"


def bare_environment(**extra):
    """An environment that names no display of the session running the tests."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(extra)
    return env


def run(arguments, env, timeout=30):
    return subprocess.run([PROGRAM] + arguments, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout)


def unused_display():
    """A display number no X server here listens on."""
    for number in range(170, 400):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("every display number is taken")


class Questions(unittest.TestCase):
    """Answered without a display: the answer needs no window."""

    def test_help_and_version(self):
        cases = [
            (["--help"], "Usage: velquin"),
            (["-h"], "Usage: velquin"),
            (["-platform", "offscreen", "--help"], "Usage: velquin"),
            (["--version"], f"velquin {VERSION}\n"),
            (["--version", "--help"], f"velquin {VERSION}\n"),
        ]
        for arguments, beginning in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments, bare_environment())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(beginning), result.stdout)
                self.assertEqual(result.stderr, "")
        version = run(["--version"], bare_environment()).stdout
        self.assertIn("Copyright (C) 2026 Marnoth", version)
        self.assertIn("License MIT", version)
        usage = run(["--help"], bare_environment()).stdout
        for option in ("--help", "--version"):
            self.assertIn(option, usage)


class NoDisplayServer(unittest.TestCase):
    """One line on standard error, naming both variables, and status 1:
    never Qt's abort (status 134, or a negative one for the signal)."""

    def check_refused(self, env, shown):
        result = run([], env)
        lines = result.stderr.splitlines()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith(NO_DISPLAY), lines[0])
        for part in shown:
            self.assertIn(part, lines[0])

    def test_unusable_displays(self):
        with tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            missing = unused_display()
            cases = [
                ("none named", {}, ["DISPLAY is not set", "WAYLAND_DISPLAY is not set"]),
                ("an X display nobody serves", {"DISPLAY": missing}, [f"DISPLAY={missing}"]),
                ("a Wayland socket that is not there", {"WAYLAND_DISPLAY": "velquin-nosuch"},
                 ["WAYLAND_DISPLAY=velquin-nosuch"]),
                ("the same, Wayland asked for", {"WAYLAND_DISPLAY": "velquin-nosuch", "QT_QPA_PLATFORM": "wayland"},
                 ["WAYLAND_DISPLAY=velquin-nosuch"]),
            ]
            for name, extra, shown in cases:
                with self.subTest(name):
                    self.check_refused(bare_environment(XDG_RUNTIME_DIR=runtime, **extra), shown)

    def test_x_server_that_refuses_the_connection(self):
        with DesktopSession(refuse_clients=True) as desktop:
            env = desktop.environment()
            self.check_refused(env, [f"DISPLAY={desktop.display}"])


class ChineseFont(unittest.TestCase):
    """Without a font for Chinese: one warning, and the window still comes."""

    def run_with_fonts(self, fontconfig_file):
        with DesktopSession() as desktop:
            extra = {"FONTCONFIG_FILE": fontconfig_file} if fontconfig_file else {}
            program = desktop.start([PROGRAM], stderr=subprocess.PIPE, **extra)
            desktop.wait_for_window(TITLE)
            self.assertIsNone(program.poll())
            program.terminate()
            _, stderr = program.communicate(timeout=30)
            return stderr.decode()

    def test_warns_only_without_a_font_for_chinese(self):
        with tempfile.TemporaryDirectory() as scratch:
            fonts = pathlib.Path(scratch, "fonts")
            fonts.mkdir()
            config = pathlib.Path(scratch, "fonts.conf")
            config.write_text("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              f"<fontconfig><dir>{fonts}</dir><cachedir>{scratch}/cache</cachedir></fontconfig>\n")
            without = self.run_with_fonts(str(config))
        warnings = [line for line in without.splitlines() if FONT_WARNING in line]
        self.assertEqual(len(warnings), 1, without)
        self.assertNotIn(FONT_WARNING, self.run_with_fonts(None))


if __name__ == "__main__":
    PROGRAM, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
