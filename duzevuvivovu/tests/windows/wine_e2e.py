"""Shared helpers of the Windows program's end-to-end tests: the program
(built with MinGW-w64) run under Wine through scripts/wine-run, on the same
private Xvfb displays, generated installs and frame dumps as the Linux
tests (e2e.py, session.py)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import e2e  # noqa: E402
from session import TITLE, ask_window_to_close  # noqa: E402

WIN_EXE = os.environ.get("DUZE_WIN_EXE", "")
WIN_GENDATA = os.environ.get("DUZE_WIN_GENDATA", "")
WINE_RUN = os.environ.get("DUZE_WINE_RUN", "")
LINUX_EXE = os.environ.get("DUZE_LINUX_EXE", "")
STANDIN_POWERSHELL = os.environ.get("DUZE_STANDIN_POWERSHELL", "")
STANDIN_OPENMPT = os.environ.get("DUZE_STANDIN_OPENMPT", "")
PLANTED_OPENMPT = os.environ.get("DUZE_PLANTED_OPENMPT", "")
# The real music library of the build (the SDK's), or "" when it has none.
MUSIC_DLL = os.environ.get("DUZE_WIN_OPENMPT", "")
ENV_LAUNCHER = os.environ.get("DUZE_ENV_LAUNCHER", "")
# The prefix that scripts/wine-run makes when WINEPREFIX names none.
DEFAULT_PREFIX = os.path.join(os.path.dirname(os.path.abspath(WINE_RUN or ".")), "..", "build", "windows",
                              "wineprefix")

# The fixed command that shows the message box: the message comes only
# through the environment.
MESSAGE_BOX_ARGS = [
    "-NoProfile", "-WindowStyle", "Hidden", "-Command",
    "Add-Type -AssemblyName PresentationFramework; "
    "[void][System.Windows.MessageBox]::Show($env:DUZEVUVIVOVU_MESSAGE, 'DuzeVuvivovu')",
]

from test_data_folder import TEMPLATE  # noqa: E402,F401


def win_path(path):
    """A Linux path as Wine's drive Z: shows it to Windows programs."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def private_exe(tmp, folder="prog", music=False):
    """A copy of the Windows program alone in its own folder under `tmp`
    (nothing else in it: no DLL, no "data-path.txt", no "gameData"; with
    `music`, the build's libopenmpt.dll beside it, as in the folder that
    players get), and a launcher script that runs it under Wine with the
    same process id, so that its window can be found by that id."""
    prog_dir = os.path.join(tmp, folder)
    os.makedirs(prog_dir)
    exe = os.path.join(prog_dir, "duzevuvivovu.exe")
    shutil.copy2(WIN_EXE, exe)
    if music:
        if not MUSIC_DLL:
            raise unittest.SkipTest("the build has no music library (DUZE_WIN_OPENMPT)")
        shutil.copy2(MUSIC_DLL, os.path.join(prog_dir, "libopenmpt.dll"))
    launcher = os.path.join(tmp, folder + "-under-wine")
    with open(launcher, "w") as f:
        f.write(f"#!/bin/sh\nexec '{WINE_RUN}' '{exe}' \"$@\"\n")
    os.chmod(launcher, 0o755)
    return exe, launcher


def make_install(dest):
    """A synthetic game-data folder written by the Windows build of the
    test-data generator."""
    subprocess.run([WINE_RUN, WIN_GENDATA, "install", win_path(dest)], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    return dest


def no_display_env():
    """The environment of a run that ends before a window would open."""
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "FINWHIRL_DATA")}


def with_variables(exe, args, variables):
    """The command that starts the Windows program under Wine with these
    Windows environment variables set for it (env_launcher.c): Wine takes
    APPDATA, ProgramFiles, PATH and the like from its own settings, not from
    the Linux environment. Its exit code is the program's."""
    return [WINE_RUN, ENV_LAUNCHER, *(f"{k}={v}" for k, v in variables.items()), "--", win_path(exe), *args]


# Wine gives each program a hidden, titled "Default IME" window beside its
# own: the program's window is the one whose title is the game's. Besides
# the windows of the process, visible windows with the game's title count
# (each test has a display of its own), so that a program started through
# the launcher is found as well.
def _find_game_window(pid, display, timeout=60, proc=None):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc is not None and proc.poll() is not None:
            raise AssertionError(f"the program ended with {proc.returncode} before its window appeared")
        ids = []
        for how in (["--pid", str(pid)], ["--onlyvisible", "--name", "^DuzeVuvivovu"]):
            r = subprocess.run(["xdotool", "search", *how], env=display.env(), capture_output=True, text=True)
            ids += r.stdout.split()
        for w in ids:
            if e2e.window_title(w, display).startswith("DuzeVuvivovu"):
                # (SDL may replace its first window, as e2e.find_window says.)
                time.sleep(0.5)
                if e2e.window_title(w, display).startswith("DuzeVuvivovu"):
                    return w
        time.sleep(0.2)
    raise AssertionError("window did not appear")


e2e.find_window = _find_game_window


def run_to_title(test, command, cwd=None, dumps=None):
    """Starts `command` (the Windows program under Wine) on a display of its
    own, asks its window to close once it shows the title screen, and gives
    the finished run. When the command dumps its frames into the folder
    `dumps` (Linux path), its window is looked for once the first frame is
    there: by then SDL has replaced its window for good, which may take
    long when a renderer fails and SDL falls back to another."""
    with e2e.Display() as d:
        proc = subprocess.Popen(command, cwd=cwd, env=d.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(e2e.stop, proc)
        if dumps:
            e2e.wait_for(lambda: proc.poll() is not None or e2e.dumped_frames(dumps), timeout=120,
                         what="the first frame")
        wid = e2e.find_window(proc.pid, d, proc=proc)
        test.assertEqual(e2e.window_title(wid, d), TITLE)
        ask_window_to_close(d, wid)
        out, err = proc.communicate(timeout=60)
    return subprocess.CompletedProcess(command, proc.returncode, out, err)


class WineTest(unittest.TestCase):
    """Tests that share one install made by the Windows test-data generator,
    each with a fresh folder of its own."""

    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp(prefix="duze-win-")
        cls.data = make_install(os.path.join(cls.shared, "game"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, True)

    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        # Wine's desktop program stays bound to the display of the program
        # that started it, which is gone by now: each test starts with a
        # fresh server (the tests of the prefix never run at the same time).
        prefix = os.environ.get("WINEPREFIX", DEFAULT_PREFIX)
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=prefix), timeout=30)
