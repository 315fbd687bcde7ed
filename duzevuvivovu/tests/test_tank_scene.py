"""The first level played with the mouse in the real program, from the
title screen: the tank, its two guppies and the food dropped by a click,
found in the dumped frames by the shapes that the test-data generator
draws.

The generator draws a fish as a creature and most other sprite cells as an
oval, each with a square eye of (30, 30, 30) whose side is an eighth of the
cell: 10 pixels for the 80 x 80 fish, 9 for the 72 x 72 coins and 5 for the
40 x 40 food pellets. A
backdrop is one colour with three rectangles of the inverse colour; the
title screen's and the tank's backdrops differ in colour."""

import os
import re
import subprocess
import unittest

import e2e

START_ADVENTURE = (465, 81)
LEVEL_TITLE = "DuzeVuvivovu \u2014 tank 1-1"

FISH_EYE, PELLET_EYE = 10, 5
# Below the menubar, where only the tank's own creatures are drawn.
WATER_TOP = 75
# A food pellet's eye lies at (12, 1) from the point pressed when it drops.
PELLET_EYE_FROM_PRESS = (12, 1)

# The middle band of a backdrop, clear of its rectangles, of the surface
# waves and of the tank's floor.
BAND_PROBES = [(x, 300) for x in range(40, 640, 80)]
# Two of the backdrop's rectangles (x, y, width, height).
BACKDROP_RECTS = [(256, 180, 80, 48), (448, 240, 80, 48)]

# Near-black grey pixels of the opaque frame, four bytes each.
DARK = re.compile(rb"[\x00-\x45]{3}\xff")


def eyes(png, top=WATER_TOP):
    """The solid near-black squares of the frame below `top`: (x, y, side)
    of each group of touching eye-coloured pixels that fills its bounding
    square."""
    width, height, rows, channels = png
    assert channels == 4
    dark = set()
    for y in range(top, height):
        row = rows[y]
        for m in DARK.finditer(row):
            if m.start() % 4:
                continue
            r, g, b = row[m.start():m.start() + 3]
            if max(r, g, b) - min(r, g, b) <= 24:
                dark.add((m.start() // 4, y))
    found = []
    while dark:
        todo = [dark.pop()]
        group = list(todo)
        while todo:
            x, y = todo.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in dark:
                    dark.remove(n)
                    todo.append(n)
                    group.append(n)
        xs = [p[0] for p in group]
        ys = [p[1] for p in group]
        w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        if w == h and len(group) == w * h:
            found.append((min(xs), min(ys), w))
    return sorted(found)


def of_side(found, side):
    return [(x, y) for x, y, s in found if s == side]


def near(colour, other, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour[:3], other[:3]))


def band_colour(png):
    """The colour most of the backdrop's middle band shows."""
    seen = [e2e.pixel(png, x, y)[:3] for x, y in BAND_PROBES]
    return max(set(seen), key=seen.count)


def shows_backdrop(png):
    """Whether most of two of the backdrop's rectangles show the inverse of
    its band's colour: the backdrop, though creatures may cover some of it."""
    inverse = tuple(255 - c for c in band_colour(png))
    points = [(x + dx, y + dy) for x, y, w, h in BACKDROP_RECTS
              for dx in range(4, w, 8) for dy in range(4, h, 8)]
    hits = sum(near(e2e.pixel(png, x, y), inverse) for x, y in points)
    return 2 * hits > len(points)


class TankScene(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        self.dumps = os.path.join(self.tmp, "frames")

    def board_frame(self, predicate, what, after=0, every=False, timeout=20):
        """A board frame past tick `after` for which `predicate` holds: the
        newest one, or with `every` the first in tick order (every dumped
        frame is looked at, so that one shown only briefly is not missed).
        Gives (tick, decoded frame, its eyes)."""
        checked = set()

        def check():
            frames = [f for f in e2e.dumped_frames(self.dumps) if f[0] > after and f not in checked]
            if not frames:
                return None
            frame = frames[0] if every else frames[-1]
            png = e2e.read_png_if_whole(frame[1])
            if png is None:
                return None
            checked.add(frame)
            found = eyes(png)
            return (frame[0], png, found) if predicate(png, found) else None

        return e2e.wait_for(check, timeout=timeout, interval=0.02, what=what)

    def test_a_level_started_from_the_title_shows_the_tank_its_guppies_and_dropped_food(self):
        with e2e.Display() as d:
            proc = subprocess.Popen(
                [self.exe, "--data", self.data, "--no-music", "--dump-frames", self.dumps],
                env=d.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(e2e.stop, proc)
            wid = e2e.find_window(proc.pid, d, proc=proc)
            e2e.focus_window(d, wid)
            title_screen = e2e.wait_for_png(os.path.join(self.dumps, "00000000.png"), lambda png: True,
                                            what="the title screen")
            self.assertTrue(shows_backdrop(title_screen))

            e2e.click(d, wid, *START_ADVENTURE)
            e2e.wait_for(lambda: e2e.window_title(wid, d) == LEVEL_TITLE, what="the level's title")

            # The tank's backdrop, not the title screen's, with both guppies
            # swimming in it.
            def tank_with_two_guppies(png, found):
                return shows_backdrop(png) and len(of_side(found, FISH_EYE)) == 2

            tick, tank, found = self.board_frame(tank_with_two_guppies, "the tank with two guppies")
            self.assertGreater(tick, 0)
            self.assertFalse(near(band_colour(tank), band_colour(title_screen)))
            fish = of_side(found, FISH_EYE)

            # The guppies swim: a later frame shows them elsewhere.
            tick, tank, found = self.board_frame(
                lambda png, f: len(of_side(f, FISH_EYE)) == 2 and of_side(f, FISH_EYE) != fish,
                "the guppies elsewhere", after=tick + 20)

            # A press in the water, away from every creature, drops a pellet
            # there, which falls from there, maybe drifting a little sideways.
            def distance(point, others):
                return min((abs(point[0] - x) + abs(point[1] - y) for x, y, _ in others), default=9999)

            press = max(((x, y) for x in range(80, 560, 40) for y in range(140, 340, 40)),
                        key=lambda p: distance(p, found))
            expected = (press[0] + PELLET_EYE_FROM_PRESS[0], press[1] + PELLET_EYE_FROM_PRESS[1])

            def pellet_near_the_press(png, found):
                return any(abs(x - expected[0]) <= 40 and expected[1] - 20 <= y <= expected[1] + 120
                           for x, y in of_side(found, PELLET_EYE))

            self.assertFalse(pellet_near_the_press(tank, found))
            before = e2e.dumped_frames(self.dumps)[-1][0]
            e2e.click(d, wid, *press)
            self.board_frame(pellet_near_the_press, f"a food pellet dropped at {press}", after=before,
                             every=True)

            e2e.close_window(d, wid)
            out, err = proc.communicate(timeout=20)
            self.assertEqual((proc.returncode, out, err), (0, b"", b""))


if __name__ == "__main__":
    unittest.main()
