#!/usr/bin/python3
"""What the real program says before it opens a window: --help and --version
as GNU programs answer them, unknown options refused, one clear line and exit
status 1 when no display server can be used (none named, one that is not
there, one that refuses the connection), Qt's own reason when it cannot start
for another, screens it cannot draw on refused, a closed standard error
survived, and a warning naming the font package when no font has the Chinese
characters, after which the program runs as usual. And the way in a newcomer
takes: ./dev with no command, and ./dev run with the program's options, which
need no display.

Usage: startup_test.py <velquin> <version> <source dir> <build dir> [unittest options]"""

import contextlib
import os
import pathlib
import select
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from desktop_session import DesktopSession, wait_for_match  # noqa: E402

PROGRAM = VERSION = SOURCE_DIR = BUILD_DIR = None  # set from the command line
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


@contextlib.contextmanager
def x_server(depth):
    """An Xvfb of its own with a screen `depth` bits deep, on the display
    number it picks itself."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"640x480x{depth}",
                               "-nolisten", "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        number = b""
        while not number.endswith(b"\n"):
            if not select.select([read_end], [], [], 30)[0]:
                raise TimeoutError("Xvfb told no display number within 30 s")
            chunk = os.read(read_end, 64)
            if not chunk:
                raise RuntimeError(f"Xvfb ended with {server.wait()}")
            number += chunk
        yield f":{number.decode().strip()}"
    finally:
        os.close(read_end)
        server.terminate()
        server.wait(timeout=30)


class Questions(unittest.TestCase):
    """Answered without a display: the answer needs no window."""

    def test_help_and_version(self):
        cases = [
            (["--help"], "Usage: velquin"),
            (["-h"], "Usage: velquin"),
            (["-platform", "offscreen", "--help"], "Usage: velquin"),
            (["--platform", "offscreen", "--help"], "Usage: velquin"),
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


    def test_answer_that_cannot_be_written(self):
        for question in ("--version", "--help"):
            with self.subTest(question), open("/dev/full", "w") as full:
                result = subprocess.run([PROGRAM, question], env=bare_environment(), stdin=subprocess.DEVNULL,
                                        stdout=full, stderr=subprocess.PIPE, text=True, timeout=30)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, "velquin: write error: No space left on device\n")

    def test_unknown_options_refused_before_any_display(self):
        # No display is named: a window tried would end in another message.
        for option in ("--bogus-option", "-bogus", "--bogus=1"):
            with self.subTest(option):
                result = run([option], bare_environment())
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr, f"velquin: unrecognized option '{option}'\n"
                                                "Try 'velquin --help' for more information.\n")


class DevScript(unittest.TestCase):
    """./dev from the source tree, on this build folder and with every package
    it names installed: it asks apt for nothing and builds nothing, the
    program being up to date."""

    def test_usage_and_run_without_a_display(self):
        refused = "velquin: unrecognized option '--bogus-option'\nTry 'velquin --help' for more information.\n"
        cases = [
            # arguments, exit status, beginning of standard output, part of standard error
            ([], 0, "Velquin's one entry point", ""),
            (["bogus"], 2, "", "usage: ./dev COMMAND"),
            (["run", "--version"], 0, f"velquin {VERSION}\n", ""),
            (["run", "--", "--help"], 0, "Usage: velquin", ""),
            (["run", "--bogus-option"], 2, "", refused),  # the program's own last words
        ]
        for arguments, status, out, err in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([os.path.join(SOURCE_DIR, "dev")] + arguments,
                                        env=bare_environment(VELQUIN_BUILD_DIR=BUILD_DIR), cwd="/",
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=150)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stdout.startswith(out) and (out or not result.stdout), result.stdout)
                self.assertIn(err, result.stderr)
                self.assertTrue(arguments or not result.stderr, result.stderr)
                self.assertNotIn("dev: installing", result.stdout + result.stderr)
                if not arguments:
                    for command in ("run", "test", "check"):
                        self.assertIn(f"./dev {command}", result.stdout)
                if arguments == ["bogus"]:
                    self.assertTrue(result.stderr.startswith("dev: no command 'bogus'\n"), result.stderr)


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


    def test_display_option_wins_over_the_environment(self):
        missing = unused_display()
        with DesktopSession() as desktop:
            for option in ("-display", "--display"):
                with self.subTest(option):
                    result = run([option, missing], desktop.environment())
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stderr,
                                     f"{NO_DISPLAY} (-display {missing}, WAYLAND_DISPLAY is not set)\n")


class CannotStartOtherwise(unittest.TestCase):
    """Status 1 and a reason that is not the display server's, never an
    abort."""

    def test_platforms_that_cannot_start(self):
        cases = [
            # Qt's own words: the plugin is missing, these are the ones there are.
            ("no such platform plugin", {"QT_QPA_PLATFORM": "bogus"},
             ['Could not find the Qt platform plugin "bogus"', "Available platform plugins are:"], None),
            ("a framebuffer that is not there", {"QT_QPA_PLATFORM": "linuxfb:fb=/nonexistent/fb0"},
             ["velquin: the linuxfb platform found no screen to open the window on"], 1),
        ]
        with DesktopSession() as desktop:
            for name, extra, shown, line_count in cases:
                with self.subTest(name):
                    result = run([], desktop.environment(**extra))
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertNotIn(NO_DISPLAY, result.stderr)
                    for part in shown:
                        self.assertIn(part, result.stderr)
                    if line_count:
                        self.assertEqual(len(result.stderr.splitlines()), line_count, result.stderr)

    def test_screen_of_eight_bits_refused(self):
        with x_server(8) as display:
            result = run([], bare_environment(DISPLAY=display))
        self.assertEqual(result.returncode, 1, result.stderr)
        # What Qt said on the way up comes first, the program's reason last.
        self.assertEqual(result.stderr.splitlines()[-1],
                         "velquin: the display's colour depth of 8 bits is not supported (15 or more needed)")


class Runs(unittest.TestCase):
    """Started in ways that must not stop it: it shows its window, and Esc
    ends it with status 0."""

    def test_runs_and_ends_on_escape(self):
        cases = [
            ("standard error closed", ["sh", "-c", 'exec "$0" "$@" 2>&-', PROGRAM]),
            ("a style of Qt's", [PROGRAM, "-style", "Fusion"]),
        ]
        for name, argv in cases:
            with self.subTest(name), DesktopSession() as desktop:
                program = desktop.start(argv)
                desktop.wait_for_window(TITLE)
                # What the program would write to standard error goes nowhere,
                # not into the first file it happened to open.
                self.assertEqual(os.readlink(f"/proc/{program.pid}/fd/2") == "/dev/null", "closed" in name)
                desktop.key("Escape")
                self.assertEqual(program.wait(timeout=30), 0)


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
    PROGRAM, VERSION, SOURCE_DIR, BUILD_DIR = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
