"""The Windows program under Wine and Xvfb: its window with its title, a
real click on "Start Adventure", a data folder and a frame-dump folder
whose names hold non-ASCII characters and spaces, and frame dumps that are
byte for byte those of the Linux program for the same seed and ticks."""

import os
import shutil
import unittest

import wine_e2e
from wine_e2e import e2e, win_path
from session import TITLE, Game, level_title


class WindowsPlay(wine_e2e.WineTest):
    def test_window_click_and_folders_named_in_any_script(self):
        # The install and the dump folder under names that Windows holds
        # only as UTF-16, passed to the program in their Windows form.
        folder = os.path.join(self.tmp, "\u00dcn\u00efc\u00f8d\u00e9 \u9c7c")
        data = os.path.join(folder, "game data")
        shutil.copytree(self.data, data)
        frames = os.path.join(folder, "frames \u9c7c")
        _, launcher = wine_e2e.private_exe(self.tmp)
        with e2e.Display() as d:
            game = Game(self, d, win_path(data), "--dump-frames", win_path(frames), dumps=False,
                        exe=launcher)
            self.assertEqual(game.title(), TITLE)
            game.focus()
            game.start_adventure()
            self.assertEqual(game.title(), level_title(1, 1))
            e2e.wait_for(lambda: len(e2e.dumped_frames(frames)) > 1, what="frames in the dump folder")
            self.assertEqual(game.close(ask=True), "")

    def test_frames_match_the_linux_program(self):
        if not os.path.exists(wine_e2e.LINUX_EXE):
            self.skipTest("no Linux program to compare with (DUZE_LINUX_EXE)")
        _, launcher = wine_e2e.private_exe(self.tmp)
        dumps = {}
        # A level started at once: the board runs by itself, no input. (Wine
        # closes a window when asked to, as a window manager does.)
        for name, exe in (("linux", wine_e2e.LINUX_EXE), ("windows", launcher)):
            with e2e.Display() as d:
                game = Game(self, d, self.data, "--level", "1", seed=20241, exe=exe)
                game.focus()
                try:
                    game.wait_ticks(150, timeout=120)
                except AssertionError as e:
                    raise AssertionError(f"{name}: {e}; title {game.title()!r}, tick {game.newest_tick()}") from e
                self.assertEqual(game.close(ask=True), "")
                dumps[name] = dict((tick, path) for tick, path in game.frames())
        common = sorted(set(dumps["linux"]) & set(dumps["windows"]))
        self.assertGreaterEqual(len(common), 20, "too few ticks dumped by both programs")
        differing = []
        for tick in common:
            with open(dumps["linux"][tick], "rb") as a, open(dumps["windows"][tick], "rb") as b:
                if a.read() != b.read():
                    differing.append(tick)
        self.assertEqual(differing, [], f"frames differ at ticks {differing[:10]} of {len(common)}")
        print(f"{len(common)} frames compared, ticks {common[0]} to {common[-1]}")


if __name__ == "__main__":
    unittest.main()
