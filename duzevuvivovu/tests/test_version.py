"""--version answers before anything else, wherever it stands."""

import unittest

import e2e


class Version(unittest.TestCase):
    def test_version_anywhere(self):
        for args in (["--version"], ["--data", "/nonexistent", "--version"], ["--seed", "--version"]):
            r = e2e.run([e2e.EXE, *args])
            self.assertEqual(r.returncode, 0, args)
            self.assertEqual(r.stdout, b"duzevuvivovu 0.1.0\n", args)


if __name__ == "__main__":
    unittest.main()
