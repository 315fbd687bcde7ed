"""The generated install read as a person reads it: the title screen's
"Start Adventure" and "Quit" and the board's money figure, found in the
dumped frames by OCR (tesseract).

Each text is cut out of its frame, its pixels near the text's colour made
black on white, enlarged four times and read as one line."""

import os
import subprocess
import unittest

import e2e
from session import TITLE, Game

# Where the texts stand (x, y, width, height) and the colours they are
# drawn in: the main menu's labels idle, and the money in its green.
START = ((357, 48, 217, 66), (255, 240, 0))
QUIT = ((514, 412, 89, 29), (255, 240, 0))
MONEY = ((520, 30, 105, 30), (180, 255, 90))
SCALE = 4


def ink_mask(png, rect, colour, tolerance=40):
    """The rectangle as rows of 0 (a pixel near the colour) and 255 (any
    other), enlarged SCALE times with a white border."""
    x0, y0, w, h = rect
    pad = 8
    rows = []
    blank = bytes([255]) * ((w + 2 * pad) * SCALE)
    rows += [blank] * (pad * SCALE)
    for y in range(y0, y0 + h):
        line = bytearray([255]) * (pad * SCALE)
        for x in range(x0, x0 + w):
            p = e2e.pixel(png, x, y)
            near = all(abs(a - b) <= tolerance for a, b in zip(p[:3], colour))
            line += bytes([0 if near else 255]) * SCALE
        line += bytes([255]) * (pad * SCALE)
        rows += [bytes(line)] * SCALE
    rows += [blank] * (pad * SCALE)
    return w + 2 * pad, h + 2 * pad, rows


def shows_colour(png, rect, colour):
    x0, y0, w, h = rect
    return any(e2e.pixel(png, x, y)[:3] == colour for y in range(y0, y0 + h) for x in range(x0, x0 + w))


def read_text(test, png, rect, colour, allowed=None):
    """What tesseract reads in the rectangle, on one line."""
    w, h, rows = ink_mask(png, rect, colour)
    path = os.path.join(e2e.temp_dir(test), "text.pgm")
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w * SCALE, h * SCALE))
        f.write(b"".join(rows))
    command = ["tesseract", path, "stdout", "--psm", "7"]
    if allowed:
        command += ["-c", "tessedit_char_whitelist=" + allowed]
    r = subprocess.run(command, capture_output=True, timeout=60)
    test.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
    return " ".join(r.stdout.decode(errors="replace").split())


class ReadableDemo(unittest.TestCase):
    def test_the_menu_labels_and_the_money_can_be_read(self):
        data = e2e.make_install(os.path.join(e2e.temp_dir(self), "game"))
        with e2e.Display() as d:
            game = Game(self, d, data)
            # With the pointer over no button, both labels in their idle colour.
            game.move(20, 460)
            _, title = game.wait_frame(lambda png: shows_colour(png, *START) and shows_colour(png, *QUIT),
                                       "the title screen with its labels idle")
            self.assertEqual(game.title(), TITLE)
            self.assertEqual(read_text(self, title, *START), "Start Adventure")
            self.assertEqual(read_text(self, title, *QUIT), "Quit")

            game.start_adventure()

            def first_board_frame():
                frames = [path for tick, path in game.frames() if tick > 0]
                return frames and e2e.read_png_if_whole(frames[0])
            # The board starts with 200, and nothing is bought or collected
            # in its first tick.
            board = e2e.wait_for(first_board_frame, what="the board's first frame")
            figure = read_text(self, board, *MONEY, allowed="0123456789")
            self.assertEqual(figure, "200")
            game.close()


if __name__ == "__main__":
    unittest.main()
