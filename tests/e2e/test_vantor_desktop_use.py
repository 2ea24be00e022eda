"""The real program on a desktop of its own, used as its administrator uses it: the menu
bar's "&About", the right-click menus of the activity log and of the users list (also
from the keyboard's menu key), the hints of the toolbar buttons and of the light, the
first-run wizard and its question above the splash window, and a floating toolbar that
paints when a program started in the tray first shows its window.

Menus and tooltips are looked at in their own pictures (xwd of the window): this X
server's picture of the screen leaves the toolkit's pop-up windows black."""

import os
import time

import desktop
import vantorhost
from test_vantor_desktop import DesktopCase, DesktopVantor

INFO_BK = (0xFF, 0xFF, 0xE1)      # a hint's background
GLYPH_RED = (0xE0, 0x20, 0x20)    # in the Close and Stop buttons' glyphs
LIGHT_GREEN = (0x00, 0xFF, 0x00)  # the listening light, lit


class UseCase(DesktopCase):
    def program_windows(self):
        return set(self.desktop.windows(classname="vantor"))

    def new_window(self, before, what):
        """The program's window that shows now and did not before (a menu, a hint)."""
        return self.desktop.wait(lambda: sorted(self.program_windows() - before), what)[0]

    def gone(self, window, what):
        """Once the window no longer shows, nor the window manager's frame that held it:
        the window manager takes the frame away a moment later, and until it does a click
        meant for what lies under it lands on the empty frame."""
        frame = self.own_frame(window)
        self.desktop.wait(lambda: window not in self.program_windows() and not (frame and self.desktop.viewable(frame)),
                          what)

    def own_frame(self, window):
        """The frame around the window, None when it has none of its own: destroyed, or
        taken into another of the program's windows (a toolbar docked again)."""
        frame = self.desktop.frame(window)
        return None if frame in {self.desktop.frame(w) for w in self.program_windows() - {window}} else frame

    def at(self, window, point):
        """A point of look(window)'s picture on the screen."""
        x, y, _, _ = self.desktop.geometry(window)
        return x + point[0], y + point[1]

    def pixel_of(self, colour, window):
        """One pixel of the colour in the window (the middle one found, top to bottom)."""
        found = self.look(window).find(colour, 8)
        self.assertTrue(found, "no pixel of %r in the window" % (colour,))
        return found[len(found) // 2]

    def titled(self, title):
        return self.desktop.wait(lambda: self.desktop.windows(name="^%s$" % title), "the title " + title)[0]

    def tray_icon(self):
        """The program's icon in the tray, once it shows there."""
        return self.desktop.wait(lambda: [w for w in self.program_windows()
                                          if self.desktop.geometry(w)[1] < desktop.TRAY_HEIGHT], "the tray icon")[0]

    def double_click(self, window):
        """A double click in the middle of a window (the tray icon's brings the main window
        back)."""
        x, y, width, height = self.desktop.geometry(window)
        self.desktop.tool("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                          "click", "--repeat", "2", "--delay", "80", "1")


class MenuBar(UseCase):
    def menu_bar_items(self, window):
        """Screen centres of the menu bar's captions, found as runs of dark text pixels
        in the bar's row, left to right."""
        ox, oy = self.desktop.origin(window)
        row = self.desktop.screen().region(ox, oy + 3, 300, 12)
        dark = [x for x in range(row.width) if any(sum(row.rows[y][x]) < 200 for y in range(row.height))]
        runs = []
        for x in dark:
            if runs and x - runs[-1][1] <= 6:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        return [(ox + (a + b) // 2, oy + 9) for a, b in runs]

    def test_about_shows_its_box_modally_by_click_and_by_alt_a_and_frees_it(self):
        self.start()
        window = self.main_window()
        self.desktop.activate(window)
        items = self.menu_bar_items(window)
        self.assertEqual(len(items), 3, "File, Options and About: %r" % items)
        for how, open_box in (("a click", lambda: self.desktop.click(*items[2])),
                              ("Alt+A", lambda: self.desktop.key("alt+a"))):
            with self.subTest(how=how):
                # The keys go to the active window: the main window again once the box of
                # the first round is gone, which the window manager may still be doing.
                self.desktop.activate(window)
                open_box()
                about = self.titled("About Vantor")
                self.last_screen = self.desktop.capture(about)
                # Modal: the main window's own menu does not open meanwhile.
                before = self.program_windows()
                self.desktop.click(*items[0])
                time.sleep(0.5)  # time for a menu that should not open
                self.assertEqual(self.program_windows() - before, set())
                self.desktop.activate(about)
                self.desktop.key("Escape")
                # Freed, not only hidden: its window is gone altogether.
                self.desktop.wait(lambda: not self.desktop.windows(name="^About Vantor$", visible=False),
                                  "the about box to be freed")


class ContextMenus(UseCase):
    def test_the_log_and_the_users_list_open_their_own_menus_by_mouse_and_menu_key(self):
        self.start()
        window = self.main_window()
        tab = self.tab_row(window)
        self.wait_page(window, tab, "Activity")
        in_page = self.at(window, (tab[0], tab[1] + 120))
        # The log's menu: the icon's commands; its "Sto&p server..." stops the server.
        before = self.program_windows()
        self.desktop.click(*in_page, button=3)
        menu = self.new_window(before, "the log's menu")
        log_menu = self.desktop.capture(menu)
        self.assertGreater(self.desktop.geometry(menu)[3], 100, "six items and four lines")
        self.desktop.key("p")
        self.titled("Vantor - Suspended")
        # The same menu from the keyboard, on the focused log: "&Start server...".
        self.desktop.click(*in_page)
        self.gone(menu, "the menu to close")
        before = self.program_windows()
        self.desktop.key("Menu")
        self.new_window(before, "the log's menu from the keyboard")
        self.desktop.key("s")
        self.titled("Vantor - Active")
        # The users list has a menu of one item.
        self.click_tab(window, tab, 0)
        self.wait_page(window, tab, "Current")
        before = self.program_windows()
        self.desktop.click(*in_page, button=3)
        menu = self.new_window(before, "the users list's menu")
        self.assertLess(self.desktop.geometry(menu)[3], 40, "one item")
        self.desktop.key("Escape")
        self.gone(menu, "the menu to close")
        self.last_screen = log_menu


class Hints(UseCase):
    def test_a_toolbar_button_and_the_light_show_their_hints_which_go_when_the_mouse_leaves(self):
        self.start()
        window = self.main_window()
        self.tab_row(window)  # painted
        log = self.at(window, (300, 300))
        for what, colour in (("a toolbar button", GLYPH_RED), ("the light", LIGHT_GREEN)):
            with self.subTest(what=what):
                self.desktop.move(*log)
                before = self.program_windows()
                self.desktop.move(*self.at(window, self.pixel_of(colour, window)))
                tip = self.new_window(before, "the hint of " + what)
                self.last_screen = self.desktop.capture(tip)
                self.assertGreater(self.last_screen.count(INFO_BK), 100)
                # Away from it, over a control without a hint: it goes.
                self.desktop.move(*log)
                self.gone(tip, "the hint to go")


class FirstRun(UseCase):
    def test_the_wizard_and_its_question_show_above_the_splash_and_take_the_answers(self):
        server = DesktopVantor(self.desktop.display, settings={"Setup": {"Installed": "0"}},
                               tmp=os.path.join(self.tmp, "vantor"))
        server.run = vantorhost.Process(server.env())
        self.addCleanup(server.stop_cleanly)
        wizard = self.titled("Vantor installation....")
        # Nothing else of the program shows while the wizard waits: the splash steps aside.
        self.assertEqual(self.program_windows(), {wizard})
        ox, oy = self.desktop.origin(wizard)
        # The root folder's field lies where the splash stood, in the middle of the screen.
        self.desktop.click(ox + 200, oy + 114)
        self.desktop.key("ctrl+a")
        self.desktop.tool("xdotool", "type", "--delay", "20", "C:\\site")
        self.desktop.click(ox + 96, oy + 150)
        self.desktop.key("ctrl+a")
        port = vantorhost.free_port()  # the wizard takes no 0
        self.desktop.tool("xdotool", "type", "--delay", "20", str(port))
        self.last_screen = self.desktop.capture(wizard)
        self.desktop.click(ox + 274, oy + 242)  # "&Next >>"
        self.desktop.click(ox + 355, oy + 242)  # "&Finish"
        confirm = self.titled("Confirm")
        self.assertEqual(self.program_windows(), {wizard, confirm})
        self.desktop.key("alt+y")
        self.assertEqual(server.run.wait_ready(vantorhost.START_TIMEOUT), port)
        self.assertTrue(os.path.isdir(server.path("C:\\site")))
        self.assertIn(b"Top Level=C:\\site\r\n", server.read("vantor.ini"))
        window = self.main_window()
        # The splash has gone with the main window's first show.
        self.assertEqual(self.program_windows(), {window})


class TrayStart(UseCase):
    def test_a_floating_toolbar_paints_when_the_window_first_comes_back(self):
        server = DesktopVantor(self.desktop.display, settings={"StartUp": {"ServiceTray": "1"}},
                               tmp=os.path.join(self.tmp, "vantor"))
        # The status toolbar floats, as a previous run left it.
        server.store_placement("NormPos=162,130,676,521", "ToolbarX1_DockedTo=DockX1", "ToolbarX2_DockedTo=(null)",
                               "ToolbarX2_Left=750", "ToolbarX2_Top=300")
        server.start()
        self.addCleanup(server.stop_cleanly)
        icon = self.tray_icon()
        self.assertEqual(self.desktop.windows(name="^Status$"), [])
        self.double_click(icon)
        self.main_window()
        toolbar = self.titled("Status")

        x, y = self.desktop.origin(toolbar)
        _, _, width, height = self.desktop.geometry(toolbar)
        self.desktop.move(5, desktop.SCREEN_SIZE[1] - 5)  # no hint over it

        def painted():
            # On the screen, where a window mapped but never painted shows nothing.
            self.last_screen = self.desktop.screen().region(x, y, width, height)
            return self.last_screen.count(LIGHT_GREEN, 8) > 50

        self.desktop.wait(painted, "the floating toolbar's light")


if __name__ == "__main__":
    vantorhost.program()
    import unittest
    unittest.main()
