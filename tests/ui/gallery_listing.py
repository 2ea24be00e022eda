"""The gallery program run into an empty folder: it prints the path of every file it
wrote, each once, and nothing else; every page of the program's windows is there."""

import os
import subprocess
import sys
import tempfile
import unittest

GALLERY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/ui-gallery"
TIMEOUT = 240


class GalleryListing(unittest.TestCase):
    def test_prints_exactly_the_files_it_wrote(self):
        with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as out:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_RUNTIME_DIR=home, VANTOR_HOME=home)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            run = subprocess.run([GALLERY, out], env=env, capture_output=True, text=True, timeout=TIMEOUT)
            self.assertEqual(run.returncode, 0, run.stderr)
            printed = run.stdout.splitlines()
            self.assertEqual(len(printed), len(set(printed)), "a file printed twice")
            written = sorted(os.path.join(out, name) for name in os.listdir(out))
            self.assertEqual(sorted(printed), written)
            names = {os.path.basename(path) for path in printed}
            for page in ("gallery.png", "main-activity.png", "main-current.png", "main-statistics.png", "about.png",
                         "splash.png", "graph.png"):
                self.assertIn(page, names)


if __name__ == "__main__":
    unittest.main()
