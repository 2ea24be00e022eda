"""The real program on a desktop of its own: its windows answer the keys and show
themselves as a person expects. Enter presses the focused button (a press on the
wizard's Cancel that leaves the button before the release, then Enter, cancels the
wizard); the wizard, the settings dialog and the user and group dialogs are dialogs for
the window manager, each transient for the window it was opened from, with neither
minimise nor maximise asked for, and back at once when minimised all the same; every control that takes the focus shows it (the
focused default button unlike the unfocused one, the settings dialog's tab strip, each
stop of the log viewer), and the wizard's page control, whose tabs are hidden, is no stop
for Tab; Esc closes "Additional accessible Directory & rights"; the splash window shows its picture while the program reads a large
count file.

The dialogs' controls lie where their stored forms put them, from each window's top-left
corner. Each case leaves its last screenshot in VANTOR_SCREENSHOTS when that names a
folder."""

import os
import re
import signal

import vantorhost
from test_vantor_desktop import DesktopVantor
from test_vantor_desktop_admin import (SETUP_EDIT, SETUP_FIRST_USER, SETUP_GROUPS_TAB, USER_ADDITIONAL,
                                       WIZARD_CANCEL, AdminCase)
from test_vantor_desktop_mouse import SETUP_ADD

LEFT_CANCEL_BY = 60  # up from the middle of Cancel: off the button, still in the wizard
MWM_FUNCTIONS = 1 << 0  # the Motif hints' flag: the functions field counts
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1 << 0, 1 << 3, 1 << 4
# The wizard: its root folder field and Next.
WIZARD_ROOT = (100, 114)
WIZARD_NEXT = (237, 230, 75, 25)
# The settings dialog's Users tab, selected when it opens.
SETUP_USERS_TAB = (4, 29, 58, 20)
# The log viewer's four stops: the tab strip's Counts tab, the list, "Clear log!" and Close.
LOGS_STOPS = {"tabs": (10, 11, 47, 20), "list": (18, 38, 568, 238), "clear": (18, 283, 90, 25),
              "close": (521, 328, 75, 25)}
SPLASH_SIZE = (380, 150)
COUNTED_FILES = 400000  # lines of a count file that takes the program a while to read
BLACK = (0, 0, 0)


class WizardCase(AdminCase):
    def start_wizard(self):
        """The program on its first run: the wizard, once it shows."""
        server = self.start_with_bob(settings={"Setup": {"Installed": "0"}})
        server.run = vantorhost.Process(server.env())
        self.addCleanup(server.stop_cleanly)
        return server, self.titled("Vantor installation....")

    def served_after_the_wizard(self, server):
        # The system picks the port; the ready line says which.
        server.port = server.run.wait_ready(vantorhost.START_TIMEOUT)
        self.assertIsNotNone(server.port, "the program serves once the wizard is closed")


class EnterKey(WizardCase):
    def test_enter_after_a_press_that_left_cancel_cancels_the_wizard(self):
        server, wizard = self.start_wizard()
        self.desktop.activate(wizard)
        x, y = self.from_corner(wizard, WIZARD_CANCEL)
        # Pressed, moved off and released: no click, but Cancel has the focus.
        self.desktop.tool("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1",
                          "mousemove", "--sync", str(x), str(y - LEFT_CANCEL_BY), "mouseup", "1")
        self.last_screen = self.desktop.capture(wizard)
        self.desktop.key("Return")
        self.gone(wizard, "the wizard to close")
        self.served_after_the_wizard(server)
        self.main_window()
        server.stop_cleanly()
        self.assertIn(b"Installed=0", server.read("vantor.ini"))


class DialogWindows(WizardCase):
    def window_properties(self, window):
        """The window type, the owner (WM_TRANSIENT_FOR) and the Motif hints' fields."""
        text = self.desktop.tool("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR",
                                 "_MOTIF_WM_HINTS")
        kind = re.search(r"_NET_WM_WINDOW_TYPE\(ATOM\) = (\w+)", text)
        owner = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", text)
        hints = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", text)
        return (kind and kind.group(1), owner and int(owner.group(1), 16),
                hints and [int(field, 16) for field in hints.group(1).split(", ")])

    def is_dialog_of(self, window, owner):
        kind, transient_for, hints = self.window_properties(window)
        self.assertEqual(kind, "_NET_WM_WINDOW_TYPE_DIALOG")
        if owner is not None:
            self.assertEqual(transient_for, owner)
        flags, functions = hints[0], hints[1]
        self.assertTrue(flags & MWM_FUNCTIONS, "the window's functions are given")
        self.assertFalse(functions & (MWM_FUNC_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), hex(functions))

    def test_the_dialogs_are_dialogs_transient_for_the_window_they_came_from(self):
        server, wizard = self.start_wizard()
        with self.subTest(dialog="wizard"):
            # Before the main window shows: the program's own group owns it.
            self.is_dialog_of(wizard, None)
        self.desktop.click(*self.from_corner(wizard, WIZARD_CANCEL))
        self.served_after_the_wizard(server)
        window = self.main_window()
        settings = self.settings_dialog(window)
        with self.subTest(dialog="Server setup"):
            self.is_dialog_of(settings, window)
        with self.subTest(dialog="Server setup", minimised=True):
            # This window manager offers every dialog a minimise; the dialog comes back.
            x, y = self.desktop.origin(settings)
            before = self.desktop.geometry(settings)
            self.desktop.tool("xdotool", "windowminimize", str(settings))
            # A move asked after it: once it shows, the minimise has been handled.
            self.desktop.tool("xdotool", "windowmove", str(settings), str(x + 30), str(y + 30))
            self.desktop.wait(lambda: self.desktop.geometry(settings) != before, "the dialog moved")
            self.desktop.wait(lambda: self.desktop.viewable(settings) and self.desktop.viewable(window),
                              "the dialog and the main window back")
        for title in ("User's properties...", "Group's properties"):
            with self.subTest(dialog=title):
                if title == "Group's properties":
                    self.desktop.click(*self.from_corner(settings, SETUP_GROUPS_TAB))
                dialog = self.open_from(settings, SETUP_ADD, title)  # "Add user", "Add group"
                self.last_screen = self.desktop.capture(dialog)
                self.is_dialog_of(dialog, settings)
                self.closed_by_escape(dialog)
        self.close_settings(settings)
        kind, transient_for, _ = self.window_properties(window)
        self.assertEqual((kind, transient_for), ("_NET_WM_WINDOW_TYPE_NORMAL", None))


def part(picture, rectangle):
    x, y, width, height = rectangle
    return picture.region(x, y, width, height).rows


class FocusMarks(WizardCase):
    def part_of(self, window, rectangle):
        return part(self.desktop.capture(window), rectangle)

    def changes(self, window, rectangle, before, what):
        self.desktop.wait(lambda: self.part_of(window, rectangle) != before, what)

    def test_the_focused_default_button_shows_the_focus_and_the_hidden_tabs_are_no_stop(self):
        server, wizard = self.start_wizard()
        self.desktop.activate(wizard)
        self.desktop.click(*self.from_corner(wizard, WIZARD_ROOT))
        self.desktop.key("Tab")  # the keyboard in use: focus marks from now on
        next_button = self.part_of(wizard, WIZARD_NEXT)
        # Pressed and left: the focus on Next, which stays the default button.
        x, y = self.from_corner(wizard, (WIZARD_NEXT[0] + 30, WIZARD_NEXT[1] + 12))
        self.desktop.tool("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1",
                          "mousemove", "--sync", str(x), str(y - LEFT_CANCEL_BY), "mouseup", "1")
        self.changes(wizard, WIZARD_NEXT, next_button, "the focus mark on Next")
        # The next stop is the root folder field (Finish is disabled), not the pages.
        root = (WIZARD_ROOT[0] - 60, WIZARD_ROOT[1] - 8, 120, 16)
        field = self.part_of(wizard, root)
        self.desktop.key("Tab")
        self.desktop.tool("xdotool", "type", "--delay", "20", "D:\\")
        self.changes(wizard, root, field, "the root folder field typed into")
        self.last_screen = self.desktop.capture(wizard)
        self.closed_by_escape(wizard)
        self.served_after_the_wizard(server)

    def test_the_settings_tab_strip_and_each_stop_of_the_log_viewer_show_the_focus(self):
        server = self.start_with_bob()
        with open(server.file("FileCount.log"), "wb") as f:
            f.write(b"pub/a.txt|3|1\r\npub/b.txt|2|0\r\n")
        server.start()
        self.addCleanup(server.stop_cleanly)
        window = self.main_window()
        settings = self.settings_dialog(window)
        with self.subTest(window="settings"):
            tabs = self.part_of(settings, SETUP_USERS_TAB)
            self.desktop.click(*self.from_corner(settings, (SETUP_USERS_TAB[0] + 30, SETUP_USERS_TAB[1] + 10)))
            self.changes(settings, SETUP_USERS_TAB, tabs, "the focus mark on the tab strip")
        self.close_settings(settings)
        before = self.program_windows()
        self.desktop.click(*self.toolbar_button(window, 3))
        logs = self.titled_new(before, "Logs...")
        self.desktop.activate(logs)
        # Once round the four stops: each one's picture changes when the focus comes.
        pictures = [self.desktop.capture(logs)]
        for _ in range(len(LOGS_STOPS)):
            self.desktop.key("Tab")
            self.desktop.wait(lambda: self.desktop.capture(logs).rows != pictures[-1].rows, "the focus to move")
            pictures.append(self.desktop.capture(logs))
        self.last_screen = pictures[-1]
        for stop, rectangle in LOGS_STOPS.items():
            with self.subTest(stop=stop):
                self.assertGreater(len({repr(part(picture, rectangle)) for picture in pictures}), 1)
        self.closed_by_escape(logs)


class EscapeKey(AdminCase):
    def test_escape_closes_the_additional_folders_dialog(self):
        self.started_with_bob()
        settings = self.settings_dialog(self.main_window())
        self.desktop.click(*self.from_corner(settings, SETUP_FIRST_USER))
        user = self.open_from(settings, SETUP_EDIT, "User's properties...")
        dirs = self.open_from(user, USER_ADDITIONAL, "Additional accessible Directory & rights")
        self.closed_by_escape(dirs)
        self.last_screen = self.desktop.capture(user)
        self.closed_by_escape(user)
        self.close_settings(settings)


class Splash(AdminCase):
    def splash(self):
        def found():
            for window in self.program_windows():
                geometry = self.desktop.tool("xdotool", "getwindowgeometry", str(window))
                if "Geometry: %dx%d" % SPLASH_SIZE in geometry:
                    return [window]
            return None

        return self.desktop.wait(found, "the splash window")[0]

    def test_the_splash_shows_its_picture_while_the_program_reads_its_counts(self):
        server = DesktopVantor(self.desktop.display, tmp=os.path.join(self.tmp, "vantor"))
        with open(server.file("FileCount.log"), "wb") as f:
            f.write(b"".join(b"pub/file%d.txt|%d|0\r\n" % (i, i) for i in range(COUNTED_FILES)))
        server.run = vantorhost.Process(server.env())
        self.addCleanup(server.stop_cleanly)
        splash = self.splash()
        program = server.run.process

        def look():
            """"painted" or "gone", the program held meanwhile: the picture is what it
            has put on the screen, whatever the speed of its reading."""
            program.send_signal(signal.SIGSTOP)
            try:
                if not self.desktop.viewable(splash):
                    return "gone"
                self.last_screen = self.desktop.capture(splash)
                return "painted" if self.last_screen.count(BLACK) * 2 < SPLASH_SIZE[0] * SPLASH_SIZE[1] else None
            finally:
                program.send_signal(signal.SIGCONT)

        self.assertEqual(self.desktop.wait(look, "the splash painted, or gone"), "painted")
        self.main_window()


if __name__ == "__main__":
    vantorhost.program()
    import unittest
    unittest.main()
