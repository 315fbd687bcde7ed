"""A monkey on the real program: for a bounded time, seeded random clicks,
right clicks, drags, double clicks, moves in and out of the window and
focus changes, half of them aimed at the game's buttons. Bursts of them
fall on each screen in turn: the title screen, a board with its dialogs,
the level-complete screen, the pet selection and the next board; between
two bursts a few fixed clicks move the game on to the next screen (when
the monkey has not left it somewhere else). The program must neither end
nor stop answering: whenever no frame has been written for a while, clicks
on the buttons that close every dialog must bring the pictures back.
Afterwards a board must be reached whose fixed step runs, and the program
must end with exit code 0 when its window closes.

The seed is DUZE_MONKEY_SEED when set; a failure names it."""

import os
import time
import unittest

import e2e
import session
from session import (CONTINUE, DIALOG_BUTTON, DIALOG_LEFT, DIALOG_RIGHT, EGG_SLOT, OPTIONS_BACK, OPTIONS_BUTTON,
                     OPTIONS_HELP, OPTIONS_OK, PET_CONTINUE, PET_SLOTS, QUIT_BUTTON, START_ADVENTURE, TITLE, Game,
                     OtherWindow)

SEED = int(os.environ.get("DUZE_MONKEY_SEED", "1234"))
STILL_SECONDS = 8

SHOP_SLOTS = [(x + 29, 30) for x in (18, 87, 144, 217, 290, 363, 436)]
HOT_SPOTS = [START_ADVENTURE, QUIT_BUTTON, OPTIONS_BUTTON, EGG_SLOT, CONTINUE, PET_CONTINUE, DIALOG_BUTTON,
             DIALOG_LEFT, DIALOG_RIGHT, OPTIONS_HELP, OPTIONS_BACK, OPTIONS_OK, *PET_SLOTS, *SHOP_SLOTS]
# Clicked in turn when the pictures stand still: each closes some dialog
# or moves some screen on (the first lights the title menu's Help).
UNSTICK = [("move", (465, 426)), ("move", (20, 460)), ("click", DIALOG_RIGHT), ("click", DIALOG_BUTTON),
           ("click", OPTIONS_OK), ("click", CONTINUE)]
# Clicked in turn to reach a running board from any screen.
TO_A_BOARD = [DIALOG_RIGHT, OPTIONS_OK, DIALOG_BUTTON, START_ADVENTURE, CONTINUE, *PET_SLOTS[:3], PET_CONTINUE,
              DIALOG_LEFT]


class Monkey(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))

    def test_random_input_over_every_screen(self):
        import random
        rng = random.Random(SEED)
        closing_dialogs = [DIALOG_RIGHT, DIALOG_BUTTON, OPTIONS_OK]
        phases = [
            ("from the title", [], [
                ("burst", 4),
                ("nudge", [DIALOG_RIGHT, START_ADVENTURE]),
                ("burst", 6),
            ]),
            ("from level 4 at its last egg piece", ["--level", "4", "--finish"], [
                ("burst", 3),
                ("nudge", closing_dialogs + [EGG_SLOT]),
                ("burst", 3),
                ("nudge", [CONTINUE] * 4),
                ("burst", 3),
                ("nudge", [DIALOG_RIGHT, *PET_SLOTS[:3], PET_CONTINUE, DIALOG_LEFT]),
                ("burst", 4),
            ]),
        ]
        for name, args, tour in phases:
            log = []
            try:
                with e2e.Display() as d:
                    self.phase(d, rng, args, tour, log)
            except Exception as e:
                raise AssertionError(f"monkey seed {SEED}, phase {name!r}, last actions {log[-12:]}: {e}") from e

    def phase(self, display, rng, args, tour, log):
        other = OtherWindow(display)
        self.addCleanup(other.close)
        state = {"game": self.start(display, rng, args)}

        def act(kind, point=None):
            game = state["game"]
            log.append((kind, point))
            x, y = point if point else (0, 0)
            if kind == "move":
                game.move(x, y)
            elif kind == "click":
                game.click(x, y)
            elif kind == "right":
                game.click(x, y, button=3)
            elif kind == "double":
                game.click(x, y)
                game.click(x, y)
            elif kind == "drag":
                game.move(x, y)
                e2e.xdotool(display, "mousedown", 1)
                for _ in range(rng.randint(1, 4)):
                    game.move(rng.randrange(0, 700), rng.randrange(0, 520))
                    time.sleep(rng.uniform(0.02, 0.2))
                e2e.xdotool(display, "mouseup", 1)
            elif kind == "focus":
                other.focus()
                time.sleep(rng.uniform(0.05, 0.4))
                game.focus()

        def random_action():
            if rng.random() < 0.5:
                x, y = rng.choice(HOT_SPOTS)
                point = (x + rng.randint(-8, 8), y + rng.randint(-6, 6))
            else:
                point = (rng.randrange(0, 640), rng.randrange(0, 480))
            r = rng.random()
            if r < 0.45:
                return "click", point
            if r < 0.65:
                return "move", point
            if r < 0.75:
                return "right", point
            if r < 0.83:
                return "drag", point
            if r < 0.90:
                return "double", point
            if r < 0.95:
                return "move", (rng.randrange(650, 700), rng.randrange(0, 520))  # out of the window
            return "focus", None

        def burst(seconds):
            end = time.time() + seconds
            last_change, last_seen = time.time(), self.seen(state["game"])
            while time.time() < end:
                game = state["game"]
                if not game.alive():
                    # A confirmed quit ends the program normally: start it again.
                    self.assertEqual(game.wait_end(), "")
                    state["game"] = self.start(display, rng, args)
                    last_change, last_seen = time.time(), self.seen(state["game"])
                    continue
                act(*random_action())
                time.sleep(rng.uniform(0.0, 0.15))
                seen = self.seen(game)
                if seen != last_seen:
                    last_change, last_seen = time.time(), seen
                elif time.time() - last_change > STILL_SECONDS:
                    self.unstick(game, act)
                    last_change, last_seen = time.time(), self.seen(game)

        for step, value in tour:
            if step == "burst":
                burst(value)
            else:
                for point in value:
                    if state["game"].alive():
                        act("click", point)
                        time.sleep(0.4)

        game = state["game"]
        if not game.alive():
            self.assertEqual(game.wait_end(), "")
            game = state["game"] = self.start(display, rng, args)
        self.reach_a_running_board(game, act)
        self.assertEqual(game.close(ask=rng.random() < 0.5), "")

    def start(self, display, rng, args):
        game = Game(self, display, self.data, *args, seed=rng.randrange(1, 2**31))
        game.focus()
        return game

    @staticmethod
    def seen(game):
        """What shows that the program goes on: the title and the frame
        written last."""
        if not game.alive():
            return None
        return game.title(), game.newest()

    def unstick(self, game, act):
        before = self.seen(game)
        for _ in range(3):
            for kind, point in UNSTICK:
                act(kind, point)
                deadline = time.time() + 1.0
                while time.time() < deadline:
                    if not game.alive() or self.seen(game) != before:
                        return
                    time.sleep(0.1)
        raise AssertionError("the program stopped answering: no frame and no title changed")

    def reach_a_running_board(self, game, act):
        """Clicks its way to a board and waits for its ticks to grow."""
        deadline = time.time() + 45
        while time.time() < deadline:
            for point in TO_A_BOARD:
                game.assert_running()
                if game.title().startswith(TITLE + " \u2014 tank"):
                    try:
                        game.wait_ticks(5, timeout=1.5)
                        return
                    except AssertionError:
                        pass
                act("click", point)
                time.sleep(0.3)
        raise AssertionError("no running board could be reached")


if __name__ == "__main__":
    unittest.main()
