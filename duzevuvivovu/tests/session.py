"""A running game for the end-to-end roads: the real program on a private
display and a generated install, driven with xdotool and watched through
its window title and its frame dumps.

Frames on the board are dumped under the board's count of finished ticks;
off the board every frame replaces "00000000.png". The newest frame is
therefore the file written last, not the one with the highest number."""

import ctypes
import ctypes.util
import os
import subprocess
import time

import e2e

TITLE = "DuzeVuvivovu"


def level_title(tank, level):
    return f"DuzeVuvivovu \u2014 tank {tank}-{level}"


# Places on the screen, in game pixels.
START_ADVENTURE = (465, 81)
QUIT_BUTTON = (558, 426)
OPTIONS_BUTTON = (575, 17)        # the board's menu bar, 525, 3, 101 x 29
EGG_SLOT = (465, 30)              # bar slot 6 of tank 1
CONTINUE = (318, 459)             # the level-complete screen's continue button
PET_CONTINUE = (318, 264)         # the pet selection's continue button
# The dialogs at (143, 142), 210 high with the generated "IMAGE_DIALOG" (300
# high): their buttons lie on the row 283 to 315.
DIALOG_BUTTON = (317, 299)        # one wide button: resume, "Click to Continue"
DIALOG_LEFT = (246, 299)          # QUIT, LEAVE, YES
DIALOG_RIGHT = (388, 299)         # CANCEL, NO
# The options dialog at (143, 26): three buttons 276 x 33 at x 179.
OPTIONS_HELP = (317, 267)
OPTIONS_BACK = (317, 301)
OPTIONS_OK = (317, 335)
# The pet grid: slot 0 to 4 in the first column, one row each.
PET_SLOTS = [(70, 80), (70, 165), (70, 250), (70, 330), (70, 415)]

# Colours of the generated fonts' white glyphs under the game's tints.
DIALOG_TITLE_YELLOW = (255, 200, 0, 255)
MONEY_GREEN = (180, 255, 90, 255)


def text_width(size, text):
    """The width of a text in a generated font of that size: each glyph
    advances size // 2 + byte % 3 + 1, "AV" kerned by -1."""
    width = 0
    for i, ch in enumerate(text):
        if i > 0 and text[i - 1] == "A" and ch == "V":
            width -= 1
        width += size // 2 + ord(ch) % 3 + 1
    return width


def glyph_spans(size, text, x):
    """The column spans [start, end) of the glyphs of a text whose first
    glyph stands at x: each glyph's advance less one column, the room in
    which the generator draws its letter (spaces draw nothing)."""
    spans = []
    for i, ch in enumerate(text):
        if i > 0 and text[i - 1] == "A" and ch == "V":
            x -= 1
        w = size // 2 + ord(ch) % 3
        if ch != " ":
            spans.append((x, x + w))
        x += w + 1
    return spans


def columns_with(png, columns, rows, colour):
    """The columns among `columns` that hold a pixel of the colour on one of
    the rows."""
    return {c for c in columns if any(e2e.pixel(png, c, r) == colour for r in rows)}


def shows_text(png, size, text, x, row, colour):
    """Whether the frame shows the text at x in the colour around that row
    (the rows within size // 2 of it): a letter in the colour in every
    glyph's columns, and none of the colour in the column before the text
    and in the column after each glyph."""
    rows = range(row - size // 2, row + size // 2 + 1)
    spans = glyph_spans(size, text, x)
    starts = {s for s, _ in spans}
    if not all(columns_with(png, range(start, end), rows, colour) for start, end in spans):
        return False
    gaps = [end for _, end in spans if end not in starts] + [spans[0][0] - 1]
    return not columns_with(png, gaps, rows, colour)


def dialog_title_shown(png, title, at=(143, 142), least_width=348):
    """Whether a dialog with that title (font size 15, in yellow) stands at
    `at`: a dialog is as wide as its title and 150, at least `least_width`,
    and its title is centred in it between margins of 36."""
    tw = text_width(15, title)
    width = max(tw + 150, least_width)
    x = at[0] + (width - 72 - tw) // 2 + 36
    return shows_text(png, 15, title, x, at[1] + 19, DIALOG_TITLE_YELLOW)


def money_shown(png, amount):
    """Whether the money display reads the amount: the status font (12),
    right-aligned at 619 with a margin of 4, in green."""
    text = str(amount)
    canvas_width = text_width(12, text) + 8
    return shows_text(png, 12, text, 619 - canvas_width + 4, 45, MONEY_GREEN)


# ---------------------------------------------------------------- X11

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_window_to_close(display, wid):
    """Sends the window the WM_DELETE_WINDOW message, as a window manager
    does when the user clicks the window's close button."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.name.encode())
    if not dpy:
        raise AssertionError(f"cannot open display {display.name}")
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = int(wid)
        ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        if not x.XSendEvent(dpy, int(wid), 0, 0, ctypes.byref(ev)):
            raise AssertionError("the close message was not sent")
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


class OtherWindow:
    """A second X client (xeyes) whose window can take the input focus."""

    def __init__(self, display):
        self.display = display
        self.proc = subprocess.Popen(["xeyes", "-geometry", "40x40+700+520"], env=display.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def window():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xeyes"],
                               env=display.env(), capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None
        self.wid = e2e.wait_for(window, timeout=30, what="the other window")

    def focus(self):
        e2e.focus_window(self.display, self.wid)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def focused_window(display):
    r = subprocess.run(["xdotool", "getwindowfocus"], env=display.env(), capture_output=True, text=True)
    return r.stdout.strip()


# ---------------------------------------------------------------- the game

def threads_of(pid):
    """Each thread's name, state and wait channel, to tell a slow program
    from a stuck one."""
    out = []
    try:
        for tid in sorted(os.listdir(f"/proc/{pid}/task")):
            base = f"/proc/{pid}/task/{tid}"
            try:
                with open(f"{base}/stat") as f:
                    stat = f.read()
                with open(f"{base}/wchan") as f:
                    wchan = f.read().strip()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            state = stat[stat.rindex(")") + 2]
            out.append(f"{name}:{state}:{wchan}")
    except OSError as e:
        out.append(str(e))
    return ", ".join(out)


class Game:
    """The program on a display, started with `args` (and a seed, no music
    and frame dumps unless asked otherwise). Every test that starts one
    gets it killed when it fails before closing it."""

    def __init__(self, test, display, data, *args, seed=7, music=False, dumps=True, exe=None):
        self.test, self.display = test, display
        tmp = os.path.realpath(e2e.temp_dir(test))
        self.dumps = os.path.join(tmp, "frames") if dumps else None
        command = [exe or e2e.EXE, *args, "--seed", str(seed), "--data", data]
        if not music:
            command.append("--no-music")
        if dumps:
            command += ["--dump-frames", self.dumps]
        self.proc = subprocess.Popen(command, env=display.env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        test.addCleanup(e2e.stop, self.proc)
        try:
            self.wid = e2e.find_window(self.proc.pid, display, proc=self.proc)
            if dumps:
                # Once a frame is dumped the renderer is made, and the window
                # that SDL may have made before it is gone.
                e2e.wait_for(lambda: self.assert_running() or self.frames(), timeout=60, what="a frame")
                self.wid = e2e.find_window(self.proc.pid, display, proc=self.proc)
        except AssertionError as e:
            raise AssertionError(f"{e}; the program's threads: {threads_of(self.proc.pid)}") from e
        self._seen = {}

    # -- watching

    def title(self):
        return e2e.window_title(self.wid, self.display)

    def alive(self):
        return self.proc.poll() is None

    def wait_title(self, title, timeout=30, action=None, interval=0.2):
        """Waits for the window title, doing `action` after each look that
        does not find it."""
        def reached():
            self.assert_running()
            if self.title() == title:
                return True
            if action:
                action()
            return False
        e2e.wait_for(reached, timeout=timeout, interval=interval, what=f"the title {title!r}")

    def assert_running(self):
        if not self.alive():
            out, err = self.proc.communicate()
            raise AssertionError(f"the program ended with {self.proc.returncode}: "
                                 f"{err.decode(errors='replace')}")

    def frames(self):
        """The dumped frames: (board tick, path), lowest tick first."""
        return e2e.dumped_frames(self.dumps)

    def last_tick(self):
        frames = self.frames()
        return frames[-1][0] if frames else -1

    def newest(self):
        """The stamp, path and size of the frame written last (of two
        written within the file system's clock step, the later tick), or
        None."""
        best = None
        for tick, path in self.frames():
            try:
                st = os.stat(path)
            except FileNotFoundError:
                continue
            key = (st.st_mtime_ns, st.st_ctime_ns, tick)
            if best is None or key > best[0]:
                best = (key, path, st.st_size)
        return best

    def wait_frame(self, predicate, what, timeout=30, action=None):
        """Waits for a newly written frame for which `predicate` holds and
        gives it decoded with its tick."""
        tried = {}

        def check():
            self.assert_running()
            if action:
                action()
            newest = self.newest()
            if newest is None:
                return None
            key, path, size = newest
            if tried.get(path) == (key, size):
                return None
            png = e2e.read_png_if_whole(path)
            if png is None:
                return None
            tried[path] = (key, size)
            return (int(os.path.basename(path)[:8]), png) if predicate(png) else None
        return e2e.wait_for(check, timeout=timeout, interval=0.15, what=what)

    def wait_ticks(self, count, timeout=60):
        """Waits until the board has run `count` more ticks (as the frame
        written last says: a new board counts from 0 again)."""
        start = self.newest_tick()
        e2e.wait_for(lambda: self.assert_running() or self.newest_tick() >= start + count,
                     timeout=timeout, what=f"{count} more ticks of the board")

    def newest_tick(self):
        newest = self.newest()
        return int(os.path.basename(newest[1])[:8]) if newest else -1

    def board_stands(self, seconds=1.0):
        """Whether no frame was written during `seconds`."""
        before = self.newest()
        time.sleep(seconds)
        return self.newest() == before

    # -- acting

    def start_adventure(self, tank=1, level=1):
        """Clicks "Start Adventure" on the title screen until the level runs."""
        def click_while_on_the_title():
            if self.title() == TITLE:
                self.click(*START_ADVENTURE)
        self.wait_title(level_title(tank, level), action=click_while_on_the_title, interval=1.0)

    def focus(self):
        e2e.focus_window(self.display, self.wid)

    def move(self, x, y):
        e2e.xdotool(self.display, "mousemove", "--window", self.wid, x, y)

    def click(self, x, y, button=1):
        e2e.click(self.display, self.wid, x, y, button)

    def hold(self, x, y, seconds, button=1):
        self.move(x, y)
        e2e.xdotool(self.display, "mousedown", button)
        time.sleep(seconds)
        e2e.xdotool(self.display, "mouseup", button)

    # -- ending

    def close(self, ask=False, timeout=30):
        """Closes the window (destroyed, or asked to close as a window
        manager does) and gives the program's standard error once it ended
        with exit code 0."""
        if ask:
            ask_window_to_close(self.display, self.wid)
        else:
            e2e.close_window(self.display, self.wid)
        return self.wait_end(timeout)

    def wait_end(self, timeout=30):
        out, err = self.proc.communicate(timeout=timeout)
        self.test.assertEqual(self.proc.returncode, 0, err.decode(errors="replace"))
        self.test.assertEqual(out, b"")
        return err.decode(errors="replace")
