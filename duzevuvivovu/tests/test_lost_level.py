"""Levels lost in the real program: on the first level the last fish
starves, the board stands under "YOUR LAST FISH HAS DIED!" and its button
gives another fish; on a later level "GAME OVER" leads back to the title
screen, from where the same level starts again and the quit dialog ends the
program. Nobody feeds the fish: a tutorial fish lives at most 1100 ticks
unfed, any other at most 600."""

import os
import unittest

import e2e
from session import (DIALOG_BUTTON, DIALOG_LEFT, OPTIONS_BACK, OPTIONS_BUTTON, QUIT_BUTTON, TITLE, Game,
                     dialog_title_shown, level_title, money_shown)

LAST_FISH = "YOUR LAST FISH HAS DIED!"
GAME_OVER = "GAME OVER"


class LostLevel(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))

    def test_the_last_fish_starving_on_the_first_level_brings_another_fish(self):
        with e2e.Display() as d:
            game = Game(self, d, self.data, seed=3)
            game.focus()
            game.start_adventure()
            game.move(600, 460)  # off the tank, clear of the dialog

            # Unfed, both fish starve; the board stops under the dialog.
            tick, png = game.wait_frame(lambda p: dialog_title_shown(p, LAST_FISH), "the last-fish dialog",
                                        timeout=90)
            self.assertGreater(tick, 900)
            self.assertTrue(money_shown(png, 200))
            self.assertTrue(game.board_stands(1.0), "the board went on under the dialog")
            self.assertEqual(game.title(), level_title(1, 1))

            # Its button gives a fish: the board runs on, and it does not stop
            # again at once, as it would without a fish.
            game.click(*DIALOG_BUTTON)
            later, png = game.wait_frame(lambda p: not dialog_title_shown(p, LAST_FISH), "the dialog closed")
            self.assertGreater(later, tick)
            game.wait_ticks(150)
            newest = game.newest()
            png = e2e.read_png(newest[1])
            self.assertFalse(dialog_title_shown(png, LAST_FISH))
            self.assertTrue(money_shown(png, 200), "the fish was not free")
            self.assertEqual(game.close(), "")

    def test_game_over_leads_to_the_title_which_starts_the_level_again(self):
        with e2e.Display() as d:
            game = Game(self, d, self.data, "--level", "2", seed=5)
            game.focus()
            game.move(600, 460)
            game.wait_title(level_title(1, 2))

            tick, _ = game.wait_frame(lambda p: dialog_title_shown(p, GAME_OVER), "the game-over dialog",
                                      timeout=60)
            self.assertGreater(tick, 390)
            self.assertTrue(game.board_stands(1.0), "the board went on under the dialog")

            # Continue: the title screen.
            game.click(*DIALOG_BUTTON)
            game.wait_title(TITLE)

            # The Profile still stands at level 2, and a new board begins
            # from its first tick.
            game.start_adventure(level=2)
            game.wait_frame(lambda p: money_shown(p, 200), "the new board")
            self.assertLess(game.newest_tick(), 300)

            # Before any fish has eaten, "Back to Main Menu" leaves at once.
            game.click(*OPTIONS_BUTTON)
            game.wait_frame(lambda p: dialog_title_shown(p, "Options", at=(143, 26)), "the options dialog")
            game.click(*OPTIONS_BACK)
            game.wait_title(TITLE)

            # Quit asks first; QUIT ends the program.
            game.click(*QUIT_BUTTON)
            game.wait_frame(lambda p: dialog_title_shown(p, "Quit"), "the quit dialog")
            game.click(*DIALOG_LEFT)
            self.assertEqual(game.wait_end(), "")


if __name__ == "__main__":
    unittest.main()
