"""The real program `vantor` on a desktop of its own (Xvfb, openbox, trayer), driven as a
person would with the mouse and the keyboard (xdotool) and looked at in screenshots (xwd):
the window opens on the Activity page and each tab click shows its page; tray mode keeps
the window off the screen with the icon in the tray, and the icon's "Sh&ow..." brings the
window back; closing the window writes the placement and "vantor.ini"; connections reset
before the program took them put no window on the screen.

The pages are told apart by colours only they show inside the page area: the activity
log's green event lines, the graph's navy title, and neither on the users list. The tabs
are found by the yellow head of the Current tab's image. Each case leaves its last
screenshot in VANTOR_SCREENSHOTS when that names a folder."""

import ftplib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import desktop
import vantorhost
from vantorhost import START_TIMEOUT, Vantor

LOG_GREEN = (0x00, 0x80, 0x00)    # event lines of the activity log
GRAPH_NAVY = (0x00, 0x00, 0x80)   # the graph's title
CURRENT_YELLOW = (0xFF, 0xE0, 0x20)  # the head in the Current tab's image
TOOLS = ("Xvfb", "openbox", "trayer", "xdotool", "xwd")


class DesktopVantor(Vantor):
    """The program on a program folder of its own, shown on the test's display."""

    def __init__(self, display, **options):
        super().__init__(**options)
        self.display = display

    def env(self):
        env = super().env()
        # A plain X session: no session bus, so the toolkit takes the tray host's own
        # protocol and asks no bus about a tray.
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:")
        return env

    def placement_file(self):
        return os.path.join(self.tmp, "config", "vantor", "vantor.INI")

    def store_placement(self, *lines):
        """The form storage's file as a previous run left it: the main window's section
        with lines ("key=value")."""
        os.makedirs(os.path.dirname(self.placement_file()), exist_ok=True)
        with open(self.placement_file(), "w", newline="\r\n") as f:
            f.write("[TFtpServerForm]\n" + "".join(line + "\n" for line in lines))

    def placement(self):
        """The main window's section of the form storage's file."""
        with open(self.placement_file(), encoding="latin-1") as f:
            text = f.read()
        section = re.search(r"^\[TFtpServerForm\]\n(.*?)(?:^\[|\Z)", text.replace("\r\n", "\n"), re.M | re.S)
        return dict(line.split("=", 1) for line in section.group(1).splitlines() if "=" in line)


class DesktopCase(unittest.TestCase):
    def setUp(self):
        missing = [tool for tool in TOOLS if not shutil.which(tool)]
        self.assertFalse(missing, "install scripts/apt-packages first; missing: %s" % missing)
        self.tmp = tempfile.mkdtemp(prefix="vantor-desktop-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.desktop = desktop.Desktop(self.tmp)
        self.addCleanup(self.desktop.close)
        self.last_screen = None

    def tearDown(self):
        folder = os.environ.get("VANTOR_SCREENSHOTS")
        if folder and self.last_screen is not None:
            self.last_screen.save(os.path.join(folder, self.id().rsplit(".", 1)[-1] + ".png"))

    def start(self, **settings):
        server = DesktopVantor(self.desktop.display, settings=settings, tmp=os.path.join(self.tmp, "vantor"))
        server.start()
        self.addCleanup(server.stop_cleanly)
        return server

    def main_window(self):
        return self.desktop.wait(lambda: self.desktop.windows(name="^Vantor - Active$"), "the main window")[0]

    def look(self, window):
        """The window's client area as it shows now."""
        x, y, width, height = self.desktop.geometry(window)
        self.last_screen = self.desktop.screen().region(x, y, width, height)
        return self.last_screen

    def tab_row(self, window):
        """The centre of the Current tab's image, in the window's client coordinates, once
        the window has painted it."""
        found = self.desktop.wait(lambda: self.look(window).find(CURRENT_YELLOW), "the Current tab")
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2

    def page_shown(self, window, tab):
        """Which page shows, from the colours of the page area below the tabs."""
        screen = self.look(window)
        area = screen.region(tab[0] - 80, tab[1] + 16, screen.width, screen.height)
        if area.count(GRAPH_NAVY, 24) > 40:
            return "Statistics"
        if area.count(LOG_GREEN, 24) > 20:
            return "Activity"
        return "Current"

    def click_tab(self, window, tab, offset):
        x, y, _, _ = self.desktop.geometry(window)
        self.desktop.click(x + tab[0] + offset, y + tab[1])

    def wait_page(self, window, tab, page):
        self.desktop.wait(lambda: self.page_shown(window, tab) == page, "the %s page" % page)

    def close_window(self, server, window):
        """The window manager's close (Alt+F4), as a person closes it; the exit code."""
        self.desktop.activate(window)
        self.desktop.key("alt+F4")
        try:
            code = server.run.wait(START_TIMEOUT)
        except subprocess.TimeoutExpired:
            # Whether the close never reached the window or the program did not end after it.
            shown = window in self.desktop.windows(name="^Vantor")
            raise AssertionError("no exit within %d s of Alt+F4; the window %s; output:\n%s" % (
                START_TIMEOUT, "still shows" if shown else "is gone", server.run.output()[-3000:].decode(errors="replace")))
        server.output, server.errors = server.run.output(), server.run.errors
        server.run = None
        return code


class Window(DesktopCase):
    def test_opens_on_activity_each_tab_shows_its_page_and_closing_saves(self):
        server = self.start()
        window = self.main_window()
        tab = self.tab_row(window)
        self.wait_page(window, tab, "Activity")
        # The tabs lie side by side: Activity left of Current, Statistics right of it.
        for page, offset in (("Current", 0), ("Statistics", 70), ("Activity", -62), ("Statistics", 70)):
            self.click_tab(window, tab, offset)
            self.wait_page(window, tab, page)
        x, _, _, _ = self.desktop.geometry(window)
        self.assertEqual(self.close_window(server, window), 0, server.output)
        placement = server.placement()
        self.assertEqual(placement.get("PageControlX1_ActivePage"), "TabSheetX3")
        self.assertEqual(placement.get("ToolbarX1_DockedTo"), "DockX1")
        self.assertGreaterEqual(int(placement["NormPos"].split(",")[0]), 0)
        with open(server.file("vantor.ini"), "rb") as f:
            settings = f.read()
        # Written at exit: the keys the test's file did not have are there now, and the
        # port as the file gave it (the system's pick).
        for line in (b"ServiceTray=0\r\n", b"iPort=0\r\n", b"Detailed=1\r\n"):
            self.assertIn(line, settings)


class TrayMode(DesktopCase):
    def test_the_window_stays_off_screen_and_the_icon_menu_brings_it_back(self):
        server = self.start(StartUp={"ServiceTray": "1"})
        shown = []

        def icon():
            shown.extend(self.desktop.windows(name="^Vantor"))
            return [w for w in self.desktop.windows(classname="vantor")
                    if self.desktop.geometry(w)[1] < desktop.TRAY_HEIGHT]

        found = self.desktop.wait(icon, "the tray icon")
        self.assertEqual(shown, [], "the window showed in tray mode")
        x, y, width, height = self.desktop.geometry(found[0])
        self.desktop.click(x + width // 2, y + height // 2, button=3)
        menu = self.desktop.wait(lambda: [w for w in self.desktop.windows(classname="vantor") if w != found[0]],
                                 "the icon's menu")[0]
        mx, my, _, _ = self.desktop.geometry(menu)
        self.last_screen = self.desktop.screen().region(mx, my, 160, 140)
        self.desktop.click(mx + 30, my + 10)  # its first item, "Sh&ow..."
        window = self.main_window()
        left, top, _, _ = self.desktop.geometry(window)
        self.assertGreaterEqual(left, 0)
        self.assertEqual(self.close_window(server, window), 0, server.output)
        self.assertGreaterEqual(int(server.placement()["NormPos"].split(",")[0]), 0)


class ResetConnections(DesktopCase):
    def test_connections_reset_before_they_are_taken_open_no_window(self):
        server = self.start()
        window = self.main_window()
        before = set(self.desktop.windows(classname="vantor"))
        vantorhost.reset_before_taken(server.run, server.port, 300)
        # Taken after all of them, and served.
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", server.port, timeout=START_TIMEOUT)
        self.assertEqual(ftp.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
        ftp.close()
        self.assertEqual(set(self.desktop.windows(classname="vantor")) - before, set(), "a window opened")
        self.last_screen = self.look(window)
        self.assertEqual(self.close_window(server, window), 0, server.output)
        self.assertEqual(server.errors, b"")


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
