"""The in-game dialogs of the real program and its ends: the options dialog
holds the board until OK, "Back to Main Menu" asks first once a fish has
eaten, and the leave dialog goes back or leaves; a window asked to close
(as a window manager asks) ends the program with exit code 0 whatever
screen or dialog it shows."""

import os
import time
import unittest

import e2e
from session import (DIALOG_LEFT, DIALOG_RIGHT, EGG_SLOT, OPTIONS_BACK, OPTIONS_BUTTON, OPTIONS_HELP,
                     OPTIONS_OK, QUIT_BUTTON, TITLE, Game, OtherWindow, dialog_title_shown, level_title)

OPTIONS_AT = (143, 26)


def options_shown(png):
    return dialog_title_shown(png, "Options", at=OPTIONS_AT)


def leave_shown(png):
    return dialog_title_shown(png, "Leave Game?")


class Dialogs(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))

    def level(self, display, *args, seed=7):
        game = Game(self, display, self.data, "--level", "1", *args, seed=seed)
        game.focus()
        game.wait_ticks(10)
        return game

    def open_options(self, game):
        game.click(*OPTIONS_BUTTON)
        return game.wait_frame(options_shown, "the options dialog")

    def test_the_options_dialog_holds_the_board_until_ok(self):
        with e2e.Display() as d:
            game = self.level(d)
            tick, _ = self.open_options(game)

            # The board does not step: a button lit under the pointer changes
            # the picture, but the frame keeps the board's tick; Help does
            # nothing.
            for point in (OPTIONS_OK, (200, 200)):
                before = game.newest()
                game.move(*point)
                e2e.wait_for(lambda: game.newest() != before, what="the frame redrawn")
            game.click(*OPTIONS_HELP)
            time.sleep(0.5)
            self.assertEqual(game.last_tick(), tick)
            self.assertTrue(options_shown(e2e.read_png(game.newest()[1])))

            # OK closes it and the board runs on.
            game.click(*OPTIONS_OK)
            game.wait_frame(lambda p: not options_shown(p), "the dialog closed")
            game.wait_ticks(20)
            self.assertEqual(game.title(), level_title(1, 1))
            self.assertEqual(game.close(), "")

    def test_back_to_the_menu_asks_first_once_a_fish_has_eaten(self):
        with e2e.Display() as d:
            game = self.level(d, seed=4)
            # Food in the tank for some 300 ticks: the fish, hungry from the
            # start, eat.
            start = game.last_tick()
            while game.last_tick() < start + 300:
                game.click(320, 200)
                time.sleep(0.4)

            self.open_options(game)
            game.click(*OPTIONS_BACK)
            game.wait_frame(leave_shown, "the leave dialog")
            self.assertEqual(game.title(), level_title(1, 1))

            # CANCEL goes back to the options dialog, which asks again.
            game.click(*DIALOG_RIGHT)
            game.wait_frame(lambda p: options_shown(p) and not leave_shown(p), "the options dialog again")
            game.click(*OPTIONS_BACK)
            game.wait_frame(leave_shown, "the leave dialog again")

            # LEAVE: the title screen.
            game.click(*DIALOG_LEFT)
            game.wait_title(TITLE)
            self.assertEqual(game.close(), "")

    def test_a_window_asked_to_close_ends_the_program_on_every_screen(self):
        def options_open(game):
            self.open_options(game)

        def paused(game):
            other = OtherWindow(game.display)
            self.addCleanup(other.close)
            other.focus()
            game.wait_frame(lambda p: dialog_title_shown(p, "GAME PAUSED"), "the pause dialog")

        def level_complete(game):
            game.wait_title(TITLE, action=lambda: game.click(*EGG_SLOT), interval=1.0)

        def pet_selection(game):
            game.wait_frame(lambda p: True, "the pet selection")

        def quit_dialog(game):
            game.click(*QUIT_BUTTON)
            game.wait_frame(lambda p: dialog_title_shown(p, "Quit"), "the quit dialog")

        cases = [
            ("the board", ["--level", "1"], lambda game: None),
            ("the options dialog", ["--level", "1"], options_open),
            ("the pause dialog", ["--level", "1"], paused),
            ("the level-complete screen", ["--finish"], level_complete),
            ("the pet selection", ["--level", "5"], pet_selection),
            ("the quit dialog", [], quit_dialog),
        ]
        for name, args, reach in cases:
            with self.subTest(name), e2e.Display() as d:
                game = Game(self, d, self.data, *args)
                game.focus()
                reach(game)
                self.assertTrue(game.alive())
                self.assertEqual(game.close(ask=True), "")


if __name__ == "__main__":
    unittest.main()
