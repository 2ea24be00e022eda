"""The real program on a desktop of its own: what happened to the main window while part of
it was out of sight shows when it comes back. The activity log's page, back after the
window shrank, shows the newest line at its bottom and every line whole; the statistics
graph draws itself at each new size of the window, its title whole and in its place; and a
window brought back from the tray has the place and the toolbars it had when it went
there, not those stored at the last exit.

The log's lines are told by their colours (blue commands, red replies, green events): the
time stamp that begins each line makes one band of rows in the line's colour. The graph is
its white picture and the navy title in it. Each case leaves its last screenshot in
VANTOR_SCREENSHOTS when that names a folder."""

import ftplib
import os

import desktop
import vantorhost
from test_vantor_desktop import GRAPH_NAVY, LOG_GREEN, DesktopVantor
from test_vantor_desktop_use import LIGHT_GREEN, UseCase
from vantorhost import user_line

LOG_COLOURS = {"B": (0x00, 0x00, 0xFF), "R": (0xFF, 0x00, 0x00), "G": LOG_GREEN}
WHITE = (0xFF, 0xFF, 0xFF)
STAMP_WIDTH = 40  # the first characters of the time stamp, digits of one height
TITLE_ROWS = 12   # the graph's title from its top: its letters, none of the value labels
TITLE_GAP = 20    # wider than a space between the title's words
# The last client's last lines: two of its NOOPs and its QUIT, each with its reply, and
# its disconnection. No earlier session logs three command and reply pairs in a row.
LAST_LINES = list("BR") * 3 + ["G"]


class LayoutCase(UseCase):
    def start_with_demo(self):
        """The program with the account demo (password demo) and its home folder."""
        server = DesktopVantor(self.desktop.display, users=[user_line("demo", "demo", "C:\\ftp\\demo", "rw----rw--")],
                               tmp=os.path.join(self.tmp, "vantor"))
        server.mkdir("C:\\ftp\\demo")
        server.start()
        self.addCleanup(server.stop_cleanly)
        return server

    def page_area(self, window, tab):
        screen = self.look(window)
        return screen.region(tab[0] - 80, tab[1] + 16, screen.width, screen.height)

    def log_lines(self, window, tab):
        """The visible lines of the log, top to bottom: (colour letter, height of its time
        stamp's band)."""
        area = self.page_area(window, tab)
        found = {letter: area.find(colour, 8) for letter, colour in LOG_COLOURS.items()}
        xs = [x for points in found.values() for x, _ in points]
        if not xs:
            return []
        left = min(xs)
        letters = {}
        for letter, points in found.items():
            for x, y in points:
                if x < left + STAMP_WIDTH:
                    letters.setdefault(y, set()).add(letter)
        lines = []
        for y in sorted(letters):
            letter = "".join(sorted(letters[y]))
            if lines and lines[-1][2] == y - 1 and lines[-1][0] == letter:
                lines[-1][1:] = [lines[-1][1] + 1, y]
            else:
                lines.append([letter, 1, y])
        return [(letter, height) for letter, height, _ in lines]

    def newest_line_shown_whole(self, window, tab):
        """Whether the log ends with the last client's lines and shows each line whole (a
        line cut at the top or the bottom has a lower band)."""
        lines = self.log_lines(window, tab)
        letters = [letter for letter, _ in lines]
        return letters[-len(LAST_LINES):] == LAST_LINES and len({height for _, height in lines}) == 1

    def resize(self, window, width, height):
        self.desktop.tool("xdotool", "windowsize", "--sync", str(window), str(width), str(height))

    def graph(self, window, tab):
        """(left, right) of the graph's picture and of its title, measured on a row through
        the title, and that row, in the page area's coordinates, once the title shows. The
        title is the widest run of navy at the top (the value labels are navy too); the
        picture the white run around it."""
        area = self.page_area(window, tab)
        navy = area.find(GRAPH_NAVY, 24)
        if not navy:
            return None
        top = min(y for _, y in navy)
        xs = sorted(set(x for x, y in navy if y < top + TITLE_ROWS))
        runs = [[xs[0], xs[0]]]
        for x in xs[1:]:
            if x - runs[-1][1] > TITLE_GAP:
                runs.append([x, x])
            else:
                runs[-1][1] = x
        title = max(runs, key=lambda run: run[1] - run[0])
        row = area.rows[top + TITLE_ROWS // 2]
        left = right = (title[0] + title[1]) // 2
        inside = (WHITE, GRAPH_NAVY)
        while left > 0 and row[left - 1] in inside:
            left -= 1
        while right + 1 < area.width and row[right + 1] in inside:
            right += 1
        return (left, right), tuple(title), top + TITLE_ROWS // 2


class ActivityLog(LayoutCase):
    def test_the_log_comes_back_with_its_newest_line_whole_after_the_window_shrank(self):
        server = self.start_with_demo()
        window = self.main_window()
        tab = self.tab_row(window)
        self.wait_page(window, tab, "Activity")
        for password in ("demo", "wrong"):
            try:
                vantorhost.login(server.port, "demo", password).quit()
            except ftplib.error_perm:
                pass  # refused: the client's QUIT ends it
        last = vantorhost.login(server.port, "demo", "demo")
        for _ in range(4):
            last.voidcmd("NOOP")
        last.quit()
        self.desktop.wait(lambda: self.newest_line_shown_whole(window, tab), "the newest line in the log")
        # Smaller while the graph shows; then back to the log.
        self.click_tab(window, tab, 70)
        self.wait_page(window, tab, "Statistics")
        _, _, width, height = self.desktop.geometry(window)
        self.resize(window, width, height - 60)
        self.click_tab(window, tab, -62)
        self.wait_page(window, tab, "Activity")
        self.desktop.wait(lambda: self.newest_line_shown_whole(window, tab),
                          "the newest line in the log after the window shrank")


class StatisticsGraph(LayoutCase):
    def test_the_graph_draws_itself_at_each_new_size_of_the_window(self):
        self.start()
        window = self.main_window()
        tab = self.tab_row(window)
        self.click_tab(window, tab, 70)
        self.wait_page(window, tab, "Statistics")
        (left, right), (title_left, title_right), _ = self.desktop.wait(lambda: self.graph(window, tab), "the graph")
        # The title stands over the plot, right of the picture's middle by a part of the
        # value labels' margin, which stays as the picture grows or shrinks.
        offset = (title_left + title_right) / 2 - (left + right) / 2
        _, _, width, height = self.desktop.geometry(window)
        grown = 0
        for change in (200, -120):  # wider than at the start, then narrower again
            grown += change
            self.resize(window, width + grown, height)

            def drawn_anew():
                found = self.graph(window, tab)
                if not found:
                    return False
                (now_left, now_right), (now_title_left, now_title_right), _ = found
                now_offset = (now_title_left + now_title_right) / 2 - (now_left + now_right) / 2
                return (now_right - now_left == right - left + grown and abs(now_offset - offset) <= 1
                        and now_title_right - now_title_left == title_right - title_left)

            self.desktop.wait(drawn_anew, "the graph drawn %d pixels wider than at the start" % grown)


class TrayReturn(LayoutCase):
    def status_toolbar_handle(self, window):
        """The docked status toolbar's drag handle, left of its tray button (25 pixels wide,
        after the 11 pixels of the handle's margin), found by the listening light."""
        light = self.desktop.wait(lambda: self.look(window).find(LIGHT_GREEN, 8), "the listening light")
        # The light's green lies 2 pixels inside its frame.
        left, top = min(x for x, _ in light) - 2, min(y for _, y in light)
        return self.at(window, (left - 25 - 11 + 7, top + 4))

    def test_the_window_comes_back_from_the_tray_where_it_was_with_its_toolbar_floating(self):
        server = DesktopVantor(self.desktop.display, tmp=os.path.join(self.tmp, "vantor"))
        # A previous run left the window at (162, 130) with both toolbars docked.
        server.store_placement("NormPos=162,130,676,503", "ToolbarX1_DockedTo=DockX1", "ToolbarX2_DockedTo=DockX1")
        server.start()
        self.addCleanup(server.stop_cleanly)
        window = self.main_window()
        tab = self.tab_row(window)
        # The administrator drags the status toolbar out of its dock, well away from the
        # window, and moves the window.
        x, y = self.status_toolbar_handle(window)
        self.desktop.tool("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1")
        for step in range(1, 11):
            self.desktop.move(x + (800 - x) * step // 10, y + (600 - y) * step // 10)
        self.desktop.tool("xdotool", "mouseup", "1")
        toolbar = self.titled("Status")
        self.desktop.tool("xdotool", "windowmove", "--sync", str(window), "300", "200")
        self.desktop.wait(lambda: self.desktop.origin(window) == (300, 200), "the window moved")
        where = self.desktop.origin(window), self.desktop.origin(toolbar)
        # To the tray by the log's menu ("Sh&ow..." parks a shown window), and back by the
        # icon.
        before = self.program_windows()
        self.desktop.click(*self.at(window, (tab[0], tab[1] + 120)), button=3)
        self.new_window(before, "the log's menu")
        self.desktop.key("o")
        icon = self.tray_icon()
        self.desktop.wait(lambda: not self.desktop.windows(name="^Vantor - Active$"), "the window in the tray")
        self.double_click(icon)
        self.main_window()

        def as_hidden():
            toolbars = self.desktop.windows(name="^Status$")
            return toolbars and (self.desktop.origin(window), self.desktop.origin(toolbars[0])) == where

        self.desktop.wait(as_hidden, "the window and its floating toolbar where they were")
        self.last_screen = self.desktop.screen().region(0, 0, *desktop.SCREEN_SIZE)


if __name__ == "__main__":
    vantorhost.program()
    import unittest
    unittest.main()
