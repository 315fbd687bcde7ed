"""The real program started with "--finish" on a generated install: the
money display shows 10000, the egg-piece slot is on the shop bar at once,
and buying the egg piece there with a click in the window ends the level."""

import os
import subprocess
import unittest

import e2e
from session import glyph_spans, money_shown, text_width

# The generated status font (size 12): each glyph advances 7 + the byte
# modulo 3, its letter drawn in the columns before the last. The money text is
# drawn at (619 - canvas width, 36) with a margin of 4 inside its canvas,
# tinted (180, 255, 90).
MONEY_COLOUR = (180, 255, 90, 255)
# The price labels are tinted (110, 250, 110).
PRICE_COLOUR = (110, 250, 110, 255)

# The egg piece's bar slot on tank 1 (slot 6): x 436, 58 wide, rows 3 to 62.
EGG_SLOT = (436, 3, 58, 60)


def near(colour, other, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, other))


def money_spans(text):
    """The column spans [start, end) of the glyphs of a money text."""
    return glyph_spans(12, text, 619 - (text_width(12, text) + 8) + 4)


class ShopFinish(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        self.dumps = os.path.join(self.tmp, "frames")

    def dumped(self):
        try:
            return sorted(os.listdir(self.dumps))
        except FileNotFoundError:
            return []

    def board_frames(self):
        """The dumps of the running board, named by its finished ticks."""
        return [n for n in self.dumped() if int(n[:8]) > 0]

    def test_buying_the_egg_piece_from_the_bar_ends_the_level(self):
        with e2e.Display() as d:
            proc = subprocess.Popen(
                [self.exe, "--finish", "--no-music", "--dump-frames", self.dumps, "--data", self.data],
                env=d.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(lambda: proc.poll() is None and proc.kill())
            wid = e2e.find_window(proc.pid, d, proc=proc)
            # The window opens as "DuzeVuvivovu"; the first frame on the board
            # names the level.
            e2e.wait_for(lambda: e2e.window_title(wid, d) == "DuzeVuvivovu \u2014 tank 1-1",
                         what="the level's title")

            frames = e2e.wait_for(lambda: len(self.board_frames()) >= 3 and self.board_frames(),
                                  what="frames of the running board")
            png = e2e.read_png(os.path.join(self.dumps, frames[-1]))

            # The money display reads 10000: a letter in the money colour in
            # the columns of each glyph, none between them, and the four
            # zeros drawn alike.
            self.assertTrue(money_shown(png, 10000))
            zeros = [[tuple(e2e.pixel(png, x, y) == MONEY_COLOUR for x in range(start, end))
                      for y in range(38, 54)] for start, end in money_spans("10000")[1:]]
            self.assertTrue(any(any(row) for row in zeros[0]))
            self.assertEqual(zeros[1:], zeros[:1] * 3)

            # The egg-piece slot shows its price label under its button, its
            # letters lightened a little where the button's reflection lies
            # over them.
            x0, _, w, _ = EGG_SLOT
            self.assertTrue(any(near(e2e.pixel(png, x, y), PRICE_COLOUR, 35)
                                for x in range(x0, x0 + w) for y in range(44, 62)),
                            "no price label under the egg-piece slot")

            # One click on the slot buys the third egg piece: the level ends
            # and the title leaves the tank.
            e2e.click(d, wid, x0 + w // 2, 30)
            e2e.wait_for(lambda: e2e.window_title(wid, d) == "DuzeVuvivovu",
                         what="the level to end")
            # Off the board, frames are dumped under number 0.
            e2e.wait_for(lambda: "00000000.png" in self.dumped(), what="a frame after the level")

            e2e.close_window(d, wid)
            out, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
