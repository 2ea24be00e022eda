"""A test program run as a user would run it, with no configuration or data folder named
in its environment, leaves the user's home folder as it was: whatever its cases store
(window placement, stored properties, the registry) goes to folders of the run's own.

Usage: test_user_folders.py TEST-PROGRAM [ARGUMENTS...]"""

import os
import subprocess
import sys
import tempfile
import unittest

COMMAND = []


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


class UserFolders(unittest.TestCase):
    def test_a_test_program_writes_nothing_into_the_users_home(self):
        with tempfile.TemporaryDirectory(prefix="vantor-user-") as tmp:
            home = os.path.join(tmp, "home")
            os.makedirs(home)
            env = dict(os.environ, HOME=home, TMPDIR=tmp)
            for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
                env.pop(name, None)
            run = subprocess.run(COMMAND, env=env, capture_output=True, timeout=600)
            self.assertEqual(run.returncode, 0, run.stdout.decode(errors="replace")[-4000:])
            self.assertEqual(files_below(home), [])
            # The run's own folders went with it.
            self.assertEqual([name for name in os.listdir(tmp) if name.startswith("vantor-test-user-")], [])


if __name__ == "__main__":
    COMMAND = sys.argv[1:]
    del sys.argv[1:]
    unittest.main()
