"""The real program on a desktop of its own, administered as a person does it with the
mouse and the keyboard: a virtual folder removed in "Additional..." is gone for clients
at once, before any OK; a new user cancelled after "Additional..." leaves nothing for the
next account of its login; Tab shows the focus mark on the box that Space then toggles;
Esc closes the settings dialog and the log viewer; the dialogs with a dialog border (the
first-run wizard, the user and group dialogs) keep their size whatever the window
manager is asked, while the main window can be sized.

The dialogs' controls lie where their stored forms put them, from each window's top-left
corner (the settings dialog's aligned ones where its toolbar and tabs leave them). Each
case leaves its last screenshot in VANTOR_SCREENSHOTS when that names a folder."""

import ftplib
import os

import desktop
import vantorhost
from test_vantor_desktop import DesktopVantor
from test_vantor_desktop_layout import WHITE
from test_vantor_desktop_mouse import SETUP_ADD, SETUP_CLOSE, MouseCase

# The settings dialog: "Edit user", the first user of the list, the Groups tab.
SETUP_EDIT = (148, 71)
SETUP_FIRST_USER = (28, 112)
SETUP_GROUPS_TAB = (103, 39)
# The user dialog: the login, password and home folder fields, "Additional...", OK and
# Cancel, and the box "Dir Make" of the home row.
USER_LOGIN = (171, 18)
USER_PASSWORD = (171, 44)
USER_HOME = (246, 152)
USER_ADDITIONAL = (53, 397)
USER_OK = (333, 397)
USER_CANCEL = (414, 397)
USER_DIR_MAKE = (218, 220, 17, 17)
# The additional-folders dialog: its buttons, the first folder of its list, and the edit
# panel's name and folder fields and OK.
DIRS_ADD = (64, 20)
DIRS_REMOVE = (306, 20)
DIRS_CLOSE = (400, 20)
DIRS_FIRST_ROW = (60, 70)
DIRS_NAME = (192, 214)
DIRS_FOLDER = (212, 242)
DIRS_OK = (297, 272)
WIZARD_CANCEL = (45, 242)
MARK_MARGIN = 4  # around a box, where its focus mark is drawn
RESIZE_BY = 60   # pixels of an attempt to size a window by its corner


def listing(client):
    lines = []
    client.retrlines("LIST", lines.append)
    return "\n".join(lines)


class AdminCase(MouseCase):
    def start_with_bob(self, **options):
        """The program with the account bob (password bob, home C:\\ftp\\bob, reading
        elsewhere too) and his virtual folder <pubv>, the real folder C:\\ftp\\pub."""
        server = DesktopVantor(self.desktop.display, tmp=os.path.join(self.tmp, "vantor"),
                               users=[vantorhost.user_line("bob", "bob", "C:\\ftp\\bob", "rwxr-xrwr-")],
                               dirs={"bob": [vantorhost.dir_line("C:\\ftp\\pub", "pubv")]}, **options)
        server.mkdir("C:\\ftp\\bob")
        server.put("C:\\ftp\\pub\\a.txt", b"public")
        return server

    def started_with_bob(self):
        server = self.start_with_bob()
        server.start()
        self.addCleanup(server.stop_cleanly)
        return server

    def open_from(self, window, point, title):
        """The window titled title that a click at point of window opens."""
        before = self.program_windows()
        self.desktop.click(*self.from_corner(window, point))
        return self.titled_new(before, title)

    def type_into(self, window, point, text):
        self.desktop.click(*self.from_corner(window, point))
        self.desktop.key("ctrl+a")
        self.desktop.tool("xdotool", "type", "--delay", "20", text)

    def dir_file(self, server, login):
        path = server.file("Users", login + ".dir")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class VirtualFolders(AdminCase):
    def test_a_folder_removed_in_additional_is_gone_for_clients_before_any_ok(self):
        server = self.started_with_bob()
        early = vantorhost.login(server.port, "bob", "bob")
        self.addCleanup(early.close)
        self.assertIn("<pubv>", listing(early))
        probe = vantorhost.login(server.port, "bob", "bob")
        probe.cwd("<pubv>")
        probe.quit()
        settings = self.settings_dialog(self.main_window())
        self.desktop.click(*self.from_corner(settings, SETUP_FIRST_USER))
        user = self.open_from(settings, SETUP_EDIT, "User's properties...")
        dirs = self.open_from(user, USER_ADDITIONAL, "Additional accessible Directory & rights")
        self.desktop.click(*self.from_corner(dirs, DIRS_FIRST_ROW))
        self.desktop.click(*self.from_corner(dirs, DIRS_REMOVE))
        self.desktop.click(*self.from_corner(dirs, DIRS_CLOSE))
        self.gone(dirs, "the folders' dialog to close")
        # No OK anywhere yet, the user dialog still open: the folder is gone already.
        self.assertNotIn(b"pubv", self.dir_file(server, "bob"))
        late = vantorhost.login(server.port, "bob", "bob")
        for name, client in (("logged in before", early), ("logged in after", late)):
            with self.subTest(client=name):
                self.assertNotIn("<pubv>", listing(client))
                self.assertRaises(ftplib.error_perm, client.cwd, "<pubv>")
        late.quit()
        self.last_screen = self.desktop.capture(user)
        self.closed_by_escape(user)
        self.close_settings(settings)
        self.assertNotIn(b"pubv", self.dir_file(server, "bob"))

    def test_a_cancelled_new_user_leaves_nothing_for_the_next_account_of_its_login(self):
        server = self.started_with_bob()
        settings = self.settings_dialog(self.main_window())
        user = self.open_from(settings, SETUP_ADD, "User's properties...")
        self.type_into(user, USER_LOGIN, "carol")
        dirs = self.open_from(user, USER_ADDITIONAL, "Additional accessible Directory & rights")
        self.desktop.click(*self.from_corner(dirs, DIRS_ADD))
        self.type_into(dirs, DIRS_NAME, "pubv")
        self.type_into(dirs, DIRS_FOLDER, "C:\\ftp\\pub")
        self.desktop.click(*self.from_corner(dirs, DIRS_OK))
        self.desktop.wait(lambda: b"pubv" in (self.dir_file(server, "carol") or b""), "the folder written")
        self.desktop.click(*self.from_corner(dirs, DIRS_CLOSE))
        self.gone(dirs, "the folders' dialog to close")
        self.desktop.click(*self.from_corner(user, USER_CANCEL))
        self.gone(user, "the user dialog to close")
        self.desktop.wait(lambda: self.dir_file(server, "carol") is None, "carol's folders gone")
        # A later carol, made without "Additional...", has no virtual folder.
        user = self.open_from(settings, SETUP_ADD, "User's properties...")
        self.type_into(user, USER_LOGIN, "carol")
        self.type_into(user, USER_PASSWORD, "carol")
        self.type_into(user, USER_HOME, "C:\\ftp\\bob")
        self.last_screen = self.desktop.capture(user)
        self.desktop.click(*self.from_corner(user, USER_OK))
        self.gone(user, "the user dialog to close")
        self.desktop.wait(lambda: b"carol\xb7" in server.read("Users.dat"), "carol's account written")
        self.assertIsNone(self.dir_file(server, "carol"))
        carol = vantorhost.login(server.port, "carol", "carol")
        self.assertNotIn("<pubv>", listing(carol))
        carol.quit()
        self.close_settings(settings)


class Keyboard(AdminCase):
    def test_tab_shows_the_focus_mark_on_the_box_that_space_then_toggles(self):
        server = self.started_with_bob()
        settings = self.settings_dialog(self.main_window())
        user = self.open_from(settings, SETUP_ADD, "User's properties...")
        self.desktop.tool("xdotool", "type", "--delay", "20", "kim")  # the login field has the focus
        self.desktop.move(5, desktop.SCREEN_SIZE[1] - 5)  # no pointer over a box
        x, y, width, height = USER_DIR_MAKE

        def box():
            return self.desktop.capture(user).region(x - MARK_MARGIN, y - MARK_MARGIN, width + 2 * MARK_MARGIN,
                                                     height + 2 * MARK_MARGIN).rows

        # A window's first picture can come late.
        self.desktop.wait(lambda: any(WHITE in row for row in box()), "the box painted")
        # Password, group, user name, telephone, notes, home folder, "Dir Read": seven.
        for _ in range(7):
            self.desktop.key("Tab")
        unfocused = box()
        self.desktop.key("Tab")
        self.desktop.wait(lambda: box() != unfocused, "the focus mark on \"Dir Make\"")
        marked = box()
        self.desktop.key("space")
        self.desktop.wait(lambda: box() != marked, "\"Dir Make\" unchecked")
        self.last_screen = self.desktop.capture(user)
        self.desktop.click(*self.from_corner(user, USER_OK))
        self.gone(user, "the user dialog to close")
        self.desktop.wait(lambda: b"kim\xb7" in server.read("Users.dat"), "kim's account written")
        self.assertIn(b"\xb7r-x---rw--\xb7", server.read("Users.dat"))
        self.close_settings(settings)

    def test_escape_closes_the_settings_dialog_and_the_log_viewer(self):
        self.started_with_bob()
        window = self.main_window()
        for button, title in ((2, "Server setup"), (3, "Logs...")):
            with self.subTest(title=title):
                before = self.program_windows()
                self.desktop.click(*self.toolbar_button(window, button))
                self.closed_by_escape(self.titled_new(before, title))


class Borders(AdminCase):
    def size(self, window):
        return self.desktop.geometry(window)[2:]

    def try_to_size(self, window):
        """What a person asks of the window manager: sizing by the window's corner (Alt
        and the right button), then maximising (a double click on the title bar)."""
        x, y = self.desktop.origin(window)
        width, height = self.size(window)
        corner = (x + width - 8, y + height - 8)
        self.desktop.tool("xdotool", "mousemove", "--sync", str(corner[0]), str(corner[1]), "keydown", "alt",
                          "mousedown", "3")
        for step in range(1, 6):
            self.desktop.move(corner[0] + RESIZE_BY * step // 5, corner[1] + RESIZE_BY * step // 5)
        self.desktop.tool("xdotool", "mouseup", "3", "keyup", "alt")
        self.desktop.tool("xdotool", "mousemove", "--sync", str(x + width // 2), str(y - 10),
                          "click", "--repeat", "2", "--delay", "80", "1")

    def keeps_its_size(self, window):
        before = self.desktop.geometry(window)
        x, y = self.desktop.origin(window)
        self.try_to_size(window)
        # Then a move asked of the window manager: once the window has changed, the window
        # manager has handled everything asked before the move.
        self.desktop.tool("xdotool", "windowmove", str(window), str(x + 30), str(y + 30))
        self.desktop.wait(lambda: self.desktop.geometry(window) != before, "the window moved")
        self.last_screen = self.desktop.capture(window)
        self.assertEqual(self.size(window), before[2:])

    def test_the_wizard_and_the_user_and_group_dialogs_keep_their_size_the_main_window_not(self):
        server = self.start_with_bob(settings={"Setup": {"Installed": "0"}})
        server.run = vantorhost.Process(server.env())
        self.addCleanup(server.stop_cleanly)
        wizard = self.titled("Vantor installation....")
        with self.subTest(dialog="wizard"):
            self.keeps_its_size(wizard)
        self.desktop.click(*self.from_corner(wizard, WIZARD_CANCEL))
        # The system picks the port; the ready line says which.
        server.port = server.run.wait_ready(vantorhost.START_TIMEOUT)
        self.assertIsNotNone(server.port, "the program serves once the wizard is cancelled")
        window = self.main_window()
        settings = self.settings_dialog(window)
        for opening, title in ((SETUP_ADD, "User's properties..."), (SETUP_GROUPS_TAB, "Group's properties")):
            with self.subTest(dialog=title):
                if title == "Group's properties":
                    self.desktop.click(*self.from_corner(settings, SETUP_GROUPS_TAB))
                    opening = SETUP_ADD  # "Add group", where "Add user" is on the Users page
                dialog = self.open_from(settings, opening, title)
                self.keeps_its_size(dialog)
                self.closed_by_escape(dialog)
        self.close_settings(settings)
        # The same request sizes the main window, which has a sizing border.
        size = self.size(window)
        self.try_to_size(window)
        self.desktop.wait(lambda: self.size(window) != size, "the main window sized")


if __name__ == "__main__":
    vantorhost.program()
    import unittest
    unittest.main()
