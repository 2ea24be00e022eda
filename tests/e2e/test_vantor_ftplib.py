"""The real program against Python's ftplib: named and anonymous logins, a table of
rights against CWD, LIST, MKD, RETR and STOR inside and outside the home folder, the
commands the engine does not ask about (DELE, RMD, RNFR, RNTO, SIZE), virtual folders,
shortcuts, on-the-fly files, the exact lines of "Complete.log" and "FileCount.log", and
the settings written at SIGTERM."""

import ftplib
import io
import os
import shutil
import socket
import tempfile
import unittest

import vantorhost
from vantorhost import Vantor, dir_line, lnk_bytes, outcome, retr, user_line

TIMEOUT = 20
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: "


def connect(server, user, password):
    return vantorhost.login(server.port, user, password, TIMEOUT)


class Logins(unittest.TestCase):
    def test_named_and_anonymous_logins(self):
        users = [user_line("bob", "one", "C:\\ftp\\bob", "rwx---rw--"),
                 user_line("bob", "two", "C:\\ftp\\else", "----------"),
                 user_line("anonymous", "", "C:\\ftp\\pub", "r-----r---", root="True")]
        with Vantor(users) as server:
            server.put("C:\\ftp\\bob\\a.txt", b"bob's")
            server.put("C:\\ftp\\pub\\p.txt", b"public")
            # Either password of a name opens it; the first line gives the rights and home.
            for password in ("one", "two"):
                ftp = connect(server, "bob", password)
                self.assertEqual(ftp.pwd(), "C:/ftp/bob/")
                self.assertEqual(retr(ftp, "a.txt"), b"bob's")
                ftp.quit()
            for user, password in (("bob", "three"), ("Bob", "one"), ("nobody", "x")):
                with self.assertRaises(ftplib.error_perm, msg=user + "/" + password) as refused:
                    connect(server, user, password)
                self.assertTrue(str(refused.exception).startswith("530"))
            # Any case of the name is the anonymous login; an e-mail address is the password.
            for name in ("anonymous", "ANONYMOUS", "Anonymous"):
                ftp = connect(server, name, "guest@example.com")
                self.assertEqual(ftp.pwd(), "/")
                self.assertEqual(retr(ftp, "p.txt"), b"public")
                ftp.quit()
            self.assertEqual(outcome(lambda: connect(server, "anonymous", "guest")), "530")

    def test_anonymous_settings(self):
        users = [user_line("anonymous", "", "C:\\ftp\\pub", "r-----r---")]
        with Vantor(users, settings={"Anonymous": {"Allow": "0"}}) as server:
            self.assertEqual(outcome(lambda: connect(server, "anonymous", "a@b")), "530")
        with Vantor(users, settings={"Anonymous": {"EmailPassword": "0"}}) as server:
            connect(server, "anonymous", "no address").quit()

    def test_anonymous_without_an_account_line_is_refused_and_the_log_says_why(self):
        with Vantor([user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--")]) as server:
            server.put("C:\\ftp\\bob\\a.txt")
            for name in ("anonymous", "ANONYMOUS"):
                self.assertEqual(outcome(lambda: connect(server, name, "a@b")), "530")
            self.assertEqual(server.stop(), 0)
            log = server.output.decode()
        for name in ("anonymous", "ANONYMOUS"):
            self.assertRegex(log, "\n%s127\\.0\\.0\\.1 User '%s' denied access \\[no account named \"anonymous\"\\]!\n"
                             % (STAMP, name))

    def test_a_home_folder_with_forward_slashes_or_none_gives_a_well_formed_current_folder(self):
        homes = [("C:/ftp/bob", "C:/ftp/bob/"), ("C:\\ftp\\bob\\", "C:/ftp/bob/"), ("/", "C:/")]
        users = [user_line("u%d" % i, "pw", home, "r-----r---") for i, (home, _) in enumerate(homes)]
        with Vantor(users) as server:
            server.put("C:\\ftp\\bob\\a.txt", b"bob's")
            for i, (home, shown) in enumerate(homes):
                ftp = connect(server, "u%d" % i, "pw")
                self.assertEqual(ftp.pwd(), shown, home)
                if shown == "C:/ftp/bob/":
                    self.assertIn("a.txt", ftp.nlst(), home)
                ftp.quit()


class Rights(unittest.TestCase):
    """Each rights string against the commands inside the home folder and in a folder
    outside it that is the user's virtual folder (read with the account's rights for
    other folders)."""

    TABLE = [
        # rights       cwd in  list sub  mkd in  retr in  stor in  cwd out retr out stor out mkd out
        ("rwx---rw--", "ok",   "ok",    "ok",   "ok",    "ok",    "501",  "500",   "500",   "550"),
        ("r-----r---", "ok",   "ok",    "550",  "ok",    "500",   "501",  "500",   "500",   "550"),
        ("-w-----w--", "501",  "451",   "ok",   "500",   "ok",    "501",  "500",   "500",   "550"),
        ("---r----r-", "501",  "451",   "550",  "500",   "500",   "ok",   "ok",    "500",   "550"),
        ("---rw---rw", "501",  "451",   "550",  "500",   "500",   "ok",   "ok",    "ok",    "ok"),
        ("----------", "501",  "451",   "550",  "500",   "500",   "501",  "500",   "500",   "550"),
    ]

    def test_rights_table(self):
        users = [user_line("u%d" % i, "pw", "C:\\ftp\\u%d" % i, row[0]) for i, row in enumerate(self.TABLE)]
        dirs = {"u%d" % i: [dir_line("C:\\other\\u%d" % i, "other", "rwxrw")] for i in range(len(self.TABLE))}
        with Vantor(users, dirs) as server:
            for i, row in enumerate(self.TABLE):
                home, other = "/ftp/u%d" % i, "/other/u%d" % i
                server.put("C:\\ftp\\u%d\\in.txt" % i, b"in")
                server.mkdir("C:\\ftp\\u%d\\sub" % i)
                server.put("C:\\other\\u%d\\out.txt" % i, b"out")
                ftp = connect(server, "u%d" % i, "pw")
                got = (
                    outcome(lambda: ftp.cwd(home)),
                    outcome(lambda: ftp.retrlines("LIST " + home + "/sub/", lambda line: None)),
                    outcome(lambda: ftp.mkd(home + "/made")),
                    outcome(lambda: retr(ftp, home + "/in.txt")),
                    outcome(lambda: ftp.storbinary("STOR " + home + "/up.txt", io.BytesIO(b"up"))),
                    outcome(lambda: ftp.cwd(other)),
                    outcome(lambda: retr(ftp, other + "/out.txt")),
                    outcome(lambda: ftp.storbinary("STOR " + other + "/up.txt", io.BytesIO(b"up"))),
                    outcome(lambda: ftp.mkd(other + "/made")),
                )
                self.assertEqual(got, row[1:], row[0])
                ftp.quit()

    def test_drive_roots_and_every_listing_need_directory_read(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--"),
                 user_line("away", "pw", "C:\\ftp\\away", "---r----r-"),
                 user_line("root", "pw", "C:\\", "r-----r---")]
        dirs = {"away": [dir_line("C:\\other", "other")]}
        with Vantor(users, dirs) as server:
            server.put("C:\\ftp\\bob\\a.txt")
            server.put("C:\\ftp\\away\\a.txt")
            server.put("C:\\other\\o.txt")
            listed = lambda ftp, command: lambda: ftp.retrlines(command, lambda line: None)
            ftp = connect(server, "bob", "pw")
            for folder in ("/", "C:/", "C:\\"):
                self.assertEqual(outcome(lambda: ftp.cwd(folder)), "501", folder)
            for command in ("LIST /", "NLST /", "LIST C:/", "NLST C:/other/", "LIST C:\\other\\o.txt"):
                self.assertEqual(outcome(listed(ftp, command)), "451", command)
            self.assertEqual(ftp.pwd(), "C:/ftp/bob/")
            self.assertIn("a.txt", ftp.nlst())
            ftp.quit()
            # Rights in the virtual folder only: not even the home folder is listed.
            ftp = connect(server, "away", "pw")
            for command in ("LIST", "NLST", "LIST /ftp/away/"):
                self.assertEqual(outcome(listed(ftp, command)), "451", command)
            ftp.cwd("/other")
            self.assertIn("o.txt", ftp.nlst())
            ftp.quit()
            # A drive root is a home like any other.
            ftp = connect(server, "root", "pw")
            ftp.cwd("/")
            self.assertIn("ftp", ftp.nlst())
            self.assertIn("o.txt", ftp.nlst("/other/"))
            ftp.quit()

    def test_commands_without_an_engine_event_are_checked(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--"),
                 user_line("ro", "pw", "C:\\ftp\\ro", "r-----r---"),
                 user_line("solo", "pw", "C:\\ftp\\solo", "rw----rw--")]
        with Vantor(users) as server:
            for name in ("bob", "ro"):
                server.put("C:\\ftp\\%s\\a.txt" % name)
                server.put("C:\\ftp\\%s\\b.txt" % name)
                server.mkdir("C:\\ftp\\%s\\sub" % name)
            victim = server.put("C:\\other\\keep.txt", b"keep")
            server.mkdir("C:\\other\\dir")
            ftp = connect(server, "bob", "pw")
            self.assertEqual(outcome(lambda: ftp.delete("/other/keep.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.rmd("/other/dir")), "550")
            self.assertEqual(outcome(lambda: ftp.rename("/other/keep.txt", "/ftp/bob/stolen.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.rename("/ftp/bob/a.txt", "/other/a.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.size("/other/keep.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.retrlines("LIST /other", lambda line: None)), "451")
            with open(victim, "rb") as kept:
                self.assertEqual(kept.read(), b"keep")
            # Inside the home folder the same commands work.
            self.assertEqual(ftp.size("a.txt"), 1)
            ftp.rename("a.txt", "c.txt")
            ftp.delete("c.txt")
            ftp.rmd("sub")
            ftp.quit()
            # An empty home folder, or a folder holding it, stays.
            server.mkdir("C:\\ftp\\solo")
            ftp = connect(server, "solo", "pw")
            self.assertEqual(outcome(lambda: ftp.rmd("/ftp/solo")), "550")
            self.assertEqual(outcome(lambda: ftp.rename("/ftp/solo", "/ftp/gone")), "550")
            self.assertTrue(os.path.isdir(server.path("C:\\ftp\\solo")))
            ftp.quit()
            # Read-only rights: nothing is deleted or renamed, sizes are fine.
            ftp = connect(server, "ro", "pw")
            self.assertEqual(outcome(lambda: ftp.delete("a.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.rename("a.txt", "c.txt")), "550")
            self.assertEqual(outcome(lambda: ftp.rmd("sub")), "550")
            self.assertEqual(ftp.size("b.txt"), 1)
            ftp.quit()

    def test_replies_name_paths_as_the_client_sees_them(self):
        # A client whose home is its root is never told the folders above it, anonymous
        # included; the others are answered with the paths as they stand.
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--", root="True"),
                 user_line("ann", "pw", "C:\\ftp\\ann", "rw----rw--"),
                 user_line("anonymous", "", "C:\\ftp\\pub", "r-----r---", root="True")]

        def replies(ftp, commands):
            answers = []
            for command in commands:
                try:
                    answers.append(ftp.sendcmd(command))
                except ftplib.all_errors as error:
                    answers.append(str(error))
            lines = []
            ftp.retrlines("LIST nothere", lines.append)
            return answers + lines

        with Vantor(users) as server:
            for name in ("bob", "ann"):
                server.put("C:\\ftp\\%s\\a.txt" % name)
            server.mkdir("C:\\ftp\\pub")
            commands = ["MKD d", "CWD d", "CDUP", "SIZE none", "RNFR a.txt", "RNTO d/b.txt", "DELE d/b.txt",
                        "RMD d"]
            ftp = connect(server, "bob", "pw")
            self.assertEqual(replies(ftp, commands), [
                "257 '/d': directory created.", '250 CWD command successful. "/d/" is current directory.',
                '250 CWD command successful. "/" is current directory.',
                "550 Command failed: Cannot open file /none.", "350 File exists, ready for destination name.",
                "250 File '/a.txt' renamed to '/d/b.txt'.", "250 File '/d/b.txt' deleted.",
                "250 '/d': directory removed.", "/nothere not found"])
            ftp.quit()
            ftp = connect(server, "ann", "pw")
            self.assertEqual(replies(ftp, commands), [
                "257 'C:\\ftp\\ann\\d': directory created.",
                '250 CWD command successful. "C:/ftp/ann/d/" is current directory.',
                '250 CWD command successful. "C:/ftp/ann/" is current directory.',
                "550 Command failed: Cannot open file C:\\ftp\\ann\\none.",
                "350 File exists, ready for destination name.",
                "250 File 'C:\\ftp\\ann\\a.txt' renamed to 'C:\\ftp\\ann\\d\\b.txt'.",
                "250 File 'C:\\ftp\\ann\\d\\b.txt' deleted.", "250 'C:\\ftp\\ann\\d': directory removed.",
                "C:\\ftp\\ann\\nothere not found"])
            ftp.quit()
            ftp = connect(server, "anonymous", "guest@example.com")
            self.assertEqual(replies(ftp, ["MKD d", "SIZE none"]), [
                "550 '/d': can't create directory.", "550 Command failed: Cannot open file /none.",
                "/nothere not found"])
            ftp.quit()

    def test_paths_that_only_look_inside(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--")]
        with Vantor(users) as server:
            server.put("C:\\ftp\\bob\\a.txt")
            server.put("C:\\FTP\\BOB\\secret.txt", b"other folder")  # another folder on these disks
            server.put("C:\\ftp\\bobby\\secret.txt", b"another user")
            server.put("C:\\ftp\\ann\\secret.txt", b"ann's")
            ftp = connect(server, "bob", "pw")
            for path in ("/FTP/BOB/secret.txt", "/ftp/bobby/secret.txt", "../ann/secret.txt",
                         "/ftp/bob/../ann/secret.txt"):
                self.assertEqual(outcome(lambda: retr(ftp, path)), "500", path)
            for path in ("/FTP/BOB", "/ftp/bobby", "/ftp/bob/.."):
                self.assertEqual(outcome(lambda: ftp.cwd(path)), "501", path)
            self.assertEqual(outcome(lambda: ftp.storbinary("STOR ../ann/x.txt", io.BytesIO(b"x"))), "500")
            ftp.quit()

    def test_shortcuts_are_followed_only_where_the_rights_reach(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--")]
        with Vantor(users) as server:
            server.put("C:\\secret\\passwd.txt", b"secret")
            server.put("C:\\ftp\\bob\\own.txt", b"own")
            server.mkdir("C:\\ftp\\bob\\docs")
            ftp = connect(server, "bob", "pw")
            # An uploaded shortcut to a file outside the home folder sends nothing.
            ftp.storbinary("STOR evil.lnk", io.BytesIO(lnk_bytes("C:\\secret\\passwd.txt")))
            self.assertEqual(outcome(lambda: retr(ftp, "evil.lnk")), "500")
            ftp.storbinary("STOR out.lnk", io.BytesIO(lnk_bytes("C:\\secret")))
            self.assertEqual(outcome(lambda: ftp.cwd("out.lnk")), "501")
            # Shortcuts that stay inside work as before.
            ftp.storbinary("STOR good.lnk", io.BytesIO(lnk_bytes("C:\\ftp\\bob\\own.txt")))
            self.assertEqual(retr(ftp, "good.lnk"), b"own")
            ftp.storbinary("STOR docs.lnk", io.BytesIO(lnk_bytes("C:\\ftp\\bob\\docs")))
            self.assertIn("docs", ftp.cwd("docs.lnk"))
            # A shortcut that cannot be followed (it points at itself) is no folder.
            ftp.cwd("/ftp/bob")
            ftp.storbinary("STOR loop.lnk", io.BytesIO(lnk_bytes("C:\\ftp\\bob\\loop.lnk")))
            self.assertEqual(outcome(lambda: ftp.cwd("loop.lnk")), "501")
            self.assertTrue(ftp.pwd().rstrip("/").endswith("bob"))
            # The listing shows where a shortcut leads, and whether to a folder, only where
            # the rights reach; the others are the plain files they are.
            ftp.storbinary("STOR damaged.lnk", io.BytesIO(b"plain text"))
            lines = []
            ftp.retrlines("LIST", lines.append)
            listed = {line[54:].split("->")[0]: (line[0], line[54:]) for line in lines}
            self.assertEqual(listed["evil.lnk"], ("-", "evil.lnk"))
            self.assertEqual(listed["out.lnk"], ("-", "out.lnk"))
            self.assertEqual(listed["loop.lnk"], ("-", "loop.lnk"))
            self.assertEqual(listed["damaged.lnk"], ("-", "damaged.lnk"))
            self.assertEqual(listed["good.lnk"], ("-", "good.lnk->C:\\ftp\\bob\\own.txt"))
            self.assertEqual(listed["docs.lnk"], ("d", "docs.lnk->C:\\ftp\\bob\\docs"))
            ftp.quit()


class VirtualFolders(unittest.TestCase):
    def test_listing_lines_and_entering_an_alias(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "r--r--r-r-")]
        dirs = {"bob": [dir_line("C:\\srv\\pub", "pub"), dir_line("C:\\srv\\data", "data")]}
        with Vantor(users, dirs) as server:
            server.put("C:\\ftp\\bob\\a.txt")
            server.put("C:\\srv\\pub\\p.txt", b"pub file")
            server.mkdir("C:\\srv\\data")
            ftp = connect(server, "bob", "pw")
            names = ftp.nlst()
            self.assertEqual(names[-2:], ["<pub>->C:\\srv\\pub", "<data>->C:\\srv\\data"])
            lines = []
            ftp.retrlines("LIST", lines.append)
            self.assertEqual(lines[-2:], [
                "drwxrwxrwx   1 ftp      ftp            0 Apr 30 19:00 <pub>->C:\\srv\\pub",
                "drwxrwxrwx   1 ftp      ftp            0 Apr 30 19:00 <data>->C:\\srv\\data"])
            # Entering the alias; its listing has no virtual-folder lines.
            self.assertIn("C:/srv/pub", ftp.cwd("<pub>"))
            self.assertEqual([name for name in ftp.nlst() if name not in (".", "..")], ["p.txt"])
            self.assertEqual(retr(ftp, "p.txt"), b"pub file")
            ftp.cwd("/ftp/bob")
            self.assertIn("C:/srv/pub", ftp.cwd("<pub>->C:\\srv\\pub"))
            self.assertEqual(outcome(lambda: ftp.cwd("<nothere>")), "501")
            self.assertEqual(outcome(lambda: ftp.cwd("<pub>\\..\\..")), "501")
            ftp.quit()

    def test_a_home_shown_as_root_reaches_its_virtual_folders_by_the_accounts_rights(self):
        # The account may read, but not write, in other folders. The rights stored with
        # each folder (which the user dialog does not show) change nothing: "pub" says
        # read-only, "drop" write-only, "bare" has none at all, "short" two letters.
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw-r--rwr-", root="True")]
        dirs = {"bob": [dir_line("C:\\srv\\pub", "pub", "r--r-"), dir_line("C:\\srv\\drop", "drop", "-w--w"),
                        dir_line("C:\\srv\\bare", "bare", ""), dir_line("C:\\srv\\short", "short", "r-")]}
        with Vantor(users, dirs) as server:
            server.put("C:\\ftp\\bob\\a.txt")
            for folder in ("pub", "drop", "bare", "short"):
                server.put("C:\\srv\\%s\\%s.txt" % (folder, folder), folder.encode())
            server.mkdir("C:\\srv\\pub\\sub")
            server.put("C:\\srv\\private.txt", b"private")
            ftp = connect(server, "bob", "pw")
            self.assertEqual(ftp.pwd(), "/")
            # Each folder is an entry of the root, by the name the client enters it with.
            self.assertEqual(ftp.nlst()[-4:], ["<pub>", "<drop>", "<bare>", "<short>"])
            for folder in ("pub", "drop", "bare", "short"):
                self.assertIn('"/<%s>/"' % folder, ftp.cwd("/<%s>" % folder))
                self.assertIn("%s.txt" % folder, ftp.nlst())
                self.assertEqual(retr(ftp, "%s.txt" % folder), folder.encode())
                self.assertEqual(outcome(lambda: ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))), "500")
                self.assertEqual(outcome(lambda: ftp.mkd("made")), "550")
            self.assertIn('"/<pub>/sub/"', ftp.cwd("/<pub>/sub"))
            self.assertIn('"/<pub>/"', ftp.cwd(".."))
            # Above the folder is the client's root, never the folder's real parent.
            self.assertEqual(outcome(lambda: retr(ftp, "../private.txt")), "500")
            self.assertEqual(outcome(lambda: retr(ftp, "C:/srv/pub/../../private.txt")), "500")
            self.assertEqual(ftp.pwd(), "/<pub>/")
            self.assertEqual(ftp.cwd(".."), '250 CWD command successful. "/" is current directory.')
            # Everything else outside the home stays refused.
            for call in (lambda: ftp.cwd("C:/srv"), lambda: retr(ftp, "C:/srv/private.txt"),
                         lambda: retr(ftp, "C:/srv/pub/../private.txt"),
                         lambda: ftp.storbinary("STOR C:/srv/x.txt", io.BytesIO(b"x")),
                         lambda: ftp.retrlines("LIST C:/srv/", lambda line: None)):
                self.assertIn(outcome(call), ("500", "501", "451"))
            self.assertFalse(os.path.exists(server.path("C:\\srv\\x.txt")))
            for folder in ("pub", "drop", "bare", "short"):
                self.assertFalse(os.path.exists(server.path("C:\\srv\\%s\\up.txt" % folder)))
            ftp.quit()

    def test_on_the_fly_files(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "r-----r-r-")]
        dirs = {"bob": [dir_line("C:\\VIRTUAL", "virtual")]}
        with Vantor(users, dirs) as server:
            server.put("C:\\VIRTUAL\\report.txt", b"the file's own content")
            server.put("C:\\VIRTUAL\\FORBIDEN\\x.txt", b"never")
            ftp = connect(server, "bob", "pw")
            self.assertEqual(retr(ftp, "/VIRTUAL/report.txt"),
                             b"This is a file created on the fly by the FTP server\r\n"
                             b"It could result of a query to a database or anything else.\r\n"
                             b"The request was: 'C:\\VIRTUAL\\report.txt'\r\n")
            with self.assertRaises(ftplib.error_perm) as failed:
                retr(ftp, "/VIRTUAL/FORBIDEN/x.txt")
            self.assertIn("Access prohibed !", str(failed.exception))
            # The session goes on: an ordinary download after them.
            self.assertEqual(retr(ftp, "/VIRTUAL/report.txt")[:7], b"This is")
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            # Each recorded once its data connection was made: the refused one too.
            records = [line[42:] for line in server.read("Complete.log").decode().split("\r\n") if line]
            self.assertEqual(records, ["Sent     C:\\VIRTUAL\\report.txt", "Sent     C:\\VIRTUAL\\FORBIDEN\\x.txt",
                                       "Sent     C:\\VIRTUAL\\report.txt"])


class TransferLogs(unittest.TestCase):
    def test_complete_and_count_logs(self):
        tmp = tempfile.mkdtemp(prefix="vantor-e2e-")
        self.addCleanup(shutil.rmtree, tmp, True)
        long_name = "a_user_with_a_long_name"
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--"),
                 user_line(long_name, "pw", "C:\\ftp\\bob", "rw----rw--")]
        with Vantor(users, tmp=tmp) as server:
            server.put("C:\\ftp\\bob\\a.txt", b"a")
            ftp = connect(server, "bob", "pw")
            retr(ftp, "a.txt")
            retr(ftp, "a.txt")
            ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))
            self.assertEqual(outcome(lambda: retr(ftp, "/elsewhere/x.txt")), "500")  # refused: no line
            ftp.quit()
            ftp = connect(server, long_name, "pw")
            retr(ftp, "a.txt")
            ftp.quit()
            # The counts reach the disk a few seconds apart, and all of them at the end.
            self.assertEqual(server.stop(), 0)
            complete = server.read("Complete.log").decode("cp1252")
            self.assertRegex(complete,
                             "^" + STAMP + r"bob {18}Sent     C:\\ftp\\bob\\a\.txt\r\n"
                             + STAMP + r"bob {18}Sent     C:\\ftp\\bob\\a\.txt\r\n"
                             + STAMP + r"bob {18}Received C:\\ftp\\bob\\up\.txt\r\n"
                             + STAMP + long_name + r" Sent     C:\\ftp\\bob\\a\.txt\r\n$")
            self.assertEqual(server.read("FileCount.log"),
                             b"C:\\ftp\\bob\\a.txt|3|0   \r\nC:\\ftp\\bob\\up.txt|0|1\r\n")
        # A new run goes on counting from the file.
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--")]
        with Vantor(users, tmp=tmp) as again:
            ftp = connect(again, "bob", "pw")
            ftp.storbinary("STOR a.txt", io.BytesIO(b"new"))
            ftp.quit()
            self.assertEqual(again.stop(), 0)
            self.assertEqual(again.read("FileCount.log"),
                             b"C:\\ftp\\bob\\a.txt|3|1\r\nC:\\ftp\\bob\\up.txt|0|1\r\n")


class Lifecycle(unittest.TestCase):
    def test_sigterm_writes_the_settings_and_a_second_instance_gives_way(self):
        with Vantor(settings={"Anonymous": {"EmailPassword": "0"}}) as server:
            port = vantorhost.free_port()
            second = Vantor(tmp=server.tmp, settings={"StartUp": {"iPort": str(port)}})
            run = vantorhost.Process(second.env())
            # The second instance finds the first one running and ends by itself, failed,
            # without listening on the port of its own settings; with no display it says
            # why on its error stream.
            self.assertEqual(run.wait(), 1)
            self.assertEqual(run.errors, b"Vantor is already running; this instance ends.\n")
            self.assertIsNone(run.port, run.lines)
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", port), timeout=2).close()
            self.assertEqual(server.stop(), 0)
            ini = server.read("vantor.ini").decode()
        for line in ("Allow=1", "EmailPassword=0", "DefaultDir=C:\\FTProot", "Top Level=C:\\FTProot",
                     "Detailed=1", "Accumulating=1", "ServiceTray=0", "iPort=0", "sAddress=0.0.0.0"):
            self.assertIn(line + "\r\n", ini)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
