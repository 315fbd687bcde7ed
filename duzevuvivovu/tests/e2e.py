"""Shared helpers of the end-to-end tests: a private Xvfb display, the real
program started on a generated install, its window found through xdotool,
its title read through xprop, and its PNG frame dumps decoded."""

import itertools
import operator
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

EXE = os.environ.get("DUZE_EXE", "")
GENDATA = os.environ.get("DUZE_GENDATA", "")


class Display:
    """An Xvfb server on a free display number, closed on exit; its screen
    is 800 x 600 unless given as "WIDTHxHEIGHT"."""

    def __init__(self, screen="800x600"):
        self.proc = None
        self.name = None
        self.screen = screen

    def __enter__(self):
        # Xvfb picks a free display number itself and writes it to the pipe,
        # so that tests running at the same time never share a display. It
        # does not reset when its last client leaves: a helper connecting
        # just then (say, after the program ended) would find no server.
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen + "x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            proc.kill()
            raise RuntimeError("no Xvfb display could be started")
        self.proc, self.name = proc, ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=10)

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env["SDL_AUDIODRIVER"] = "dummy"
        env.pop("FINWHIRL_DATA", None)
        if extra:
            env.update(extra)
        return env


def temp_dir(test):
    d = tempfile.mkdtemp(prefix="duze-e2e-")
    test.addCleanup(shutil.rmtree, d, True)
    return d


def make_install(dest, *args):
    """Writes a synthetic game-data folder with the test-data generator."""
    subprocess.run([GENDATA, "install", dest, *args], check=True)
    return dest


def private_exe(tmp):
    """A copy of the program in its own folder "prog" made under `tmp`, so
    that no "data-path.txt" or "gameData" leaks between runs."""
    prog_dir = os.path.join(tmp, "prog")
    os.makedirs(prog_dir)
    path = os.path.join(prog_dir, "duzevuvivovu")
    shutil.copy2(EXE, path)
    return path


def cpu_ticks(pid):
    """The CPU time of all the process's threads so far (user and system),
    in clock ticks (os.sysconf("SC_CLK_TCK") a second)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def run(args, env=None, timeout=30):
    return subprocess.run(args, env=env, capture_output=True, timeout=timeout)


def find_window(pid, display, timeout=60, proc=None):
    """The program's window, once it has a title. Pass the process to fail
    at once when it ends before its window appears."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc is not None and proc.poll() is not None:
            raise AssertionError(f"the program ended with {proc.returncode} before its window appeared")
        r = subprocess.run(["xdotool", "search", "--pid", str(pid)],
                           env=display.env(), capture_output=True, text=True)
        ids = [w for w in r.stdout.split() if w.strip()]
        for w in ids:
            if window_title(w, display):
                # SDL may replace the first window when it makes the
                # renderer: a window counts once it is still there a moment
                # later.
                time.sleep(0.5)
                if window_title(w, display):
                    return w
        time.sleep(0.1)
    raise AssertionError("window did not appear")


def run_windowed(args, env, timeout=30):
    """Runs the program on a private display until its window appears, then
    closes the window and waits for the end: a CompletedProcess. `env` is
    the whole environment of the program, less the display."""
    with Display() as d:
        env = dict(env, DISPLAY=d.name, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            close_window(d, find_window(proc.pid, d, proc=proc))
            out, err = proc.communicate(timeout=timeout)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return subprocess.CompletedProcess(args, proc.returncode, out, err)


def stop(proc):
    """Ends a program that a failed test left running, and closes its pipes."""
    if proc.poll() is None:
        proc.kill()
    proc.communicate()


def window_title(wid, display):
    r = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_NAME"], env=display.env(),
                       capture_output=True)
    out = r.stdout.decode("utf-8", "replace").strip()
    if "=" not in out:
        return ""
    value = out.split("=", 1)[1].strip()
    if value.startswith('"') and value.endswith('"'):
        value = value[1:-1]
    return value


def wait_for(predicate, timeout=20, interval=0.1, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        v = predicate()
        if v:
            return v
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


def xdotool(display, *args):
    subprocess.run(["xdotool", *[str(a) for a in args]], env=display.env(), check=True)


def click(display, wid, x, y, button=1):
    """Moves to window pixel (x, y) and clicks there."""
    xdotool(display, "mousemove", "--window", wid, x, y)
    time.sleep(0.08)
    xdotool(display, "mousedown", button)
    time.sleep(0.08)
    xdotool(display, "mouseup", button)
    time.sleep(0.08)


def close_window(display, wid):
    xdotool(display, "windowclose", wid)


def focus_window(display, wid):
    """Gives the window the input focus and waits until it has it: Xvfb
    runs no window manager that would do it, and a level pauses when its
    window loses the focus."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], env=display.env(), check=True,
                   timeout=10)


BYTE = (255).__and__


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG: (width, height, rows
    of bytes, channels)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0 and ctype in (2, 6)
            channels = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        ftype, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        if ftype == 1:
            # Sub: each channel adds up along the row, summed by accumulate.
            for ch in range(channels):
                line[ch::channels] = bytes(map(BYTE, itertools.accumulate(line[ch::channels])))
        elif ftype == 2:
            line = bytearray(map(BYTE, map(operator.add, line, prev)))
        elif ftype in (3, 4):
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                if ftype == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                else:
                    c = prev[i - channels] if i >= channels else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, channels


def pixel(png, x, y):
    width, height, rows, channels = png
    return tuple(rows[y][x * channels:(x + 1) * channels])


def read_png_if_whole(path):
    """The decoded PNG at `path`, or None while it is missing or the program
    is still writing it."""
    try:
        return read_png(path)
    except (OSError, AssertionError, struct.error, zlib.error, IndexError, ValueError, TypeError,
            NameError):
        return None


def dumped_frames(folder):
    """The frames dumped so far, oldest first: (board tick, path) pairs."""
    try:
        names = os.listdir(folder)
    except FileNotFoundError:
        return []
    return sorted((int(n[:8]), os.path.join(folder, n)) for n in names if re.fullmatch(r"\d{8}\.png", n))


def wait_for_png(path, predicate, timeout=20, what="a frame"):
    """Waits until the PNG at `path` is whole and `predicate` holds for it,
    and gives it decoded. A dump that is replaced under the same name is
    decoded again only when the file changed (or a second went by)."""
    last = {"key": None, "at": 0.0}

    def check():
        try:
            st = os.stat(path)
        except FileNotFoundError:
            return None
        key = (st.st_mtime_ns, st.st_ctime_ns, st.st_size)
        if key == last["key"] and time.time() - last["at"] < 1.0:
            return None
        png = read_png_if_whole(path)
        if png is None:
            return None
        last["key"], last["at"] = key, time.time()
        return png if predicate(png) else None

    return wait_for(check, timeout=timeout, what=what)
