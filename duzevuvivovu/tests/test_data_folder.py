"""The game-data folder at start-up: what the user is told, the exit code and
the "data-path.txt" template, with the real program in a folder of its own.
No display is named (a run that finds its data gets a private one, and its
window is closed once it appears), and a stand-in "powershell" that records
the message stands first on the search path, so that no message box waits
for a click."""

import os
import shutil
import unittest

import e2e

TEMPLATE = (
    "# DuzeVuvivovu: where is your Finwhirl Marvo?\n"
    "# Put the path of the game folder (the one with \"images\", \"sounds\" and\n"
    "# \"properties\" in it) on a line below, for example:\n"
    "#   C:\\Program Files (x86)\\Steam\\steamapps\\common\\Finwhirl Marvo\n"
    "# Or leave this file alone and copy the game's files into the \"gameData\"\n"
    "# folder next to the program. Lines starting with # are ignored.\n"
)


class DataFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.prog_dir = os.path.dirname(self.exe)
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        self.box_log = os.path.join(self.tmp, "box-message")
        stand_in = os.path.join(bin_dir, "powershell")
        with open(stand_in, "w") as f:
            f.write("#!/bin/sh\nprintf '%s' \"$DUZEVUVIVOVU_MESSAGE\" > '" + self.box_log + "'\n")
        os.chmod(stand_in, 0o755)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "FINWHIRL_DATA", "APPDATA",
                                 "ProgramFiles", "ProgramFiles(x86)")}
        self.env["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "")

    def start(self, *args):
        return e2e.run([self.exe, *args], env=self.env)

    def assert_stopped_with(self, r, message):
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(r.stderr.decode(), message + "\n")
        with open(self.box_log) as f:
            self.assertEqual(f.read(), message)

    def test_no_data_anywhere(self):
        path_file = os.path.join(self.prog_dir, "data-path.txt")
        message = (
            "DuzeVuvivovu needs your own copy of Finwhirl Marvo.\n"
            "\n"
            "Do one of these, then start it again:\n"
            "\n"
            "1. Copy the game's files (the folders \"images\", \"sounds\", \"properties\", "
            "\"data\" and the rest) into:\n"
            f"   {self.prog_dir}/gameData\n"
            "\n"
            "2. Or put the game folder's path into:\n"
            f"   {path_file}\n"
            "\n"
            "3. Or start it with:  duzevuvivovu --data \"<game folder>\"\n")
        self.assert_stopped_with(self.start(), message)
        with open(path_file) as f:
            self.assertEqual(f.read(), TEMPLATE)
        # The template holds no path: the next start says the same again.
        self.assert_stopped_with(self.start(), message)

    def test_path_file_naming_a_bad_folder(self):
        bad = os.path.join(self.tmp, "not here")
        path_file = os.path.join(self.prog_dir, "data-path.txt")
        with open(path_file, "w") as f:
            f.write(TEMPLATE + f'"{bad}"\n')
        # A usable gameData does not help: the file decides.
        e2e.make_install(os.path.join(self.prog_dir, "gameData"))
        self.assert_stopped_with(
            self.start(),
            f"{bad} is not an Finwhirl Marvo install (missing properties/resources.xml)\n\n"
            f"The folder comes from {path_file}. Fix the path there.")

    def test_data_option_to_a_folder_without_images(self):
        data = e2e.make_install(os.path.join(self.tmp, "game"))
        shutil.rmtree(os.path.join(data, "images"))
        self.assert_stopped_with(self.start("--data", data),
                                 f"{data} is not an Finwhirl Marvo install (missing images)")
        self.assertFalse(os.path.exists(os.path.join(self.prog_dir, "data-path.txt")))

    def test_usable_folders_start_quietly(self):
        data = e2e.make_install(os.path.join(self.tmp, "game"))
        for args, extra in ((["--data", data], {}), ([], {"FINWHIRL_DATA": data})):
            r = e2e.run_windowed([self.exe, *args], {**self.env, **extra})
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, b"")
            self.assertFalse(os.path.exists(self.box_log))


if __name__ == "__main__":
    unittest.main()
