"""The Windows program's music under Wine: the title screen heard through
SDL's disk audio driver with the build's libopenmpt.dll beside the program
(as in the folder that players get), and silent with --no-music; and the
library looked for beside the program and in the system folder only: a
libopenmpt.dll planted in the folder that the program is started from, or
in a folder on PATH, never runs its code in the game; nor does any DLL
that the process (SDL among it) loads by a bare name."""

import os
import shutil
import unittest

import wine_e2e
from wine_e2e import no_display_env, win_path, with_variables
from test_music import assert_music, assert_silence, listen_to_title

MUSIC_DISABLED = "music disabled: libopenmpt not available: "
# A DLL name that only the planted folders hold.
PLANTED_GL = "duze-planted-gl.dll"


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


class PlantedLibrary(wine_e2e.WineTest):
    def setUp(self):
        super().setUp()
        # The same stand-in under both Windows names of the library, in the
        # folder the program is started from and in the only folder on PATH.
        self.downloads = os.path.join(self.tmp, "Downloads")
        self.on_path = os.path.join(self.tmp, "tools on path")
        for folder in (self.downloads, self.on_path):
            os.makedirs(folder)
            for name in ("libopenmpt.dll", "openmpt.dll"):
                shutil.copy2(wine_e2e.PLANTED_OPENMPT, os.path.join(folder, name))
        self.exe = wine_e2e.private_exe(self.tmp)[0]

    def markers(self):
        """The planted DLLs that were loaded, by the marker each leaves."""
        return sorted(os.path.join(os.path.basename(folder), name)
                      for folder in (self.downloads, self.on_path)
                      for name in os.listdir(folder) if name.endswith(".loaded"))

    def run_from_downloads(self, variables=None):
        """Starts the program from the planted folder (with these Windows
        environment variables as well), closes its window at the title
        screen and gives its standard error."""
        dumps = os.path.join(self.tmp, "frames")
        shutil.rmtree(dumps, True)
        command = with_variables(self.exe, ["--data", win_path(self.data), "--dump-frames", win_path(dumps)],
                                 {"PATH": win_path(self.on_path), **(variables or {})})
        r = wine_e2e.run_to_title(self, command, cwd=self.downloads, dumps=dumps)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        return r.stderr.decode(errors="replace")

    def test_a_library_in_the_working_folder_or_on_path_is_never_loaded(self):
        # Nothing beside the program: music is off with one line, naming no
        # entry point (no library opened at all), and no planted code ran.
        err = self.run_from_downloads()
        self.assertEqual(self.markers(), [])
        self.assertTrue(err.startswith(MUSIC_DISABLED) and "openmpt_module" not in err, err)
        self.assertTrue(err.endswith("\n") and err.count("\n") == 1, err)

        # The real library beside the program is the one loaded.
        if not wine_e2e.MUSIC_DLL:
            self.skipTest("the build has no music library (DUZE_WIN_OPENMPT)")
        shutil.copy2(wine_e2e.MUSIC_DLL, os.path.join(os.path.dirname(self.exe), "libopenmpt.dll"))
        self.assertEqual(self.run_from_downloads(), "")
        self.assertEqual(self.markers(), [])

    def test_no_load_of_the_process_by_a_bare_name_looks_in_the_working_folder_or_on_path(self):
        # SDL loads its OpenGL library by the bare name in SDL_OPENGL_LIBRARY
        # when the opengl renderer is asked for: here a name that only the
        # planted folders hold. Not found, the renderer falls back and the
        # game plays on; the music library beside the program still loads.
        if not wine_e2e.MUSIC_DLL:
            self.skipTest("the build has no music library (DUZE_WIN_OPENMPT)")
        shutil.copy2(wine_e2e.MUSIC_DLL, os.path.join(os.path.dirname(self.exe), "libopenmpt.dll"))
        for folder in (self.downloads, self.on_path):
            shutil.copy2(wine_e2e.PLANTED_OPENMPT, os.path.join(folder, PLANTED_GL))
        self.assertEqual(self.run_from_downloads({"SDL_RENDER_DRIVER": "opengl", "SDL_OPENGL_LIBRARY": PLANTED_GL}),
                         "")
        self.assertEqual(self.markers(), [])


if __name__ == "__main__":
    unittest.main()
