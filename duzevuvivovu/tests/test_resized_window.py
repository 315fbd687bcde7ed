"""A window resized to another size, larger, smaller or of another shape,
shows the whole frame scaled and centred, and a click lands on what is
shown there: "Start Adventure" starts the game."""

import subprocess
import time
import unittest

import e2e
import session

# A point of "Start Adventure" (357, 48, 217 x 66) in game pixels.
START = (400, 81)


def window_point(width, height, x, y):
    """Where game pixel (x, y) is shown in a window of that size: the frame
    scaled by the smaller ratio and centred."""
    scale = min(width / 640, height / 480)
    left = (width - 640 * scale) / 2
    top = (height - 480 * scale) / 2
    return int(left + (x + 0.5) * scale), int(top + (y + 0.5) * scale)


def window_size(display, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", str(wid)], env=display.env(),
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Geometry:" in line:
            w, h = line.split("Geometry:")[1].strip().split("x")
            return int(w), int(h)
    return None


class ResizedWindow(unittest.TestCase):
    def test_start_adventure_in_every_window_size(self):
        sizes = [(1280, 960), (320, 240), (1000, 600), (640, 800)]
        with e2e.Display(screen="1600x1200") as d:
            data = e2e.make_install(e2e.temp_dir(self) + "/install")
            for width, height in sizes:
                with self.subTest(size=f"{width} x {height}"):
                    game = session.Game(self, d, data)
                    e2e.xdotool(d, "windowmove", game.wid, 0, 0)
                    e2e.xdotool(d, "windowsize", game.wid, width, height)
                    e2e.wait_for(lambda: window_size(d, game.wid) == (width, height),
                                 what="the new window size")
                    time.sleep(0.3)
                    x, y = window_point(width, height, *START)

                    def click_while_on_the_title():
                        if game.title() == session.TITLE:
                            game.click(x, y)
                    game.wait_title(session.level_title(1, 1), action=click_while_on_the_title,
                                    interval=1.0, timeout=20)
                    game.close()


if __name__ == "__main__":
    unittest.main()
