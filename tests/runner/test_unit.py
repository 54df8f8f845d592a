"""The runner's routines and window class, tested directly under wine."""
import unittest

from runner_harness import WineTestCase, launch


class RunnerUnitTest(WineTestCase):

    def test_runner_unit_tests(self):
        run = launch('runner_unit_tests.exe')
        self.assertEqual(run.exit_code, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r'passed \d+ of \d+ checks')


if __name__ == '__main__':
    unittest.main()
