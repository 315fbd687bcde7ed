"""The real program playing on installs with parts missing or spoilt:
sprite-sheet images (one warning line each; the game plays without those
pictures), sound files missing, cut short or not sound at all and music
modules missing or not music, with the music on (nothing said; the game
plays on in silence where they fail); and a frame-dump folder that cannot
be made (nothing said; nothing saved)."""

import ctypes.util
import os
import struct
import unittest

import e2e
from session import CONTINUE, EGG_SLOT, TITLE, Game, level_title, money_shown

class MissingData(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))

    def install(self, *args, name="game"):
        return e2e.make_install(os.path.join(self.tmp, name), *args)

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
        data = self.install("--without", "sounds/slurp.au", "--without", "sounds/slurp2.au",
                            "--without", "sounds/Slurp3.OGG", "--without", "sounds/hatch.au",
                            "--without", "music/Alien.mo3")
        sounds = os.path.join(data, "sounds")
        # The drop sound cut short in its middle, the buy sound at a rate of
        # 0, the reveal sound an "Ogg" file that holds no sound, the tank
        # music no module.
        with open(os.path.join(sounds, "dropfood.ogg"), "rb") as f:
            whole = f.read()
        with open(os.path.join(sounds, "dropfood.ogg"), "wb") as f:
            f.write(whole[:len(whole) // 2])
        with open(os.path.join(sounds, "Buy.AU"), "wb") as f:
            f.write(struct.pack(">4sIIIII", b".snd", 24, 2000, 3, 0, 1) + bytes(2000))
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

    def test_frames_that_cannot_be_saved_change_nothing(self):
        data = self.install()
        blocker = os.path.join(self.tmp, "a file")
        with open(blocker, "w") as f:
            f.write("not a folder\n")
        with e2e.Display() as d:
            game = Game(self, d, data, "--finish", "--dump-frames", os.path.join(blocker, "frames"), dumps=False)
            game.focus()
            game.wait_title(level_title(1, 1))
            game.wait_title(TITLE, action=lambda: game.click(*EGG_SLOT), interval=1.0)
            game.wait_title(level_title(1, 2), action=lambda: game.click(*CONTINUE), interval=0.5)
            self.assertEqual(game.close(), "")
        self.assertFalse(os.path.exists(os.path.join(blocker, "frames")))


if __name__ == "__main__":
    unittest.main()
