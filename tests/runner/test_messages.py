"""The window's messages: the engine sees each one first; the window keeps
its content filling the client area, follows DPI changes, focuses the
content and has the engine reload fonts."""
import unittest

from runner_harness import WineTestCase, run_runner

WM_SIZE = 0x0005
WM_ACTIVATE = 0x0006
WM_FONTCHANGE = 0x001D
WM_DPICHANGED = 0x02E0
PRIVATE_MESSAGE = 0x8123  # WM_APP + 0x123


def run_with(actions, claim=''):
    run = run_runner(env={'ZR_TEST_ACTIONS': actions + ',destroy',
                          'ZR_TEST_CLAIM': claim})
    assert run.exit_code == 0, run.describe()
    return run


def sent_results(run, message):
    return [e.int('result') for e in run.all('sent')
            if int(e['msg'], 16) == message]


def seen_by_engine(run, message):
    return [e for e in run.all('toplevel') if int(e['msg'], 16) == message]


class MessagesTest(WineTestCase):

    def test_content_follows_the_window_size(self):
        # (engine claims WM_SIZE, whether the view fills the new client area)
        for claim, follows in (('', True), ('0x0005=0', False)):
            with self.subTest(claim=claim):
                run = run_with('resize=900x640', claim)
                before = run.one('force_redraw')
                after = run.all('state')[-1]
                self.assertNotEqual(after.rect('client'),
                                    before.rect('client'))
                self.assertEqual(after.rect('rect')[2:],
                                 (before.rect('rect')[0] + 900,
                                  before.rect('rect')[1] + 640))
                expected = after.rect('client') if follows else \
                    before.rect('view_rect')
                self.assertEqual(after.rect('view_rect'), expected)
                self.assertTrue(seen_by_engine(run, WM_SIZE))

    def test_dpi_change_moves_to_the_suggested_rectangle(self):
        for claim, moves in (('', True), ('0x02e0=0', False)):
            with self.subTest(claim=claim):
                run = run_with('dpichanged=40:50:1040:850', claim)
                before = run.one('force_redraw')
                after = run.all('state')[-1]
                self.assertEqual(sent_results(run, WM_DPICHANGED), [0])
                if moves:
                    self.assertEqual(after.rect(), (40, 50, 1040, 850))
                    self.assertEqual(after.rect('view_rect'),
                                     after.rect('client'))
                else:
                    self.assertEqual(after.rect(), before.rect())

    def test_activation_focuses_the_content(self):
        for claim, focused in (('', '1'), ('0x0006=0', '0')):
            with self.subTest(claim=claim):
                run = run_with('activate', claim)
                before, after = run.all('state')[-2:]
                self.assertEqual(before['view_focused'], '0')
                self.assertEqual(after['view_focused'], focused)

    def test_font_change_reloads_fonts_then_goes_on(self):
        # (engine claims WM_FONTCHANGE, fonts reloaded)
        for claim, reloads in (('', True), ('0x001d=0', False)):
            with self.subTest(claim=claim):
                run = run_with('fontchange', claim)
                names = run.names()
                seen = [i for i, e in enumerate(run.events)
                        if e.name == 'toplevel'
                        and int(e['msg'], 16) == WM_FONTCHANGE]
                self.assertEqual(len(seen), 1)
                reloaded = [i for i, n in enumerate(names)
                            if n == 'reload_system_fonts']
                if reloads:
                    self.assertEqual(len(reloaded), 1)
                    self.assertGreater(reloaded[0], seen[0])
                    self.assertEqual(
                        run.events[reloaded[0]]['engine'], '1')
                else:
                    self.assertEqual(reloaded, [])
                self.assertEqual(sent_results(run, WM_FONTCHANGE), [0])

    def test_engine_result_is_the_window_result(self):
        # (engine's claim, result of sending the message to the window)
        for claim, result in (('', 0), ('0x8123=4660', 4660),
                              ('0x8123=-7', -7)):
            with self.subTest(claim=claim):
                run = run_with('send=0x8123', claim)
                self.assertEqual(sent_results(run, PRIVATE_MESSAGE), [result])
                self.assertEqual(len(seen_by_engine(run, PRIVATE_MESSAGE)), 1)

    def test_engine_sees_messages_only_while_it_exists(self):
        run = run_with('state')
        names = run.names()
        first_seen = names.index('toplevel')
        self.assertGreater(first_seen, names.index('controller_create'))
        last_seen = max(i for i, n in enumerate(names) if n == 'toplevel')
        self.assertLess(last_seen, names.index('controller_destroy'))


if __name__ == '__main__':
    unittest.main()
