"""Start-up, the message loop and the end: exit codes, failures of the
engine, and when the window, the engine and the window class go."""
import unittest

from runner_harness import WineTestCase, run_runner

FAILURE_TEXT = 'Failed to create view controller.'


class LifecycleTest(WineTestCase):

    def test_destroying_the_window_ends_the_program_with_0(self):
        run = run_runner()
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertNotIn(FAILURE_TEXT, run.stderr)
        # COM is initialised for the thread before the engine comes up.
        self.assertEqual(run.one('engine_create')['apartment'], 'sta')
        names = run.names()
        self.assertIn('loop_turn', names)
        # The window's destruction destroys the controller (with its engine)
        # while the class is still registered ...
        destroyed = run.one('controller_destroy')
        self.assertEqual(destroyed['host_class_registered'], '1')
        self.assertLess(names.index('action'),
                        names.index('controller_destroy'))
        # ... which is unregistered only with the window object, after the
        # loop; COM was uninitialised.
        detach = run.one('detach')
        self.assertEqual(detach['host_exists'], '0')
        self.assertEqual(detach['host_class_registered'], '0')
        self.assertEqual(detach['apartment'], 'none')

    def test_engine_failures_end_the_program_with_1(self):
        # (failing step, whether the engine layer reports the view controller
        # as not made)
        for fail, reported in (('engine', True), ('controller', True),
                               ('view', False)):
            with self.subTest(fail=fail):
                run = run_runner(env={'ZR_TEST_FAIL': fail})
                self.assertEqual(run.exit_code, 1, run.describe())
                self.assertEqual(FAILURE_TEXT in run.stderr, reported,
                                 run.stderr)
                names = run.names()
                self.assertIn('controller_create', names)
                # No message loop, nothing shown, no frame callback.
                self.assertNotIn('loop_turn', names)
                self.assertNotIn('set_next_frame_callback', names)
                for event in run.events:
                    if event.get('host') == '1':
                        self.assertEqual(event['visible'], '0', event.line)
                # The hidden window and the class went with the window
                # object; COM stays initialised.
                detach = run.one('detach')
                self.assertEqual(detach['host_exists'], '0')
                self.assertEqual(detach['host_class_registered'], '0')
                self.assertEqual(detach['apartment'], 'sta')

    def test_held_controller_is_destroyed_with_the_window_object(self):
        # A controller without a view is held until the window object goes,
        # and destroyed before its window.
        run = run_runner(env={'ZR_TEST_FAIL': 'view'})
        self.assertEqual(run.exit_code, 1, run.describe())
        destroyed = run.one('controller_destroy')
        self.assertEqual(destroyed['host_exists'], '1')
        self.assertEqual(destroyed['host_class_registered'], '1')


if __name__ == '__main__':
    unittest.main()
