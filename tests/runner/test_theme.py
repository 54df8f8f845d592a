"""The title bar follows the user's app mode ("AppsUseLightTheme")."""
import unittest

from runner_harness import WineTestCase, run_runner

DARK_MODE_ATTRIBUTE = 20  # DWMWA_USE_IMMERSIVE_DARK_MODE
COLORIZATION_CHANGED = 0x0320


def dark_mode_requests(run):
    """The dark flags the runner set on its own window, in order."""
    requests = []
    for event in run.all('dwm_set_attribute'):
        if event.int('attribute') == DARK_MODE_ATTRIBUTE:
            assert event['own_window'] == '1', event.line
            assert event.int('size') == 4, event.line
            requests.append(event.int('value'))
    return requests


class TitleBarThemeTest(WineTestCase):

    def assert_recorded(self, run):
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertEqual(run.one('attach')['dwm_hook'], '1',
                         'the engine could not watch the title bar')

    def test_app_mode_at_start(self):
        # AppsUseLightTheme: the dark flags asked for (none when the value
        # is missing).
        for theme, expected in (('0', [1]), ('1', [0]), ('none', [])):
            with self.subTest(theme=theme):
                run = run_runner(theme=theme)
                self.assert_recorded(run)
                self.assertEqual(dark_mode_requests(run), expected)
                # Asked for on the new window, before the engine came up.
                if expected:
                    names = run.names()
                    self.assertLess(names.index('dwm_set_attribute'),
                                    names.index('engine_create'))
                    first = run.all('dwm_set_attribute')[0]
                    self.assertEqual(first.text('title'), b'zerano')

    def test_app_mode_change_follows_at_the_colorization_message(self):
        # (mode at start, mode set before the colourisation message, what the
        # engine claims, the dark flags asked for)
        cases = [
            ('1', '0', '', [0, 1]),
            ('0', '1', '', [1, 0]),
            ('none', '0', '', [1]),
            ('0', 'none', '', [1]),
            # The engine sees the message first; when it takes it, the runner
            # does nothing.
            ('1', '0', '0x0320=0', [0]),
        ]
        for start, changed, claim, expected in cases:
            with self.subTest(start=start, changed=changed, claim=claim):
                run = run_runner(theme=start, env={
                    'ZR_TEST_ACTIONS': 'theme=%s,destroy' % changed,
                    'ZR_TEST_CLAIM': claim})
                self.assert_recorded(run)
                self.assertEqual(dark_mode_requests(run), expected)
                sent = [e for e in run.all('sent')
                        if int(e['msg'], 16) == COLORIZATION_CHANGED]
                self.assertEqual([e.int('result') for e in sent], [0])


if __name__ == '__main__':
    unittest.main()
