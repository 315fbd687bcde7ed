"""Start-up after the data folder: the manifest, the images, the sounds, the
music library and the sprite sheets, with the real program on generated
installs. Runs that stop at start-up end before a window would open; runs
that start get a private display, and their window is closed once it
appears."""

import os
import re
import shutil
import socket
import subprocess
import unittest

import e2e


def bind_socket(path):
    """A UNIX socket bound at `path`; its name stays after it is closed."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.bind(path)


class Startup(unittest.TestCase):
    def setUp(self):
        self.tmp = os.path.realpath(e2e.temp_dir(self))
        self.exe = e2e.private_exe(self.tmp)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "FINWHIRL_DATA")}

    def install(self, *args):
        return e2e.make_install(os.path.join(self.tmp, "game"), *args)

    def start(self, data, *args, env=None):
        return e2e.run([self.exe, "--data", data, *args], env=env or self.env)

    def start_windowed(self, data, *args, env=None):
        return e2e.run_windowed([self.exe, "--data", data, *args], env or self.env)

    def assert_ends(self, r, code, stderr):
        self.assertEqual((r.returncode, r.stderr.decode()), (code, stderr))
        self.assertEqual(r.stdout, b"")

    def test_a_manifest_that_does_not_read_or_parse_stops_with_101(self):
        data = self.install("--broken-manifest")
        self.assert_ends(self.start(data, "--no-music"), 101,
                         'parse resources.xml: MissingAttr { line: 4, tag: "Image", attr: "path" }\n')
        with open(os.path.join(data, "properties", "resources.xml"), "wb") as f:
            f.write(b"<ResourceManifest>\xff</ResourceManifest>\n")
        self.assert_ends(self.start(data, "--no-music"), 101,
                         "read resources.xml: stream did not contain valid UTF-8\n")

    def test_an_image_that_does_not_load_stops_with_101(self):
        data = self.install("--broken-image")
        path = os.path.join(data, "images", "food.png")
        self.assert_ends(self.start(data, "--no-music"), 101,
                         f'load images: Decode {{ path: "{path}", '
                         'source: Format("unrecognised image format") }\n')

    def test_pipes_and_sockets_in_place_of_the_manifest_or_an_image_stop_at_once(self):
        # A pipe is a file that cannot be read, not one to wait for; a socket
        # does not even open: both stop start-up at once with the same line.
        data = self.install()
        manifest = os.path.join(data, "properties", "resources.xml")
        image = os.path.join(data, "images", "food.png")
        os.rename(manifest, manifest + ".kept")
        for kind, make in (("pipe", os.mkfifo), ("socket", bind_socket)):
            with self.subTest(kind):
                make(manifest)
                self.assert_ends(self.start(data, "--no-music"), 101, "read resources.xml: not a regular file\n")
                os.remove(manifest)
        os.rename(manifest + ".kept", manifest)
        os.rename(image, image + ".kept")
        for kind, make in (("pipe", os.mkfifo), ("socket", bind_socket)):
            with self.subTest(kind):
                make(image)
                self.assert_ends(self.start(data, "--no-music"), 101,
                                 f'load images: Decode {{ path: "{image}", source: Io("not a regular file") }}\n')
                os.remove(image)

    def test_with_a_display_a_failing_start_writes_the_same_lines(self):
        # The window may open while the data loads; what a failed loading
        # writes, and its exit code, stay the same.
        data = self.install("--broken-image", "--without-entry", "IMAGE_ZZZ")
        path = os.path.join(data, "images", "food.png")
        with e2e.Display() as d:
            r = self.start(data, env=dict(self.env, DISPLAY=d.name, SDL_AUDIODRIVER="dummy"))
        self.assert_ends(r, 101, f'load images: Decode {{ path: "{path}", '
                                 'source: Format("unrecognised image format") }\n')

    def test_many_small_files_of_huge_pictures_stop_at_the_image_memory_budget(self):
        # 73 single-colour PNGs of 3500 x 3500 pixels: a few kilobytes each on
        # disk, 49 MB each decoded; the budget runs out after about twenty.
        data = self.install("--huge-images", "73")
        r = self.start(data, "--no-music")
        self.assertEqual(r.returncode, 101, r.stderr.decode())
        self.assertEqual(r.stdout, b"")
        self.assertRegex(r.stderr.decode(),
                         r'^load images: Decode \{ path: "' + re.escape(os.path.join(data, "images")) +
                         r'/huge(\d+)\.png", source: Limit\("the images decoded so far exceed the image '
                         r'memory budget of 1073741824 bytes"\) \}\n$')

    def test_missing_sheet_images_are_named_in_table_order_and_start_up_goes_on(self):
        data = self.install("--without-entry", "IMAGE_PEARL", "--without-entry", "IMAGE_ZZZ")
        self.assert_ends(self.start_windowed(data, "--no-music"), 0,
                         "warning: missing IMAGE_ZZZ\nwarning: missing IMAGE_PEARL\n")

    def test_missing_sounds_and_modules_are_passed_over_silently(self):
        data = self.install("--without", "sounds/hatch.au", "--without", "music/Alien.mo3",
                            "--without", "music/Finwh2.mo3")
        self.assert_ends(self.start_windowed(data, "--no-music"), 0, "")

    def test_no_music_keeps_the_music_library_unloaded(self):
        data = self.install()
        # A stand-in library without the entry points comes first on the
        # search path, so loading the real one fails and says so.
        cc = shutil.which("cc")
        if cc is None:
            self.skipTest("no C compiler for the stand-in library")
        lib_dir = os.path.join(self.tmp, "lib")
        os.makedirs(lib_dir)
        source = os.path.join(lib_dir, "empty.c")
        with open(source, "w") as f:
            f.write("int finwhirl_stand_in;\n")
        subprocess.run([cc, "-shared", "-fPIC", "-o", os.path.join(lib_dir, "libopenmpt.so.0"), source],
                       check=True)
        env = dict(self.env, LD_LIBRARY_PATH=lib_dir)

        r = self.start_windowed(data, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("music disabled: libopenmpt not available: "), lines)

        self.assert_ends(self.start_windowed(data, "--no-music", env=env), 0, "")


if __name__ == "__main__":
    unittest.main()
