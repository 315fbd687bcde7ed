"""The Windows program's start-up under Wine: "--version", the exit codes
and standard error as on Linux; the missing-data message through the
PowerShell message box (a stand-in powershell.exe records what it was
given) and the program's own box when PowerShell cannot start; data-folder
discovery in its Windows order (APPDATA, ProgramFiles(x86), ProgramFiles,
the Steam folders and a libraryfolders.vdf naming a library on another
drive) with the remembered folder; and the music library by its Windows
file name (a stand-in libopenmpt.dll without an entry point, or none).

Each run gets its own APPDATA and ProgramFiles(x86) folders and, unless a
test says otherwise, a search path with the stand-in powershell.exe alone,
set by a launcher (see wine_e2e.with_variables)."""

import os
import shutil
import subprocess
import unittest

import wine_e2e
from wine_e2e import MESSAGE_BOX_ARGS, TEMPLATE, e2e, with_variables, win_path

MISSING_DATA = (
    "DuzeVuvivovu needs your own copy of Finwhirl Marvo.\n\n"
    "Do one of these, then start it again:\n\n"
    "1. Copy the game's files (the folders \"images\", \"sounds\", \"properties\", \"data\" and the rest) into:\n"
    "   {}\n\n"
    "2. Or put the game folder's path into:\n"
    "   {}\n\n"
    "3. Or start it with:  duzevuvivovu --data \"<game folder>\"\n")


def not_an_install(folder):
    return folder + " is not an Finwhirl Marvo install (missing properties/resources.xml)"


class WindowsStartup(wine_e2e.WineTest):
    def setUp(self):
        super().setUp()
        self.places = {}
        # (Not ProgramFiles: Wine sets it anew at every program's start.)
        for name in ("APPDATA", "ProgramFiles(x86)"):
            folder = os.path.join(self.tmp, name.replace("(", "-").replace(")", ""))
            os.makedirs(folder)
            self.places[name] = folder
        self.box_log = os.path.join(self.tmp, "powershell.log")
        self.exe = wine_e2e.private_exe(self.tmp, folder="prog \u00fcber \u9c7c")[0]
        self.prog_dir = os.path.dirname(self.exe)

    def command(self, *args, path=None):
        variables = {name: win_path(p) for name, p in self.places.items()}
        variables["PATH"] = win_path(path or os.path.dirname(wine_e2e.STANDIN_POWERSHELL))
        variables["DUZE_STANDIN_LOG"] = win_path(self.box_log)
        return with_variables(self.exe, args, variables)

    def assert_stopped_with(self, r, message):
        """Exit code 2, the message and a LF on standard error, and the
        message in the box by way of the environment alone."""
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode(errors="replace")), (2, b"", message + "\n"))
        with open(self.box_log, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), "\n".join(MESSAGE_BOX_ARGS) + "\nmessage:" + message)

    def test_version_answers_on_standard_output(self):
        r = e2e.run(self.command("--data", "nowhere", "--version"), env=wine_e2e.no_display_env(), timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"duzevuvivovu 0.1.0\n", b""))
        self.assertFalse(os.path.exists(self.box_log))

    def test_missing_data_shows_the_message_and_leaves_the_template_beside_the_program(self):
        r = e2e.run(self.command(), env=wine_e2e.no_display_env(), timeout=60)
        self.assert_stopped_with(r, MISSING_DATA.format(win_path(os.path.join(self.prog_dir, "gameData")),
                                                        win_path(os.path.join(self.prog_dir, "data-path.txt"))))
        with open(os.path.join(self.prog_dir, "data-path.txt"), encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), TEMPLATE)
        self.assertEqual(os.listdir(self.places["APPDATA"]), [])

    def test_a_message_with_quotes_and_signs_reaches_powershell_as_it_is(self):
        odd = os.path.join(self.tmp, "it's \"odd\" @ $(x) `y`; & | %PATH% \\\"")
        os.makedirs(odd)
        r = e2e.run(self.command("--data", win_path(odd)), env=wine_e2e.no_display_env(), timeout=60)
        self.assert_stopped_with(r, not_an_install(win_path(odd)))

    def test_without_powershell_the_program_shows_its_own_box(self):
        empty = os.path.join(self.tmp, "empty")
        os.makedirs(empty)
        with e2e.Display() as d:
            proc = subprocess.Popen(self.command("--data", "nowhere", path=empty), env=d.env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(e2e.stop, proc)
            box = e2e.wait_for(lambda: self.box_window(d), timeout=60, what="the message box")
            self.assertIsNone(proc.poll(), "the program ended before its box was closed")
            # Its OK button has the focus: Return closes it.
            e2e.focus_window(d, box)
            e2e.xdotool(d, "key", "Return")
            out, err = proc.communicate(timeout=30)
        self.assertEqual((proc.returncode, out, err.decode(errors="replace")),
                         (2, b"", not_an_install("nowhere") + "\n"))
        self.assertFalse(os.path.exists(self.box_log))

    @staticmethod
    def box_window(display):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^DuzeVuvivovu$"],
                           env=display.env(), capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def run_until_window(self, *args):
        """The finished run of the program, its window asked to close once
        it shows the title screen."""
        return wine_e2e.run_to_title(self, self.command(*args))

    def test_discovery_in_the_windows_order_with_a_library_on_another_drive(self):
        # Drive M: is a folder of this test, named in the Steam library list
        # of the Steam folder under ProgramFiles(x86). Wine sets ProgramFiles
        # itself at every start of a program, so that the one under it is
        # Wine's own "C:\Program Files" of the prefix.
        prefix = os.environ.get("WINEPREFIX", wine_e2e.DEFAULT_PREFIX)
        drive = os.path.join(self.tmp, "drive-m")
        shutil.copytree(self.data, os.path.join(drive, "Games", "SteamLibrary", "steamapps", "common",
                                                "Finwhirl Marvo"))
        link = os.path.join(prefix, "dosdevices", "m:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(drive, link)
        self.addCleanup(os.remove, link)
        steam = os.path.join(self.places["ProgramFiles(x86)"], "Steam", "steamapps")
        os.makedirs(steam)
        vdf = os.path.join(steam, "libraryfolders.vdf")
        with open(vdf, "w", newline="\r\n") as f:
            f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"Path"\t\t"C:\\\\Nowhere"\n'
                    '\t\t"path"\t\t"M:\\\\Games\\\\SteamLibrary"\n\t}\n}\n')
        remembered = os.path.join(self.places["APPDATA"], "duzevuvivovu", "data-path.txt")

        # The search finds the library on M: and remembers it; the next
        # start takes it from there, without the list.
        found = "M:\\Games\\SteamLibrary\\steamapps\\common\\Finwhirl Marvo"
        for start in ("the search", "the remembered folder"):
            r = self.run_until_window("--no-music")
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""), start)
            with open(remembered, encoding="utf-8", newline="") as f:
                self.assertEqual(f.read(), TEMPLATE + found + "\n", start)
            if os.path.exists(vdf):
                os.remove(vdf)

        # An install under ProgramFiles comes before every Steam library.
        with open(vdf, "w") as f:
            f.write('"path" "M:\\\\Games\\\\SteamLibrary"\n')
        os.remove(remembered)
        pebblefizz = os.path.join(prefix, "drive_c", "Program Files", "Pebblefizz Games")
        shutil.copytree(self.data, os.path.join(pebblefizz, "Finwhirl Marvo"))
        self.addCleanup(shutil.rmtree, pebblefizz, True)
        r = self.run_until_window("--no-music")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        with open(remembered, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), TEMPLATE + "C:\\Program Files\\Pebblefizz Games\\Finwhirl Marvo\n")
        self.assertFalse(os.path.exists(os.path.join(self.prog_dir, "data-path.txt")))

    def test_music_library_by_its_windows_name(self):
        # A libopenmpt.dll beside the program that lacks an entry point, and
        # then none at all: music is off with one line, the game plays on.
        dll = os.path.join(self.prog_dir, "libopenmpt.dll")
        shutil.copy2(wine_e2e.STANDIN_OPENMPT, dll)
        lines = []
        for _ in range(2):
            r = self.run_until_window("--data", win_path(self.data))
            self.assertEqual((r.returncode, r.stdout), (0, b""))
            lines.append(r.stderr.decode(errors="replace"))
            if os.path.exists(dll):
                os.remove(dll)
        prefix = "music disabled: libopenmpt not available: "
        self.assertTrue(lines[0].startswith(prefix + "openmpt_module_get_duration_seconds: "), lines[0])
        self.assertTrue(lines[1].startswith(prefix) and "openmpt_module" not in lines[1], lines[1])
        for line in lines:
            self.assertTrue(line.endswith("\n") and line.count("\n") == 1, line)


if __name__ == "__main__":
    unittest.main()
