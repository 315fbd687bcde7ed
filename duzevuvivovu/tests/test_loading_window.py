"""The window while start-up is still loading: it opens before the data is
loaded and stays blank until then, and the program sleeps meanwhile. A
click on the blank window is aimed at nothing and is dropped (where the
pointer went still counts), and so is a button pressed there and let go
once the title shows; a stop signal ends the program at once, as it would
before any window; closing the window, or another client destroying it,
takes it away at once, and the program ends once the loading has. The
loading is made slow on purpose by a preloaded library that holds up the
opening of the manifest (slow_open.c)."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e
from session import START_ADVENTURE, TITLE, ask_window_to_close, level_title

SLOW_OPEN = os.environ.get("DUZE_SLOW_OPEN", "")
LOADING_MS = 5000


class LoadingWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp(prefix="duze-e2e-")
        cls.data = e2e.make_install(os.path.join(cls.shared, "game"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, True)

    def start(self, display, loading_ms=LOADING_MS):
        """The program with a start-up held up for `loading_ms`, once its
        window is there (and still blank: no frame dumped yet)."""
        self.dumps = os.path.join(e2e.temp_dir(self), "frames")
        self.loading_ms = loading_ms
        env = display.env({"LD_PRELOAD": SLOW_OPEN, "DUZE_SLOW_OPEN_SUFFIX": "/properties/resources.xml",
                           "DUZE_SLOW_OPEN_MS": str(loading_ms)})
        proc = subprocess.Popen([e2e.EXE, "--data", self.data, "--no-music", "--seed", "5",
                                 "--dump-frames", self.dumps],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(e2e.stop, proc)
        self.started = time.time()
        wid = e2e.find_window(proc.pid, display, proc=proc)
        self.assert_still_loading(proc)
        return proc, wid

    def assert_still_loading(self, proc):
        self.assertIsNone(proc.poll())
        self.assertEqual(e2e.dumped_frames(self.dumps), [])
        self.assertLess(time.time() - self.started, self.loading_ms / 1000 - 1.0,
                        "the window came too late to act on it while loading")

    def wait_first_frame(self):
        e2e.wait_for(lambda: e2e.dumped_frames(self.dumps), timeout=self.loading_ms / 1000 + 30,
                     what="the first frame")

    def assert_a_click_starts_the_adventure(self, proc, display, wid):
        """A click on "Start Adventure" starts tank 1-1; then the window is
        closed and the program ends quietly."""
        e2e.focus_window(display, wid)
        e2e.click(display, wid, *START_ADVENTURE)
        e2e.wait_for(lambda: e2e.window_title(wid, display) == level_title(1, 1), what="the adventure")
        ask_window_to_close(display, wid)
        out, err = proc.communicate(timeout=20)
        self.assertEqual((proc.returncode, out, err), (0, b"", b""))

    def ended_within(self, proc, seconds):
        """The exit status once the program ended, failing when it took
        longer than `seconds`."""
        t0 = time.time()
        try:
            proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail(f"the program did not end within {seconds} s")
        self.assertLess(time.time() - t0, seconds)
        return proc.returncode

    def test_a_click_on_the_blank_window_does_not_act_on_the_title(self):
        with e2e.Display() as d:
            proc, wid = self.start(d)
            e2e.click(d, wid, *START_ADVENTURE)
            self.assert_still_loading(proc)
            # The title screen appears and stays: the click was dropped, and
            # the pointer, still on the button, counts.
            self.wait_first_frame()
            time.sleep(1.5)
            self.assertEqual(e2e.window_title(wid, d), TITLE)
            self.assertEqual([tick for tick, _ in e2e.dumped_frames(self.dumps)], [0])
            # The same click on the title screen starts the adventure.
            self.assert_a_click_starts_the_adventure(proc, d, wid)

    def test_a_button_held_from_the_blank_window_into_the_title_is_no_click(self):
        with e2e.Display() as d:
            proc, wid = self.start(d)
            e2e.xdotool(d, "mousemove", "--window", wid, *START_ADVENTURE)
            e2e.xdotool(d, "mousedown", 1)
            self.wait_first_frame()
            time.sleep(0.5)
            e2e.xdotool(d, "mouseup", 1)
            time.sleep(1.5)
            self.assertEqual(e2e.window_title(wid, d), TITLE)
            # The next whole click starts the adventure.
            self.assert_a_click_starts_the_adventure(proc, d, wid)

    def test_the_program_sleeps_while_it_loads(self):
        # Over two seconds of a held loading the whole process spends at
        # most 1% of a core, and its main thread (which reads the window's
        # events) is woken a few times at most.
        seconds = 2.0
        with e2e.Display() as d:
            proc, _ = self.start(d)
            cpu0, wakes0 = e2e.cpu_ticks(proc.pid), main_thread_switches(proc.pid)
            time.sleep(seconds)
            cpu1, wakes1 = e2e.cpu_ticks(proc.pid), main_thread_switches(proc.pid)
            self.assert_still_loading(proc)
            cpu_share = (cpu1 - cpu0) / os.sysconf("SC_CLK_TCK") / seconds
            self.assertLessEqual(cpu_share, 0.01, f"CPU while loading: {cpu_share:.1%} of a core")
            self.assertLess(wakes1 - wakes0, 20 * seconds, "the main thread's wake-ups while loading")
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(self.ended_within(proc, 1.0), -signal.SIGTERM)

    def test_a_stop_signal_while_loading_ends_the_program_at_once(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), e2e.Display() as d:
                proc, _ = self.start(d)
                proc.send_signal(sig)
                self.assertEqual(self.ended_within(proc, 1.0), -sig)
                self.assertEqual(e2e.dumped_frames(self.dumps), [])

    def test_closing_the_window_while_loading_takes_it_away_at_once(self):
        # The loading still ends and says what it found; the game does not
        # start.
        with e2e.Display() as d:
            proc, wid = self.start(d)
            ask_window_to_close(d, wid)
            e2e.wait_for(lambda: not e2e.window_title(wid, d), timeout=1.0, interval=0.05,
                         what="the window to go")
            self.assertIsNone(proc.poll(), "the program ended before its loading did")
            out, err = proc.communicate(timeout=LOADING_MS / 1000 + 30)
            self.assertEqual((proc.returncode, out, err), (0, b"", b""))
            self.assertEqual(e2e.dumped_frames(self.dumps), [])

    def test_a_window_destroyed_by_another_client_while_loading_ends_as_a_close(self):
        # xdotool's windowclose destroys the window outright (XDestroyWindow).
        # The program ends as after a close: status 0, nothing said, no frame,
        # once the loading has ended.
        loading_ms = 3000
        for attempt in range(2):
            with self.subTest(attempt=attempt), e2e.Display() as d:
                proc, wid = self.start(d, loading_ms)
                e2e.close_window(d, wid)
                e2e.wait_for(lambda: not e2e.window_title(wid, d), timeout=1.0, interval=0.05,
                             what="the window to go")
                out, err = proc.communicate(timeout=loading_ms / 1000 + 30)
                self.assertEqual((proc.returncode, out, err), (0, b"", b""))
                self.assertEqual(e2e.dumped_frames(self.dumps), [])


def main_thread_switches(pid):
    """How often the process's main thread gave up the CPU so far."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        counts = dict(line.split(":", 1) for line in f if "ctxt_switches" in line)
    return sum(int(v) for v in counts.values())


if __name__ == "__main__":
    unittest.main()
