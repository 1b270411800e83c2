"""A private desktop for tests in Python that run the real program. The
desktop itself (its X server on a display number the server picks, a window
manager or Weston, a session bus, finding windows and pressing keys) is the
harness the C++ tests use, run as `velquin_desktop` from the build folder;
this module starts one, hands its environment to the programs the test
starts, and stops everything when it closes.

Run by Debian's /usr/bin/python3; needs only the standard library. The tool
is found through VELQUIN_DESKTOP, which the test's CMake file sets."""

import contextlib
import os
import re
import select
import subprocess
import time

_TOOL = os.environ.get("VELQUIN_DESKTOP", "velquin_desktop")


def wait_for_match(stream, pattern, timeout):
    """The first match of `pattern` in the lines a process writes to
    `stream` (a pipe), read as they come."""
    deadline = time.monotonic() + timeout
    buffered = b""
    expression = re.compile(pattern.encode())
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise TimeoutError(f"nothing matching {pattern!r} within {timeout} s")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            raise RuntimeError(f"the stream ended before anything matched {pattern!r}")
        buffered += chunk
        *lines, buffered = buffered.split(b"\n")
        for line in lines:
            match = expression.search(line)
            if match:
                return match


class DesktopSession(contextlib.AbstractContextManager):
    def __init__(self, desktop="BareX", with_bus=False, screen=None, refuse_clients=False, timeout=60):
        self._arguments = ["session", "--desktop", desktop]
        if with_bus:
            self._arguments.append("--bus")
        if screen:
            self._arguments += ["--screen", screen]
        # An X server that refuses every client but the harness's own.
        if refuse_clients:
            self._arguments.append("--refuse-clients")
        self._timeout = timeout
        self._session = None
        self._processes = []
        self._changes = {}
        self.display = None

    def __enter__(self):
        self._session = subprocess.Popen([_TOOL] + self._arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for line in self._lines_until_ready():
                name, _, value = line.partition("=")
                self._changes[name] = value if "=" in line else None
            self.display = self._changes.get("DISPLAY")
        except BaseException:
            self._stop_session()
            raise
        return self

    def __exit__(self, *exc):
        # Last started, first stopped: the programs, then the desktop.
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._stop_session()
        return False

    def environment(self, **extra):
        """The environment for a program on this desktop: its display, its
        bus, and a home and runtime folder of its own."""
        env = dict(os.environ)
        for name, value in self._changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        env.update(extra)
        return env

    def start(self, argv, stderr=None, **extra_environment):
        process = subprocess.Popen(argv, env=self.environment(**extra_environment), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        self._processes.append(process)
        return process

    def wait_for_window(self, title, timeout=30):
        """The id of a shown top-level window whose title is exactly `title`."""
        result = self._tool(["wait-window", "--timeout", str(timeout), title], timeout + 10)
        if result.returncode != 0:
            raise RuntimeError(f"no window titled {title!r} within {timeout} s: {result.stderr.strip()}")
        return int(result.stdout)

    def shows_window(self, title):
        """Whether a top-level window titled exactly `title` shows now."""
        return self._tool(["find-window", title], 30).returncode == 0

    def key(self, keys):
        """Presses `keys` (xdotool's names) as a user would."""
        result = self._tool(["key", keys], 30)
        if result.returncode != 0:
            raise RuntimeError(f"pressing {keys} failed: {result.stderr.strip()}")

    def _tool(self, arguments, timeout):
        return subprocess.run([_TOOL] + arguments, env=self.environment(), capture_output=True, text=True,
                              timeout=timeout)

    def _lines_until_ready(self):
        deadline = time.monotonic() + self._timeout
        buffered = b""
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._session.stdout], [], [], left)[0]:
                raise TimeoutError(f"the desktop did not start within {self._timeout} s")
            chunk = os.read(self._session.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError(f"the desktop did not start ({_TOOL} ended with {self._session.wait()})")
            buffered += chunk
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                if line == b"ready":
                    return
                yield line.decode()

    def _stop_session(self):
        if self._session is None:
            return
        # Its standard input ending is what tells the desktop to stop.
        with contextlib.suppress(BrokenPipeError):
            self._session.stdin.close()
        try:
            self._session.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self._session.kill()
            self._session.wait()
        self._session.stdout.close()
        self._session = None
