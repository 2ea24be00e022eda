"""The real program on a desktop of its own: the mouse comes back whole from what takes
it for a moment. The statistics graph's title box (a click on the title, or on the strip
below the plot) answers clicks on its own buttons, and once it closed the next click
reaches what lies under the pointer; a press on a toolbar's drag handle that does not
drag, in the main window and in the settings dialog after its toolbar was docked again,
leaves the next click to what it is aimed at.

The toolbar's buttons are found by the red of the Stop button's glyph, the second on the
toolbar; the dialogs' controls lie where their stored forms put them, from each window's
top-left corner. Each case leaves its last screenshot in VANTOR_SCREENSHOTS when that
names a folder."""

import desktop
import vantorhost
from test_vantor_desktop_layout import LayoutCase, WHITE
from test_vantor_desktop_use import GLYPH_RED

BUTTON_WIDTH = 25  # the main toolbar's buttons, side by side: Close, Stop, Options, Logs
GLYPH_HEIGHT = 16
HANDLE_FROM_CLOSE = 18  # from the Close button's middle back into the toolbar's drag handle
# The graph's title box, a toolkit input dialog: its OK and Cancel buttons from the box's
# bottom-right corner.
BOX_OK = (-138, -24)
BOX_CANCEL = (-51, -24)
STRIP_ABOVE_BOTTOM = 6  # into the strip below the plot, from the picture's bottom edge
# The settings dialog, from its top-left corner: its toolbar's drag handle and Close
# button, and the Users page's "Add user" button.
SETUP_HANDLE = (3, 12)
SETUP_CLOSE = (40, 12)
SETUP_ADD = (54, 71)
FLOATING_CAPTION = (20, 5)  # a floating toolbar's caption, from its top-left corner
HINT_HEIGHT = 30  # higher than a hint window, lower than a floating toolbar


class MouseCase(LayoutCase):
    def toolbar_button(self, window, index):
        """The middle of the main toolbar's button index (0 is Close, 1 Stop), on the
        screen; found by the red square in the middle of the Stop button's glyph (the
        Close button's glyph has red at its right)."""
        red = self.desktop.wait(lambda: self.look(window).find(GLYPH_RED, 8), "the toolbar's glyphs")
        top = min(y for _, y in red)
        red = [p for p in red if p[1] < top + GLYPH_HEIGHT]  # the toolbar's row, not the tabs'
        runs = []  # the glyphs' red, left to right
        for x in sorted(set(x for x, _ in red)):
            if runs and x - runs[-1][1] <= 2:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        x = (runs[1][0] + runs[1][1]) // 2
        y = (min(y for px, y in red if runs[1][0] <= px <= runs[1][1]) +
             max(y for px, y in red if runs[1][0] <= px <= runs[1][1])) // 2
        return self.at(window, (x + (index - 1) * BUTTON_WIDTH, y))

    def settled(self, window):
        """Once two looks in a row find the window's geometry the same: the window
        manager is done placing it."""
        looks = []

        def still():
            looks.append(self.desktop.geometry(window))
            return len(looks) > 1 and looks[-1] == looks[-2]

        self.desktop.wait(still, "the window to settle")

    def from_corner(self, window, offset):
        x, y = self.desktop.origin(window)
        return x + offset[0], y + offset[1]

    def settings_dialog(self, window):
        """Options, clicked; the settings dialog once it shows."""
        before = self.program_windows()
        self.desktop.click(*self.toolbar_button(window, 2))
        return self.titled_new(before, "Server setup")

    def titled_new(self, before, title):
        return self.desktop.wait(lambda: [w for w in self.program_windows() - before
                                          if w in self.desktop.windows(name="^%s$" % title)], title)[0]

    def close_settings(self, dialog):
        self.desktop.click(*self.from_corner(dialog, SETUP_CLOSE))
        self.gone(dialog, "the settings dialog to close")

    def closed_by_escape(self, window):
        self.desktop.activate(window)
        self.desktop.key("Escape")
        self.gone(window, "the window to close")


class GraphTitleBox(MouseCase):
    def title_width(self, window, tab):
        found = self.graph(window, tab)
        return found[1][1] - found[1][0] if found else float("inf")

    def test_the_title_box_answers_the_mouse_and_the_next_click_reaches_its_target(self):
        self.start()
        window = self.main_window()
        tab = self.tab_row(window)
        page = (tab[0] - 80, tab[1] + 16)  # where graph() measures from
        for where in ("title", "strip below the plot"):
            with self.subTest(where=where):
                self.click_tab(window, tab, 70)
                self.wait_page(window, tab, "Statistics")
                (left, right), (title_left, title_right), row = self.desktop.wait(
                    lambda: self.graph(window, tab), "the graph")
                if where == "title":
                    point = ((title_left + title_right) // 2, row)
                else:
                    column = self.page_area(window, tab).rows
                    bottom = row
                    while bottom + 1 < len(column) and column[bottom + 1][left + 2] == WHITE:
                        bottom += 1
                    point = ((left + right) // 2, bottom - STRIP_ABOVE_BOTTOM)
                before = self.program_windows()
                self.desktop.click(*self.at(window, (page[0] + point[0], page[1] + point[1])))
                box = self.titled_new(before, "PlotGraph")
                self.last_screen = self.desktop.capture(box)
                x, y = self.desktop.origin(box)
                _, _, width, height = self.desktop.geometry(box)
                if where == "title":
                    # A short title through the box's OK: the graph shows it.
                    self.desktop.key("ctrl+a")
                    self.desktop.tool("xdotool", "type", "--delay", "20", "Hi")
                    self.desktop.click(x + width + BOX_OK[0], y + height + BOX_OK[1])
                    self.gone(box, "the box to close by its OK")
                    self.desktop.wait(lambda: self.title_width(window, tab) < (title_right - title_left) // 4,
                                      "the short title")
                    # The next click, on a tab, turns the page.
                    self.click_tab(window, tab, -62)
                    self.wait_page(window, tab, "Activity")
                else:
                    self.desktop.click(x + width + BOX_CANCEL[0], y + height + BOX_CANCEL[1])
                    self.gone(box, "the box to close by its Cancel")
                    # The next click, on Options, opens the settings dialog.
                    self.close_settings(self.settings_dialog(window))
                self.assertEqual(self.desktop.windows(name="^PlotGraph$"), [])


class DragHandle(MouseCase):
    def test_a_press_on_a_drag_handle_that_does_not_drag_leaves_the_next_click_alone(self):
        self.start()
        window = self.main_window()
        close = self.toolbar_button(window, 0)
        self.desktop.click(close[0] - HANDLE_FROM_CLOSE, close[1])
        dialog = self.settings_dialog(window)
        # The dialog's toolbar floats off and is docked again by its caption.
        handle = self.from_corner(dialog, SETUP_HANDLE)
        before = self.program_windows()
        self.drag(handle, (handle[0] + 150, handle[1] + 200))
        self.desktop.move(5, desktop.SCREEN_SIZE[1] - 5)  # no hint over the floating toolbar
        # The new window taller than a hint.
        toolbar = self.desktop.wait(lambda: [w for w in self.program_windows() - before
                                             if self.desktop.geometry(w)[3] > HINT_HEIGHT], "the floating toolbar")[0]
        self.settled(toolbar)
        # Grabbed by its caption, it goes back to the start of the dock, the empty line
        # along the top of the dialog's client area.
        left, top = self.desktop.origin(dialog)
        self.drag(self.from_corner(toolbar, FLOATING_CAPTION), (left + FLOATING_CAPTION[0], top - 2))
        self.gone(toolbar, "the toolbar to dock")
        before = self.program_windows()
        self.desktop.click(*self.from_corner(dialog, SETUP_ADD))
        user = self.titled_new(before, "User's properties...")
        self.last_screen = self.desktop.capture(dialog)
        self.closed_by_escape(user)
        self.close_settings(dialog)

    def drag(self, start, end, steps=10):
        """A press at start, moves in steps to end, a release there."""
        self.desktop.tool("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1")
        for step in range(1, steps + 1):
            self.desktop.move(start[0] + (end[0] - start[0]) * step // steps,
                              start[1] + (end[1] - start[1]) * step // steps)
        self.desktop.tool("xdotool", "mouseup", "1")


if __name__ == "__main__":
    vantorhost.program()
    import unittest
    unittest.main()
