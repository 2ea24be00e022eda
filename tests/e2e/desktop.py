"""A desktop of its own for a test: Xvfb on a free display number (-displayfd), a small
window manager (openbox) and a system-tray host (trayer) in the top right corner, with
xdotool to click and type and xwd to capture the screen. Everything started here is
stopped by close(); every wait is bounded.

Screenshots are read into a Screen (rows of RGB triples) to find and check what a person
would see; Screen.save() writes a PNG to look at."""

import ctypes
import ctypes.util
import os
import select
import struct
import subprocess
import time
import zlib

TIMEOUT = 20
SCREEN_SIZE = (1024, 768)
TRAY_HEIGHT = 24


class Desktop:
    def __init__(self, tmp):
        self.processes = []
        try:
            self.display = ":" + self.start_server()
            self.env = dict(os.environ, DISPLAY=self.display, HOME=os.path.join(tmp, "desktop-home"))
            os.makedirs(self.env["HOME"], exist_ok=True)
            self.start(["openbox"], env=self.env)
            self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                        "--height", str(TRAY_HEIGHT), "--transparent", "false"], env=self.env)
            self.wait(self.ready, "the window manager and the tray")
        except BaseException:
            self.close()
            raise

    def start_server(self):
        """Starts Xvfb on a display number it chooses and returns that number."""
        read_end, write_end = os.pipe()
        # -noreset: the server would otherwise reset whenever its last client leaves (a
        # look at the selections, before the others are connected), refusing the clients
        # that connect meanwhile.
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN_SIZE,
                    "-nolisten", "tcp", "-noreset"], pass_fds=[write_end])
        os.close(write_end)
        try:
            return self.read_display_number(read_end)
        finally:
            os.close(read_end)

    def start(self, command, **options):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def read_display_number(self, fd):
        text = b""
        deadline = time.monotonic() + TIMEOUT
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(fd, 16) if ready else b""
            if not chunk:
                raise RuntimeError("Xvfb gave no display number")
            text += chunk
        return text.decode().strip()

    def ready(self):
        return self.selection_owned("_NET_SYSTEM_TRAY_S0") and self.selection_owned("WM_S0")

    def selection_owned(self, name):
        """Whether a client owns the selection (the tray host, the window manager)."""
        return bool(self.ask_x(lambda x11, display: x11.XGetSelectionOwner(
            display, x11.XInternAtom(display, name.encode(), False))))

    def frame(self, window):
        """The top-level window that holds a window: the window manager's frame around
        it (the window itself when it has none); None once the window is destroyed."""
        def climb(x11, display):
            current = window
            while True:
                root, parent, children, count = (ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(),
                                                  ctypes.c_uint())
                found = x11.XQueryTree(display, current, ctypes.byref(root), ctypes.byref(parent),
                                       ctypes.byref(children), ctypes.byref(count))
                if children:
                    x11.XFree(children)
                if not found:
                    return None
                if parent.value == root.value:
                    return current
                current = parent.value

        return self.ask_x(climb)

    def viewable(self, window):
        """Whether the window shows (mapped, within mapped windows); False once destroyed."""
        def map_state(x11, display):
            attributes = _WindowAttributes()
            return x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and attributes.map_state

        return self.ask_x(map_state) == _IS_VIEWABLE

    def ask_x(self, question):
        """question(x11, display) on a connection of its own; None when none opens. A
        window destroyed meanwhile makes the question's call fail, not the test."""
        x11 = _xlib()
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            return None
        try:
            return question(x11, display)
        finally:
            x11.XCloseDisplay(display)

    def wait(self, condition, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def tool(self, *args):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        return result.stdout if result.returncode == 0 else ""

    def windows(self, name=None, classname=None, visible=True):
        """Window ids of top-level windows by title (a regular expression) or class name.

        The search walks the window tree, and a window destroyed meanwhile (the window
        manager's and the tray's come and go all the time) ends it with an X error and no
        answer; read as "no window", that would let a wait for a window to go end while it
        still shows. Such a search is made again; only a search that ends without an
        error and finds nothing answers "none"."""
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible else [])
        args += ["--name", name] if name else ["--classname", classname]
        result = self.wait(lambda: self.search(args), "a window search without an X error")
        return [int(w) for w in result.stdout.split()]

    def search(self, args):
        """The finished run of a search, or None when an X error ended it."""
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        return None if result.returncode != 0 and result.stderr else result

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        values = {}
        for line in self.tool("xdotool", "getwindowgeometry", "--shell", str(window)).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def origin(self, window):
        """The true top-left corner of a window's client area on the screen (geometry()
        reports it moved by the window manager's frame offset)."""
        values = dict(line.partition("=")[::2] for line in self.tool(
            "xdotool", "mousemove", "--window", str(window), "--sync", "0", "0",
            "getmouselocation", "--shell").splitlines())
        return int(values["X"]), int(values["Y"])

    def capture(self, window):
        """A window's own pixels (a tooltip or a menu, which the root's picture leaves
        black here)."""
        raw = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env, capture_output=True,
                             timeout=TIMEOUT, check=True).stdout
        return Screen.from_xwd(raw).whole()

    def move(self, x, y):
        self.tool("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1):
        self.tool("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def key(self, *keys):
        self.tool("xdotool", "key", "--clearmodifiers", *keys)

    def activate(self, window):
        self.tool("xdotool", "windowactivate", "--sync", str(window))

    def screen(self):
        raw = subprocess.run(["xwd", "-silent", "-root"], env=self.env, capture_output=True, timeout=TIMEOUT,
                             check=True).stdout
        return Screen.from_xwd(raw)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)


_X11 = None
_IS_VIEWABLE = 2  # a window's map state: mapped, and its ancestors too


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("window_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# Xlib's own handler ends the process at an X error (a window destroyed before the
# question reached the server); the failed call's result says enough.
_IGNORE_X_ERROR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)


def _xlib():
    global _X11
    if _X11 is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler(ctypes.cast(_IGNORE_X_ERROR, ctypes.c_void_p))
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_void_p,
                                   ctypes.c_void_p, ctypes.c_void_p]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _X11 = x11
    return _X11


class Screen:
    """Pixels of a screenshot, (r, g, b) by row; decoded only where a region asks."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    @classmethod
    def from_xwd(cls, data):
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        masks, colours = header[14:17], header[19]
        if bits_per_pixel not in (24, 32):
            raise ValueError("a true-colour screen is expected, not %d bits a pixel" % bits_per_pixel)
        size = bits_per_pixel // 8
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        offset = header_size + colours * 12
        order = "little" if byte_order == 0 else "big"

        def row(y, x0, x1):
            start = offset + y * bytes_per_line + x0 * size
            pixels = [int.from_bytes(data[i:i + size], order) for i in range(start, start + (x1 - x0) * size, size)]
            return [tuple((p & m) >> s for m, s in zip(masks, shifts)) for p in pixels]

        screen = cls(width, height, None)
        screen._row = row
        return screen

    def region(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if self.rows is None:
            return Screen(x1 - x0, y1 - y0, [self._row(yy, x0, x1) for yy in range(y0, y1)])
        return Screen(x1 - x0, y1 - y0, [r[x0:x1] for r in self.rows[y0:y1]])

    def whole(self):
        return self.region(0, 0, self.width, self.height)

    def find(self, colour, tolerance=0):
        """Every (x, y) whose pixel is within tolerance of colour."""
        return [(x, y) for y, row in enumerate(self.rows) for x, p in enumerate(row)
                if all(abs(a - b) <= tolerance for a, b in zip(p, colour))]

    def count(self, colour, tolerance=0):
        return len(self.find(colour, tolerance))

    def save(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.rows)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
