"""The real program on installs whose fonts are missing or do not load:
nothing is said, what needs a font is not drawn, and the buttons answer
all the same; without the dialogs' title font, a lost game ends with a
click anywhere."""

import os
import unittest

import e2e
from session import (DIALOG_RIGHT, OPTIONS_BUTTON, OPTIONS_OK, QUIT_BUTTON, TITLE, Game, dialog_title_shown,
                     level_title, money_shown, shows_text, text_width)


def start_label_shown(png):
    """Whether the main menu's "Start Adventure" label is drawn: the title
    font (15) centred in its button (357, 48, 217, 66) by the button label
    rule (label offset 15 - 15 / 6 - 3 - 1 = 9), in (255, 240, 0)."""
    w = text_width(15, "Start Adventure")
    top = 48 + (66 + 9) // 2 - 15
    return shows_text(png, 15, "Start Adventure", 357 + (217 - w) // 2 - 2, top + 7, (255, 240, 0, 255))


class MissingFonts(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))

    def install(self, *args, name="game"):
        return e2e.make_install(os.path.join(self.tmp, name), *args)

    def test_a_tip_font_that_does_not_load_leaves_the_title_menu_undrawn_but_answering(self):
        def spoil(path):
            def write(data):
                with open(os.path.join(data, path), "wb") as f:
                    f.write(b"Define ( \xff\n" * 40)
            return write
        cases = [
            ("whole", None),
            ("missing", lambda data: os.remove(os.path.join(data, "data", "BlambotPro8.txt"))),
            ("descriptor not read", spoil(os.path.join("data", "BlambotPro8.txt"))),
            ("glyph image no picture", spoil(os.path.join("data", "BlambotPro8.png"))),
        ]
        for n, (name, damage) in enumerate(cases):
            with self.subTest(name), e2e.Display() as d:
                data = self.install(name=f"game{n}")
                if damage:
                    damage(data)
                game = Game(self, d, data)
                game.focus()
                game.move(20, 460)
                _, png = game.wait_frame(lambda p: True, "the title screen")
                self.assertEqual(start_label_shown(png), damage is None)

                # The quit dialog is drawn all the same, and answers.
                game.click(*QUIT_BUTTON)
                game.wait_frame(lambda p: dialog_title_shown(p, "Quit"), "the quit dialog")
                game.click(*DIALOG_RIGHT)
                game.wait_frame(lambda p: not dialog_title_shown(p, "Quit"), "the quit dialog closed")
                game.start_adventure()
                self.assertEqual(game.close(), "")

    def test_without_the_dialog_title_font_the_dialogs_are_not_drawn_yet_a_lost_game_ends(self):
        data = self.install("--without", "data/JungleFever15outline.txt")
        with e2e.Display() as d:
            game = Game(self, d, data, "--level", "2", seed=5)
            game.focus()
            game.move(20, 460)
            game.wait_frame(lambda p: money_shown(p, 200), "the board")

            # The options dialog is not drawn, but it holds the board and its
            # OK button answers.
            game.click(*OPTIONS_BUTTON)
            self.assertTrue(game.board_stands(1.0), "the board went on under the options dialog")
            game.click(*OPTIONS_OK)
            game.wait_ticks(20)

            # Unfed, the fish die; without the dialog's picture and button, a
            # click anywhere ends the game.
            e2e.wait_for(lambda: game.board_stands(1.0), timeout=60, what="the game lost")
            self.assertGreater(game.last_tick(), 390)
            self.assertEqual(game.title(), level_title(1, 2))
            game.click(100, 420)
            game.wait_title(TITLE)

            # Nor is the main menu drawn; "Start Adventure" answers.
            _, png = game.wait_frame(lambda p: True, "the title screen")
            self.assertFalse(start_label_shown(png))
            game.start_adventure(level=2)
            self.assertEqual(game.close(), "")


if __name__ == "__main__":
    unittest.main()
