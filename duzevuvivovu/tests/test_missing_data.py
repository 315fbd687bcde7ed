"""The real program playing on installs with parts missing or spoilt: fonts
(nothing said; what needs them is not drawn, and the buttons still
answer), sprite-sheet images (one warning line each; the game plays
without those pictures), sound files missing, cut short or not sound at all
and music modules missing or not music, with the music on (nothing said;
the game plays on in silence where they fail)."""

import ctypes.util
import os
import unittest

import e2e
from session import (CONTINUE, DIALOG_RIGHT, EGG_SLOT, OPTIONS_BUTTON, OPTIONS_OK, QUIT_BUTTON, TITLE, Game,
                     dialog_title_shown, level_title, money_shown, shows_text, text_width)

def start_label_shown(png):
    """Whether the main menu's "Start Adventure" label is drawn: the title
    font (15) centred in its button (357, 48, 217, 66) by the button label
    rule (label offset 15 - 15 / 6 - 3 - 1 = 9), in (255, 240, 0)."""
    w = text_width(15, "Start Adventure")
    top = 48 + (66 + 9) // 2 - 15
    return shows_text(png, 15, "Start Adventure", 357 + (217 - w) // 2 - 2, top + 7, (255, 240, 0, 255))


class MissingData(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))

    def install(self, *args):
        return e2e.make_install(os.path.join(self.tmp, "game"), *args)

    def test_without_the_tip_font_the_title_menu_is_not_drawn_but_answers(self):
        for missing in (False, True):
            with self.subTest(missing=missing), e2e.Display() as d:
                data = self.install(*(["--without", "data/BlambotPro8.txt"] if missing else []))
                game = Game(self, d, data)
                game.focus()
                game.move(20, 460)
                _, png = game.wait_frame(lambda p: True, "the title screen")
                self.assertEqual(start_label_shown(png), not missing)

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

    def test_missing_sprite_sheet_images_are_named_and_the_game_plays_without_them(self):
        missing = ["IMAGE_AQUARIUM1", "IMAGE_SMALLSWIM", "IMAGE_HATCHSCREEN", "IMAGE_EGGCRACK1"]
        args = []
        for image in missing:
            args += ["--without-entry", image]
        data = self.install(*args)
        with e2e.Display() as d:
            game = Game(self, d, data, "--finish")
            game.focus()
            game.wait_frame(lambda p: money_shown(p, 10000), "the board")
            game.click(320, 200)
            game.wait_ticks(20)
            game.wait_title(TITLE, action=lambda: game.click(*EGG_SLOT), interval=1.0)
            game.wait_title(level_title(1, 2), action=lambda: game.click(*CONTINUE), interval=0.5)
            game.wait_ticks(20)
            # The warnings come in the order of the sprite-sheet table.
            self.assertEqual(game.close(), "".join(f"warning: missing {image}\n" for image in missing))

    def test_sounds_and_music_that_fail_leave_the_game_playing_in_silence(self):
        if ctypes.util.find_library("openmpt") is None:
            self.skipTest("no music library to play with")
        data = self.install("--without", "sounds/Buy.AU", "--without", "sounds/hatch.au",
                            "--without", "music/Alien.mo3")
        sounds = os.path.join(data, "sounds")
        # The drop sound cut short in its middle, the reveal sound an "Ogg"
        # file that holds no sound, the tank music no module.
        with open(os.path.join(sounds, "dropfood.ogg"), "rb") as f:
            whole = f.read()
        with open(os.path.join(sounds, "dropfood.ogg"), "wb") as f:
            f.write(whole[:len(whole) // 2])
        with open(os.path.join(sounds, "hatch.ogg"), "wb") as f:
            f.write(b"OggS" + bytes(range(256)) * 4)
        with open(os.path.join(data, "music", "Finwh2.mo3"), "wb") as f:
            f.write(b"this is no module\n" * 50)

        with e2e.Display() as d:
            game = Game(self, d, data, "--finish", music=True)
            game.focus()
            game.wait_frame(lambda p: money_shown(p, 10000), "the board")
            for x in (200, 320, 440):
                game.click(x, 200)
                game.wait_ticks(15)
            game.wait_title(TITLE, action=lambda: game.click(*EGG_SLOT), interval=1.0)
            game.hold(100, 100, 1.0)  # hurried on to the reveal and its sound
            game.wait_title(level_title(1, 2), action=lambda: game.click(*CONTINUE), interval=0.5)
            game.click(320, 200)
            game.wait_ticks(30)
            self.assertEqual(game.close(), "")


if __name__ == "__main__":
    unittest.main()
