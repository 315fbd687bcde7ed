"""The engine's window on its own (the engine-window-demo program): its
title, the frame it shows, a click, and its end when the window is closed
or the process is asked to stop."""

import os
import signal
import struct
import subprocess
import unittest

import e2e

DEMO = os.environ.get("DUZE_ENGINE_DEMO", "")
BLUE = (32, 160, 224)
RED = (200, 40, 80)


def window_pixels(display, wid, points):
    """The colours of the window at the given points, read with xwd."""
    data = subprocess.run(["xwd", "-id", str(wid), "-silent"], env=display.env(),
                          capture_output=True, check=True).stdout
    head = struct.unpack(">25I", data[:100])
    header_size, byte_order, bpp, stride = head[0], head[7], head[11], head[12]
    masks, ncolors = head[14:17], head[19]
    start = header_size + ncolors * 12
    order = "little" if byte_order == 0 else "big"
    out = []
    for x, y in points:
        at = start + y * stride + x * (bpp // 8)
        value = int.from_bytes(data[at:at + bpp // 8], order)
        out.append(tuple((value & m) >> ((m & -m).bit_length() - 1) for m in masks))
    return out


class EngineWindow(unittest.TestCase):
    def start(self, display):
        proc = subprocess.Popen([DEMO], env=display.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, e2e.find_window(proc.pid, display, proc=proc)

    def test_title_frame_click_and_close(self):
        with e2e.Display() as d:
            proc, wid = self.start(d)
            self.assertEqual(e2e.window_title(wid, d), "DuzeVuvivovu")
            corners = [(0, 0), (319, 479), (320, 0), (639, 479)]
            e2e.wait_for(lambda: window_pixels(d, wid, corners) == [BLUE, BLUE, RED, RED],
                         what="the first frame")

            # A click is seen (press and release), counted in a title with a
            # non-ASCII dash, and the changed frame is shown.
            e2e.click(d, wid, 100, 100)
            e2e.wait_for(lambda: e2e.window_title(wid, d) == "DuzeVuvivovu \u2014 clicks 1",
                         what="the title after a click")
            e2e.wait_for(lambda: window_pixels(d, wid, corners) == [RED, RED, BLUE, BLUE],
                         what="the frame after a click")

            e2e.close_window(d, wid)
            out, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))
            self.assertEqual(out, b"")

    def test_sigterm_ends_normally(self):
        with e2e.Display() as d:
            proc, _ = self.start(d)
            proc.send_signal(signal.SIGTERM)
            _, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
