"""The Windows program's music under Wine: the title screen heard through
SDL's disk audio driver with the build's libopenmpt.dll beside the program
(as in the folder that players get), and silent with --no-music."""

import os
import unittest

import wine_e2e
from wine_e2e import no_display_env, win_path
from test_music import assert_music, assert_silence, listen_to_title


class WindowsMusic(wine_e2e.WineTest):
    def listen(self, *args):
        _, launcher = wine_e2e.private_exe(self.tmp, music=True)
        audio = os.path.join(self.tmp, "audio.f32")
        return listen_to_title(self, [launcher, "--data", win_path(self.data), *args],
                               dict(no_display_env(), SDL_DISKAUDIOFILE=win_path(audio)), audio)

    def test_the_title_plays_its_music_with_the_library_beside_the_program(self):
        err, samples = self.listen()
        self.assertEqual(err, "")
        assert_music(self, samples, "windows")

    def test_no_music_is_silent(self):
        err, samples = self.listen("--no-music")
        self.assertEqual(err, "")
        assert_silence(self, samples)


if __name__ == "__main__":
    unittest.main()
