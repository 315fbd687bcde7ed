"""The levels of tank 1 one after another in the real program: each level,
started with "--finish" at its last egg piece, ends with a click on the egg
slot; the level-complete screen is hurried by holding the button and left
with its continue button; the next level then starts on a board of its
own, with the money a board starts with. (From level 4 on, the pet
selection comes between two levels.)"""

import os
import unittest

import e2e
from session import CONTINUE, EGG_SLOT, TITLE, Game, level_title, money_shown


class Levels(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))

    def test_each_level_leads_through_the_level_complete_screen_to_the_next(self):
        for level in (1, 2, 3):
            with self.subTest(level=level), e2e.Display() as d:
                game = Game(self, d, self.data, "--level", str(level), "--finish", seed=20 + level)
                game.focus()
                game.wait_title(level_title(1, level))
                game.wait_frame(lambda p: money_shown(p, 10000), "the board set up for its last egg piece")

                # The third egg piece ends the level.
                game.wait_title(TITLE, action=lambda: game.click(*EGG_SLOT), interval=1.0)

                # Held outside the continue button, the button hurries the
                # screen on; continue is taken once the reveal is over.
                game.hold(100, 100, 1.0)
                game.wait_title(level_title(1, level + 1), action=lambda: game.click(*CONTINUE),
                                interval=0.5)
                game.move(20, 460)
                tick, _ = game.wait_frame(lambda p: money_shown(p, 200), "the next board")
                self.assertLess(tick, 300)
                self.assertEqual(game.close(), "")


if __name__ == "__main__":
    unittest.main()
