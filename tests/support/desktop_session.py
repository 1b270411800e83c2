"""A private desktop for tests that run the real program: an X server of its
own (Xvfb, on a display number the server picks), optionally a D-Bus session
bus of its own, and the programs started on them. Everything it started,
and whatever those started in turn, is stopped and reaped when it closes.

Run by Debian's /usr/bin/python3; needs only the standard library, Xvfb and
xdotool (and dbus-daemon for the bus)."""

import contextlib
import ctypes
import os
import re
import select
import signal
import subprocess
import tempfile
import time

_PR_SET_CHILD_SUBREAPER = 36


def _become_subreaper():
    # Daemons started on our behalf (the accessibility bus and its registry,
    # activated by the session bus) outlive their parents; as the subreaper
    # they become our children, so closing the session can reap them too.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _children():
    """Process ids whose parent is this process."""
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name, in parentheses, may hold spaces.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me:
            found.append(int(entry))
    return found


def _read_line(fd, timeout, what):
    """One line written to a pipe by a starting server, or an error."""
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while not data.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what} did not start within {timeout} s")
        try:
            chunk = os.read(fd, 256)
        except BlockingIOError:
            time.sleep(0.02)
            continue
        if not chunk:
            raise RuntimeError(f"{what} exited before it was ready")
        data += chunk
    return data.decode().strip()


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
    def __init__(self, with_bus=False, screen="1024x768x24", refuse_clients=False):
        self._with_bus = with_bus
        # An X server that asks for a cookie nobody has refuses every client.
        self._refuse_clients = refuse_clients
        self._screen = screen
        self._processes = []
        self._stack = contextlib.ExitStack()
        self.display = None
        self.bus_address = None

    def __enter__(self):
        try:
            _become_subreaper()
            self._stack.callback(self._stop_all)
            self._home = self._stack.enter_context(tempfile.TemporaryDirectory(prefix="velquin-desktop-"))
            os.chmod(self._home, 0o700)
            access = []
            if self._refuse_clients:
                # One cookie for any display, kept where no client looks.
                cookies = os.path.join(self._home, "server-cookies")
                with open(cookies, "wb") as out:
                    for field in (b"", b"", b"MIT-MAGIC-COOKIE-1", os.urandom(16)):
                        if not out.tell():
                            out.write((0xFFFF).to_bytes(2, "big"))  # FamilyWild
                        out.write(len(field).to_bytes(2, "big") + field)
                access = ["-auth", cookies]
            self.display = ":" + self._start_server(
                ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self._screen, "-nolisten", "tcp", "-noreset"] + access,
                "Xvfb")
            if self._with_bus:
                self.bus_address = self._start_server(
                    ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address={fd}"], "dbus-daemon")
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self._stack.close()
        return False

    def environment(self, **extra):
        """The environment for a program on this desktop: its display, its
        bus, and a home and runtime folder of its own."""
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
            env.pop(name, None)
        if self.display:
            env["DISPLAY"] = self.display
        env.update(HOME=self._home, XDG_RUNTIME_DIR=self._home,
                   XDG_CONFIG_HOME=os.path.join(self._home, "config"),
                   XDG_CACHE_HOME=os.path.join(self._home, "cache"),
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", GSETTINGS_BACKEND="memory")
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra)
        return env

    def start(self, argv, stderr=None, **extra_environment):
        process = subprocess.Popen(argv, env=self.environment(**extra_environment), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        self._processes.append(process)
        return process

    def start_wayland(self, socket="velquin-wayland", timeout=20):
        """Starts Weston as a window of this X server; returns what a Qt
        program needs in its environment to be a Wayland client of it."""
        self.start(["weston", "--backend=x11-backend.so", "--use-pixman", "--width=800", "--height=800",
                    "--socket=" + socket, "--idle-time=0", "--log=" + os.path.join(self._home, "weston.log")],
                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while not os.path.exists(os.path.join(self._home, socket)):
            if time.monotonic() > deadline:
                raise TimeoutError(f"weston did not start within {timeout} s")
            time.sleep(0.05)
        return {"WAYLAND_DISPLAY": socket, "QT_QPA_PLATFORM": "wayland"}

    def wait_for_window(self, title, timeout=30):
        """The id of a mapped top-level window whose title is exactly `title`."""
        pattern = "^" + "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in title) + "$"
        result = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", pattern],
                                env=self.environment(), capture_output=True, text=True, timeout=timeout)
        ids = result.stdout.split()
        if result.returncode != 0 or not ids:
            raise RuntimeError(f"no window titled {title!r}: {result.stderr.strip()}")
        return int(ids[0])

    def _start_server(self, argv, what):
        """Starts a server that writes one line (its display or address) to
        the file descriptor put in place of {fd}, and returns that line."""
        read_end, write_end = os.pipe()
        try:
            process = subprocess.Popen([a.replace("{fd}", str(write_end)) for a in argv],
                                       env=self.environment(), pass_fds=(write_end,),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            self._processes.append(process)
            os.close(write_end)
            write_end = None
            return _read_line(read_end, 20, what)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _stop_all(self):
        # Last started, first stopped: programs before the bus, the bus
        # before the X server.
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        # What the bus started leaves once the bus has gone; whatever does not
        # is ended here.
        deadline = time.monotonic() + 5
        while True:
            with contextlib.suppress(ChildProcessError):
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            left = _children()
            if not left:
                return
            if time.monotonic() > deadline:
                for pid in left:
                    with contextlib.suppress(ProcessLookupError):
                        os.kill(pid, signal.SIGKILL)
                deadline = time.monotonic() + 5
            time.sleep(0.05)
