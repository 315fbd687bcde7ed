"""Without a display the program does not open a window that nobody sees:
it says so and ends with 1. A video driver without a display that is asked
for by name (SDL_VIDEODRIVER) is used, and the program runs there until it
is asked to stop. (What it costs there is measured by bench/measure_idle.)"""

import os
import signal
import subprocess
import time
import unittest

import e2e


def no_display_env(**extra):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", **extra)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "FINWHIRL_DATA"):
        env.pop(name, None)
    if "SDL_VIDEODRIVER" not in extra:
        env.pop("SDL_VIDEODRIVER", None)
    return env


class NoDisplay(unittest.TestCase):
    def setUp(self):
        self.data = e2e.make_install(e2e.temp_dir(self) + "/install")

    def test_without_a_display_the_window_does_not_open(self):
        r = e2e.run([e2e.EXE, "--data", self.data, "--no-music"], env=no_display_env())
        self.assertEqual(r.returncode, 1, r.stderr.decode(errors="replace"))
        self.assertEqual(r.stdout, b"")
        lines = r.stderr.decode(errors="replace").splitlines()
        self.assertTrue(any(line.startswith("open the window: ") for line in lines), lines)

    def test_a_driver_asked_for_by_name_runs(self):
        for driver in ("offscreen", "dummy"):
            with self.subTest(driver=driver):
                proc = subprocess.Popen([e2e.EXE, "--data", self.data, "--no-music"],
                                        env=no_display_env(SDL_VIDEODRIVER=driver),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(e2e.stop, proc)
                time.sleep(3)
                self.assertIsNone(proc.poll(), proc.poll() is not None and proc.communicate()[1])
                proc.send_signal(signal.SIGTERM)
                out, err = proc.communicate(timeout=20)
                self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))
                self.assertEqual(out, b"")


if __name__ == "__main__":
    unittest.main()
