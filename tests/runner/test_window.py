"""The window: its DPI-scaled geometry, its content, and that it shows only at
the engine's first frame."""
import unittest

from runner_harness import WineTestCase, run_runner


class WindowTest(WineTestCase):

    def test_window_is_scaled_to_the_monitor_dpi(self):
        # LogPixels: the window's position and size in physical pixels, from
        # (10, 10) and 1280 x 720 logical pixels, truncated.
        cases = {
            96: (10, 10, 1280, 720),
            120: (12, 12, 1600, 900),
            144: (15, 15, 1920, 1080),
            168: (17, 17, 2240, 1260),
        }
        for dpi, (x, y, width, height) in cases.items():
            with self.subTest(dpi=dpi):
                run = run_runner(dpi=dpi)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual(run.one('dpi_for_monitor').int('dpi'), dpi)
                host = run.one('host_at_engine_create')
                self.assertEqual(host.rect(), (x, y, x + width, y + height))
                # The view controller gets the client area's size.
                client = host.rect('client')
                controller = run.one('controller_create')
                self.assertEqual(
                    (controller.int('width'), controller.int('height')),
                    (client[2] - client[0], client[3] - client[1]))

    def test_window_frame_title_and_icon(self):
        run = run_runner()
        host = run.one('host_at_engine_create')
        self.assertEqual(host.text('title'), b'zerano')
        self.assertEqual(host['overlapped'], '1')
        self.assertEqual(host['class_icon'], '1')

    def test_view_becomes_the_focused_content(self):
        run = run_runner()
        redraw = run.one('force_redraw')
        self.assertEqual(redraw['view_parent_is_host'], '1')
        client = redraw.rect('client')
        self.assertEqual(redraw.rect('view_rect'), client)
        self.assertEqual(redraw['view_focused'], '1')
        # The plug-ins were registered before the view was adopted, and the
        # frame callback set after it.
        names = run.names()
        self.assertLess(max(i for i, n in enumerate(names)
                            if n == 'plugin_registered'),
                        names.index('view_get_native_window'))
        self.assertLess(names.index('view_get_native_window'),
                        names.index('set_next_frame_callback'))

    def test_window_stays_hidden_until_the_first_frame(self):
        # "late": the engine draws its first frame once the host loops;
        # "early": while the view controller is made, before any callback.
        for frame in ('late', 'early'):
            with self.subTest(frame=frame):
                run = run_runner(env={'ZR_TEST_FRAME': frame})
                self.assertEqual(run.exit_code, 0, run.describe())
                names = run.names()
                callback_set = names.index('set_next_frame_callback')
                if frame == 'early':
                    first_frame = run.all('frame')[0]
                    self.assertEqual(first_frame['callback'], '0')
                    self.assertLess(names.index('frame'), callback_set)
                revealing = [e for e in run.all('frame')
                             if e['callback'] == '1']
                self.assertEqual(len(revealing), 1, run.describe())
                self.assertEqual(revealing[0]['visible'], '0')
                shown = run.one('after_frame_callback')
                self.assertEqual(shown['visible'], '1')
                self.assertEqual(shown.int('showcmd'), 1)  # SW_SHOWNORMAL
                # Every look at the window before that frame saw it hidden.
                shown_at = names.index('after_frame_callback')
                for event in run.events[:shown_at]:
                    if event.get('host') == '1':
                        self.assertEqual(event['visible'], '0', event.line)


if __name__ == '__main__':
    unittest.main()
