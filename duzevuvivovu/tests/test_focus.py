"""The real program losing the input focus to another window: a running
level pauses under "GAME PAUSED" and stays paused, the focus back or not,
until its resume button is clicked; on the title screen and with the
options dialog open a focus loss changes nothing."""

import os
import time
import unittest

import e2e
from session import (DIALOG_BUTTON, OPTIONS_BUTTON, OPTIONS_OK, Game, OtherWindow, dialog_title_shown,
                     focused_window, level_title)


def paused_shown(png):
    return dialog_title_shown(png, "GAME PAUSED")


class Focus(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))

    def other_window(self, display):
        other = OtherWindow(display)
        self.addCleanup(other.close)
        return other

    def test_a_level_that_loses_the_focus_pauses_until_resumed(self):
        with e2e.Display() as d:
            game = Game(self, d, self.data, "--level", "1")
            game.focus()
            game.wait_ticks(10)
            other = self.other_window(d)

            other.focus()
            tick, _ = game.wait_frame(paused_shown, "the pause dialog")
            self.assertTrue(game.board_stands(1.0), "the board went on while paused")

            # The focus back changes nothing; neither does a click beside the
            # resume button.
            game.focus()
            self.assertEqual(focused_window(d), game.wid)
            game.click(320, 420)
            game.click(160, 299)
            time.sleep(0.5)
            self.assertEqual(game.last_tick(), tick)
            self.assertTrue(paused_shown(e2e.read_png(game.newest()[1])))

            # "Resume Game" ends the pause.
            game.click(*DIALOG_BUTTON)
            game.wait_frame(lambda p: not paused_shown(p), "the pause dialog closed")
            game.wait_ticks(30)
            self.assertEqual(game.title(), level_title(1, 1))
            self.assertEqual(game.close(), "")

    def test_the_focus_lost_on_the_title_or_under_the_options_dialog_pauses_nothing(self):
        with e2e.Display() as d:
            game = Game(self, d, self.data)
            game.focus()
            other = self.other_window(d)
            game.wait_frame(lambda p: True, "the title screen")

            # On the title screen: the pause is dropped, and the game started
            # next runs.
            other.focus()
            time.sleep(0.5)
            game.focus()
            game.start_adventure()
            game.wait_ticks(30)
            self.assertFalse(paused_shown(e2e.read_png(game.newest()[1])))

            # Under the options dialog: nothing is queued, and after OK the
            # board runs without a pause.
            game.click(*OPTIONS_BUTTON)
            game.wait_frame(lambda p: dialog_title_shown(p, "Options", at=(143, 26)), "the options dialog")
            other.focus()
            time.sleep(0.5)
            game.focus()
            game.click(*OPTIONS_OK)
            game.wait_ticks(30)
            self.assertFalse(paused_shown(e2e.read_png(game.newest()[1])))
            self.assertEqual(game.title(), level_title(1, 1))
            self.assertEqual(game.close(), "")


if __name__ == "__main__":
    unittest.main()
