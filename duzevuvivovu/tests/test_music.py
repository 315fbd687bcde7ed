"""Music at the title screen, heard through SDL's "disk" audio driver: the
program's audio device (32-bit float stereo at 44100 Hz) is written to a
file. With the module-music library of this machine the title plays its
song, nearly every sample sounding; with --no-music every sample is zero.

A build that does not require the library (DUZE_REQUIRE_MUSIC_LIBRARY off)
skips the music case on a machine without it."""

import array
import math
import os
import subprocess
import sys
import time
import unittest

import e2e
from session import TITLE, ask_window_to_close

REQUIRED = os.environ.get("DUZE_REQUIRE_MUSIC_LIBRARY", "0") == "1"
RATE = 44100
# How long the title screen is listened to once its window shows.
LISTEN_SECONDS = 4.0


def read_samples(path):
    """The device's samples written by the disk driver: native-endian
    32-bit floats, left and right interleaved."""
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % samples.itemsize])
    return samples


def without_disk_driver_notice(err):
    """Standard error less the notice that SDL's disk driver writes when it
    opens (two lines: that it is in use, and the file's name)."""
    lines = err.splitlines(keepends=True)
    return "".join(line for line in lines
                   if not line.startswith(("CRITICAL: You are using the SDL disk i/o audio driver",
                                           "CRITICAL:  Writing to file [")))


def audible_share(samples):
    return sum(1 for s in samples if s != 0.0) / len(samples) if samples else 0.0


def listen_to_title(test, command, env, audio_file):
    """Starts the program with `command` on a display of its own and its
    sound going to `audio_file`, lets the title screen play, closes the
    window and gives the program's standard error (less the driver's
    notice) and the samples."""
    with e2e.Display() as d:
        proc = subprocess.Popen(command, env=d.env(dict(env, SDL_AUDIODRIVER="disk")),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(e2e.stop, proc)
        wid = e2e.find_window(proc.pid, d, proc=proc)
        test.assertEqual(e2e.window_title(wid, d), TITLE)
        time.sleep(LISTEN_SECONDS)
        ask_window_to_close(d, wid)
        out, err = proc.communicate(timeout=60)
    test.assertEqual((proc.returncode, out), (0, b""), err.decode(errors="replace"))
    return without_disk_driver_notice(err.decode(errors="replace")), read_samples(audio_file)


def assert_music(test, samples, system):
    """The samples hold music: seconds of them, finite and within full
    scale, nearly all non-zero and changing (not one held value)."""
    seconds = len(samples) / (2 * RATE)
    test.assertGreaterEqual(seconds, 2.0, "too little sound written")
    test.assertTrue(all(math.isfinite(s) and -1.0 <= s <= 1.0 for s in samples), "samples out of range")
    share = audible_share(samples)
    test.assertGreaterEqual(share, 0.8, f"{share:.1%} of the samples sound")
    test.assertGreater(len(set(samples)), 1000, "the sound does not change")
    print(f"{system}: {share:.1%} of {len(samples)} samples ({seconds:.1f} s) non-zero", file=sys.stderr)


def assert_silence(test, samples):
    test.assertGreaterEqual(len(samples) / (2 * RATE), 2.0, "too little sound written")
    test.assertEqual(audible_share(samples), 0.0)


class Music(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.data = e2e.make_install(os.path.join(self.tmp, "game"))
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "FINWHIRL_DATA")}

    def listen(self, *args):
        audio = os.path.join(self.tmp, "audio.f32")
        return listen_to_title(self, [self.exe, "--data", self.data, *args],
                               dict(self.env, SDL_DISKAUDIOFILE=audio), audio)

    def test_the_title_plays_its_music(self):
        err, samples = self.listen()
        if err.startswith("music disabled: ") and not REQUIRED:
            self.skipTest(err.strip())
        self.assertEqual(err, "")
        assert_music(self, samples, "linux")

    def test_no_music_is_silent(self):
        err, samples = self.listen("--no-music")
        self.assertEqual(err, "")
        assert_silence(self, samples)


if __name__ == "__main__":
    unittest.main()
