"""The title screen of the real program on a generated install: its main
menu and its quit dialog drawn into the dumped frames, their buttons lit
under the pointer and answering clicks, a game started from "Start
Adventure" and the program ended through the quit dialog.

Frames off the board are all dumped as 00000000.png, each changed frame
replacing the last, so every step waits for that file to show what it
expects."""

import os
import subprocess
import time
import unittest

import e2e

TITLE = "DuzeVuvivovu"
LEVEL_TITLE = "DuzeVuvivovu \u2014 tank 1-1"

# The main menu's buttons (x, y, width, height).
START = (357, 48, 217, 66)
OPTIONS = (325, 412, 92, 29)
HELP = (419, 412, 93, 29)
QUIT = (514, 412, 89, 29)

# The quit dialog stands at (143, 142), 348 wide. The generated
# "IMAGE_DIALOG" is 300 high, so the one-line body leaves it at its least
# height, 2 x 300 / 3 + 10 = 210, and its buttons lie 73 below that.
DIALOG_QUIT = (179, 283, 134, 33)
DIALOG_CANCEL = (321, 283, 134, 33)

# A place over no button.
NEUTRAL = (20, 460)


def inner(rect):
    """A point on a button's picture, near its left end: clear of its
    centred label."""
    x, y, w, h = rect
    return x + 10, y + h // 2


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


START_PROBE = inner(START)
HELP_PROBE = inner(HELP)
# These two lie over no button of the menu under the dialog.
DIALOG_QUIT_PROBE = inner(DIALOG_QUIT)
DIALOG_CANCEL_PROBE = inner(DIALOG_CANCEL)
# Points on the dialog's panel, clear of its texts and buttons.
DIALOG_PROBES = [(170, 250), (465, 250), (317, 335), (250, 230)]
DIALOG = (143, 142, 348, 210)
DIALOG_TOP = (143, 142, 348, 40)

# The main menu's speech bubble, which shows the tip of a big button.
BUBBLE = (45, 20, 260, 100)

# Text colours. The generated glyphs are white, so drawn text takes exactly
# its colour: the big buttons' labels, idle and lit; the tips; the dialogs'
# titles, bodies and button labels.
LABEL_IDLE = (255, 240, 0)
LABEL_LIT = (200, 200, 255)
TIP_TEXT = (0, 0, 100)
DIALOG_TITLE = (255, 200, 0)
DIALOG_BODY = (255, 255, 255)
BUTTON_LABEL = (255, 255, 100)


def colours(png, points):
    return [e2e.pixel(png, x, y) for x, y in points]


def count(png, rect, colour):
    """The number of pixels of the colour inside the rectangle."""
    x0, y0, w, h = rect
    want = bytes(colour) + b"\xff"
    total = 0
    for row in png[2][y0:y0 + h]:
        part = row[4 * x0:4 * (x0 + w)]
        total += sum(part[i:i + 4] == want for i in range(0, len(part), 4))
    return total


class TitleMenu(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        self.dumps = os.path.join(self.tmp, "frames")
        self.title_frame = os.path.join(self.dumps, "00000000.png")

    def start(self, display):
        """The program on its title screen, focused, with the pointer over
        no button: the process, its window and the menu's frame."""
        proc = subprocess.Popen(
            [self.exe, "--data", self.data, "--no-music", "--dump-frames", self.dumps],
            env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(e2e.stop, proc)
        wid = e2e.find_window(proc.pid, display, proc=proc)
        self.assertEqual(e2e.window_title(wid, display), TITLE)
        e2e.focus_window(display, wid)
        self.move(display, wid, NEUTRAL)
        menu = e2e.wait_for_png(self.title_frame, lambda png: True, what="the title screen's frame")
        self.assertEqual(menu[:2], (640, 480))
        return proc, wid, menu

    def move(self, display, wid, point):
        e2e.xdotool(display, "mousemove", "--window", wid, *point)

    def frame_where(self, predicate, what):
        return e2e.wait_for_png(self.title_frame, predicate, what=what)

    def test_start_adventure_lights_up_under_the_pointer_and_starts_tank_1_level_1(self):
        with e2e.Display() as d:
            proc, wid, menu = self.start(d)
            idle = e2e.pixel(menu, *START_PROBE)
            label = count(menu, START, LABEL_IDLE)
            self.assertGreater(label, 0)
            self.assertEqual(count(menu, BUBBLE, TIP_TEXT), 0)

            # Hovered, the button shows its picture and its label in the lit
            # colour, and the bubble its tip; held down, the other picture.
            self.move(d, wid, START_PROBE)
            hovered = self.frame_where(lambda png: e2e.pixel(png, *START_PROBE) != idle,
                                       "Start Adventure lit under the pointer")
            self.assertEqual((count(hovered, START, LABEL_LIT), count(hovered, START, LABEL_IDLE)),
                             (label, 0))
            self.assertGreater(count(hovered, BUBBLE, TIP_TEXT), 0)
            lit = e2e.pixel(hovered, *START_PROBE)
            e2e.xdotool(d, "mousedown", 1)
            self.frame_where(lambda png: e2e.pixel(png, *START_PROBE) not in (idle, lit),
                             "Start Adventure pressed")
            self.assertEqual(e2e.window_title(wid, d), TITLE)

            # The release starts the adventure at its first level.
            e2e.xdotool(d, "mouseup", 1)
            e2e.wait_for(lambda: e2e.window_title(wid, d) == LEVEL_TITLE, what="the level's title")
            e2e.wait_for(lambda: any(n > 0 for n, _ in e2e.dumped_frames(self.dumps)),
                         what="frames of the running board")

            e2e.close_window(d, wid)
            out, err = proc.communicate(timeout=20)
            self.assertEqual((proc.returncode, out, err), (0, b"", b""))

    def test_quit_opens_a_dialog_that_cancels_and_then_ends_the_program(self):
        with e2e.Display() as d:
            proc, wid, menu = self.start(d)
            before = colours(menu, DIALOG_PROBES)

            def dialog_shown(png):
                return all(a != b for a, b in zip(colours(png, DIALOG_PROBES), before))

            def menu_as_before(png):
                return png[2] == menu[2]

            # "Options" and "Help" do nothing on this screen, though Help
            # lights up under the pointer.
            e2e.click(d, wid, *centre(OPTIONS))
            e2e.click(d, wid, *HELP_PROBE)
            help_idle = e2e.pixel(menu, *HELP_PROBE)
            self.frame_where(lambda png: e2e.pixel(png, *HELP_PROBE) != help_idle, "Help lit")
            self.move(d, wid, NEUTRAL)
            self.frame_where(menu_as_before, "the menu as it was")
            self.assertEqual(e2e.window_title(wid, d), TITLE)

            # "Quit" asks first; CANCEL closes the dialog and leaves the menu
            # as it was (the pointer stays on CANCEL, over no menu button).
            e2e.click(d, wid, *centre(QUIT))
            dialog = self.frame_where(dialog_shown, "the quit dialog")
            self.assertEqual(e2e.window_title(wid, d), TITLE)
            self.assertGreater(count(dialog, DIALOG_TOP, DIALOG_TITLE), 0)
            self.assertGreater(count(dialog, DIALOG, DIALOG_BODY), 0)
            # QUIT first, then the longer CANCEL.
            quit_label = count(dialog, DIALOG_QUIT, BUTTON_LABEL)
            self.assertGreater(quit_label, 0)
            self.assertGreater(count(dialog, DIALOG_CANCEL, BUTTON_LABEL), quit_label)
            e2e.click(d, wid, *DIALOG_CANCEL_PROBE)
            self.frame_where(menu_as_before, "the menu without the dialog")
            self.assertEqual(e2e.window_title(wid, d), TITLE)

            # Asked again: a button acts on the release over it, so CANCEL
            # pressed and released beside it leaves the dialog open...
            e2e.click(d, wid, *centre(QUIT))
            dialog = self.frame_where(dialog_shown, "the quit dialog again")
            cancel_idle = e2e.pixel(dialog, *DIALOG_CANCEL_PROBE)
            self.move(d, wid, DIALOG_CANCEL_PROBE)
            e2e.xdotool(d, "mousedown", 1)
            self.frame_where(lambda png: dialog_shown(png)
                             and e2e.pixel(png, *DIALOG_CANCEL_PROBE) != cancel_idle,
                             "CANCEL pressed")
            self.move(d, wid, NEUTRAL)
            self.frame_where(lambda png: dialog_shown(png)
                             and e2e.pixel(png, *DIALOG_CANCEL_PROBE) == cancel_idle,
                             "CANCEL no longer under the pointer")
            e2e.xdotool(d, "mouseup", 1)
            # No frame shows the release taken beside the button; a pause
            # keeps the next move out of the frame that takes it.
            time.sleep(0.3)

            # ...and QUIT ends the program normally. (Had that release
            # cancelled, this click would fall on the bare menu.)
            e2e.click(d, wid, *DIALOG_QUIT_PROBE)
            try:
                out, err = proc.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                self.fail("the program did not end after QUIT")
            self.assertEqual((proc.returncode, out, err), (0, b"", b""))


if __name__ == "__main__":
    unittest.main()
