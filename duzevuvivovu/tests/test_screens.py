"""The screens between levels in the real program on a generated install:
the level-complete screen reached by buying the last egg piece, the pet
selection that follows it once four pets are found, pets chosen by clicking,
the question for fewer pets, and the next level started from there."""

import os
import subprocess
import time
import unittest

import e2e
from session import shows_text, text_width

TITLE_YELLOW = (255, 200, 0, 255)
WHITE = (255, 255, 255, 255)
BUTTON_LABEL = (255, 255, 100, 255)

# The generator's fonts: glyphs for the bytes 32 to 126, each `size` high,
# advancing size // 2 + byte % 3 + 1, their letters drawn in the columns
# before the last; the pair "AV" kerned by -1; ascent `size`, padding
# size // 5.
SCREEN_TITLE_SIZE = 17  # "data/JungleFever17outline.txt"
NAME_SIZE = 15          # "data/JungleFever15outline.txt"
SMALL_SIZE = 8          # "data/Pix118.txt"
BUTTON_SIZE = 12        # "data/JungleFever12outline.txt"


def centred(size, text, baseline, colour):
    """A text centred on the screen: (size, text, x, top, colour)."""
    return size, text, (650 - text_width(size, text)) // 2 - 3, baseline - size, colour


def shows(png, size, text, x, top, colour):
    return shows_text(png, size, text, x, top + size // 2, colour)


class Screens(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        self.dumps = os.path.join(self.tmp, "frames")

    def start(self, display, *args):
        proc = subprocess.Popen(
            [self.exe, *args, "--seed", "7", "--dump-frames", self.dumps, "--data", self.data],
            env=display.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, e2e.find_window(proc.pid, display, proc=proc)

    def screen_frame(self):
        """The last frame dumped off the board (every one is named by 0), or
        None while it is missing or being written."""
        try:
            return e2e.read_png(os.path.join(self.dumps, "00000000.png"))
        except Exception:  # not there yet, or caught half written
            return None

    def wait_texts(self, what, texts, timeout=20):
        """Waits for a screen frame that shows every text of `texts`."""
        def shown():
            png = self.screen_frame()
            return png is not None and all(shows(png, *t) for t in texts)
        e2e.wait_for(shown, timeout=timeout, what=what)

    def more_pets_label(self, text):
        return centred(SMALL_SIZE, text, 75, WHITE)

    def wait_title(self, display, wid, title, timeout=20, action=None):
        def reached():
            if action:
                action()
            return e2e.window_title(wid, display) == title
        e2e.wait_for(reached, timeout=timeout, interval=0.3, what=f"the title {title!r}")

    def finish(self, display, proc, wid):
        e2e.close_window(display, wid)
        out, err = proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))

    def test_level_complete_then_pet_selection_then_the_next_level(self):
        with e2e.Display() as d:
            proc, wid = self.start(d, "--level", "4", "--finish")
            # The window opens under the plain title; the first frame names the level.
            self.wait_title(d, wid, "DuzeVuvivovu \u2014 tank 1-4")

            # The third egg piece (bar slot 6) ends the level.
            self.wait_title(d, wid, "DuzeVuvivovu", action=lambda: e2e.click(d, wid, 465, 30))

            # "You have found:", then, once the egg has burst, ZEZOR's name.
            self.wait_texts("the level-complete title",
                            [(SCREEN_TITLE_SIZE, "You have found:", 215, 25 - SCREEN_TITLE_SIZE, TITLE_YELLOW)])
            self.wait_texts("the pet's name", [centred(NAME_SIZE, "ZEZOR the Momma Fish", 260, TITLE_YELLOW)])

            # Continue, clicked until it is taken: the pet selection, with
            # three pets to choose.
            def try_continue():
                e2e.click(d, wid, 318, 459)
                png = self.screen_frame()
                return png is not None and shows(png, *self.more_pets_label("Choose 3 more pets"))
            e2e.wait_for(try_continue, timeout=20, interval=0.3, what="the pet selection")
            self.assertEqual(e2e.window_title(wid, d), "DuzeVuvivovu")

            # Each click on a found pet chooses it.
            e2e.click(d, wid, 70, 80)  # DEVUZU
            self.wait_texts("two more pets", [self.more_pets_label("Choose 2 more pets")])
            e2e.click(d, wid, 70, 165)  # VARA
            self.wait_texts("one more pet", [self.more_pets_label("Choose 1 more pet")])
            e2e.click(d, wid, 70, 250)  # DUROR
            label = self.more_pets_label("Choose 1 more pet")
            e2e.wait_for(lambda: (png := self.screen_frame()) and not shows(png, *label), what="the label gone")

            # Continue with three pets starts the last level of the tank.
            self.wait_title(d, wid, "DuzeVuvivovu \u2014 tank 1-5", action=lambda: e2e.click(d, wid, 318, 264))
            self.finish(d, proc, wid)

    def test_pet_selection_first_and_its_question_for_fewer_pets(self):
        with e2e.Display() as d:
            proc, wid = self.start(d, "--level", "6")
            self.assertEqual(e2e.window_title(wid, d), "DuzeVuvivovu")
            self.wait_texts("the pet selection", [
                (SCREEN_TITLE_SIZE, "Choose Your Pets", 215, 25 - SCREEN_TITLE_SIZE, TITLE_YELLOW),
                self.more_pets_label("Choose 3 more pets"),
            ])

            e2e.click(d, wid, 70, 415)  # VOZO
            e2e.click(d, wid, 70, 165)  # VARA
            self.wait_texts("one more pet", [self.more_pets_label("Choose 1 more pet")])

            # Continue with two pets asks first; the question's YES label
            # stands by the button label rule in its button at (179, 283).
            yes_w = text_width(BUTTON_SIZE, "YES")
            yes_label = (BUTTON_SIZE, "YES", 179 + (134 - yes_w) // 2 - 2, 283 + (33 + 7) // 2 - BUTTON_SIZE,
                         BUTTON_LABEL)
            e2e.click(d, wid, 318, 264)
            self.wait_texts("the question", [yes_label])

            # NO closes it and the choice goes on.
            e2e.click(d, wid, 388, 299)
            e2e.wait_for(lambda: (png := self.screen_frame()) and not shows(png, *yes_label),
                         what="the question closed")
            time.sleep(0.3)
            self.assertEqual(e2e.window_title(wid, d), "DuzeVuvivovu")

            # Asked again, YES starts tank 2 with the two pets.
            e2e.click(d, wid, 318, 264)
            self.wait_texts("the question again", [yes_label])
            self.wait_title(d, wid, "DuzeVuvivovu \u2014 tank 2-1", action=lambda: e2e.click(d, wid, 246, 299))
            self.finish(d, proc, wid)


if __name__ == "__main__":
    unittest.main()
