#!/usr/bin/python3
"""The accessibility tree as a screen reader reads it: the real program on a
private X server and D-Bus session, its Qt accessibility bridge forced on,
and the tree read back over AT-SPI (the accessibility bus and its registry
are started by the session bus on first use).

Usage: atspi_tree_test.py <path to velquin> [unittest options]"""

import os
import pathlib
import sys
import time
import unittest
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from desktop_session import DesktopSession  # noqa: E402

PROGRAM = None  # set from the command line

TITLE = "Velquin1.0"
HINT_TITLE = "Marnothmarnoth.example"
HINT_TEXT = "按住鼠标左键涂一涂，有惊喜"
PICTURE_NAME = "图画"


class Node:
    """A plain copy of one accessible object, so the checks read a fixed
    snapshot rather than a live tree that changes under them."""

    def __init__(self, accessible, pyatspi):
        self.role = accessible.getRole()
        self.role_name = accessible.getRoleName()
        self.name = accessible.name or ""
        self.description = accessible.description or ""
        self.showing = accessible.getState().contains(pyatspi.STATE_SHOWING)
        self.children = [Node(child, pyatspi) for child in accessible if child is not None]

    def __repr__(self):
        return f"<{self.role_name} {self.name!r}>"

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()


def find_application(pyatspi, pid, ready, timeout):
    """A snapshot of the application with this process id, once `ready`
    holds for it; polls the registry, because the program registers itself
    and opens its hint box a while after it starts."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            try:
                if application is None or application.get_process_id() != pid:
                    continue
                last = Node(application, pyatspi)
            except Exception:  # the tree changed while it was read; read it again
                continue
            if ready(last):
                return last
        time.sleep(0.1)
    raise AssertionError(f"the application did not show its window and hint box over AT-SPI; last seen: "
                         f"{last and last.children}")


class AccessibilityTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        session = cls.enterClassContext(DesktopSession(with_bus=True))
        program = session.start([PROGRAM], QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        session.wait_for_window(TITLE)
        # This process is the screen reader: it reads the same bus.
        os.environ.update(session.environment())
        with warnings.catch_warnings():
            # PyGObject's importer predates Python's newer import protocol.
            warnings.simplefilter("ignore", ImportWarning)
            import gi
            gi.require_version("Atspi", "2.0")
            import pyatspi
        cls.pyatspi = pyatspi

        def ready(application):
            roles = [child.role for child in application.children]
            return pyatspi.ROLE_FRAME in roles and pyatspi.ROLE_ALERT in roles

        cls.application = find_application(pyatspi, program.pid, ready, timeout=60)
        cls.frames = [c for c in cls.application.children if c.role == pyatspi.ROLE_FRAME]
        cls.alerts = [c for c in cls.application.children if c.role == pyatspi.ROLE_ALERT]

    def window(self):
        self.assertEqual(len(self.frames), 1, self.application.children)
        return self.frames[0]

    def test_window_is_a_frame_named_by_its_title(self):
        window = self.window()
        self.assertEqual(window.name, TITLE)
        self.assertTrue(window.showing)

    def test_controls_have_their_roles_names_and_descriptions(self):
        p = self.pyatspi
        cases = [
            # role, name, description, how many
            (p.ROLE_PUSH_BUTTON, "重玩", "", 1),
            (p.ROLE_LINK, "Marnoth marnoth.example 出品", "", 1),
            # The canvas and the picture button: two layers of one picture.
            (p.ROLE_IMAGE, PICTURE_NAME, HINT_TEXT, 2),
        ]
        controls = self.window().children
        for role, name, description, count in cases:
            with self.subTest(role=str(role)):
                found = [c for c in controls if c.role == role]
                self.assertEqual(len(found), count, controls)
                for control in found:
                    self.assertEqual(control.name, name)
                    self.assertEqual(control.description, description)

    def test_every_control_has_a_name_and_a_role_of_its_own(self):
        generic = {self.pyatspi.ROLE_UNKNOWN, self.pyatspi.ROLE_FILLER, self.pyatspi.ROLE_PANEL}
        controls = self.window().children
        self.assertEqual(len(controls), 4, controls)
        for control in controls:
            with self.subTest(control=repr(control)):
                self.assertTrue(control.name)
                self.assertNotIn(control.role, generic)

    def test_one_layer_of_the_picture_shows_at_a_time(self):
        pictures = [c for c in self.window().children if c.role == self.pyatspi.ROLE_IMAGE]
        self.assertEqual(sorted(p.showing for p in pictures), [False, True])

    def test_hint_box_is_an_alert_with_its_title_and_text(self):
        self.assertEqual(len(self.alerts), 1, self.application.children)
        alert = self.alerts[0]
        self.assertEqual(alert.name, HINT_TITLE)
        labels = [n.name for n in alert.descendants() if n.role == self.pyatspi.ROLE_LABEL and n.name]
        self.assertEqual(labels, [HINT_TEXT])
        self.assertTrue(alert.showing)

    def test_picture_says_what_to_do_in_the_hint_s_own_words(self):
        # Read from the program's own hint box, not from this file.
        alert_text = [n.name for n in self.alerts[0].descendants() if n.role == self.pyatspi.ROLE_LABEL and n.name]
        pictures = [c for c in self.window().children if c.role == self.pyatspi.ROLE_IMAGE]
        self.assertTrue(pictures)
        for picture in pictures:
            self.assertEqual([picture.description], alert_text)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main()
