"""The real program playing a level in its window on a generated install:
the window's title, the frames it dumps while the board runs, and its end
when the window is closed or the process is asked to stop."""

import os
import re
import signal
import subprocess
import time
import unittest

import e2e


class PlayWindow(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        # The dump folder does not exist yet: the program makes it.
        self.dumps = os.path.join(self.tmp, "out", "frames")

    def start(self, display):
        proc = subprocess.Popen(
            [self.exe, "--level", "1", "--dump-frames", self.dumps, "--data", self.data],
            env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, e2e.find_window(proc.pid, display, proc=proc)

    def dumped(self):
        try:
            return sorted(os.listdir(self.dumps))
        except FileNotFoundError:
            return []

    def test_a_level_in_its_window_dumps_its_frames_and_ends_when_closed(self):
        with e2e.Display() as d:
            proc, wid = self.start(d)
            # The window opens as "DuzeVuvivovu"; the first frame on the board
            # names the level.
            e2e.wait_for(lambda: e2e.window_title(wid, d) == "DuzeVuvivovu \u2014 tank 1-1",
                         what="the level's title")

            # The board runs: changed frames are dumped under the board's
            # count of finished ticks, which grows.
            names = e2e.wait_for(lambda: len(self.dumped()) >= 10 and self.dumped(),
                                 what="ten dumped frames")
            for name in names:
                self.assertRegex(name, r"^\d{8}\.png$")
            numbers = [int(n[:8]) for n in names]
            self.assertGreater(numbers[-1], numbers[0])
            later = e2e.wait_for(lambda: (n := self.dumped()) and int(n[-1][:8]) > numbers[-1] and n,
                                 what="later frames")
            self.assertGreater(len(later), len(names))

            # A dumped frame is the whole 640 x 480 picture of the tank.
            width, height, rows, channels = e2e.read_png(os.path.join(self.dumps, names[-1]))
            self.assertEqual((width, height, channels), (640, 480, 4))
            self.assertTrue(any(any(b not in (0, 255) for b in row) for row in rows))

            e2e.close_window(d, wid)
            out, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))
            self.assertEqual(out, b"")

    def test_sigterm_ends_the_program_normally(self):
        with e2e.Display() as d:
            proc, wid = self.start(d)
            e2e.wait_for(lambda: len(self.dumped()) >= 2, what="the board running")
            proc.send_signal(signal.SIGTERM)
            out, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
