"""The command line reaches the engine as the entry's UTF-8 arguments."""
import unittest

from runner_harness import WineTestCase, run_runner


def engine_arguments(run):
    created = run.one('engine_create')
    count = created.int('argc')
    return [created.text('arg%d' % i) for i in range(count)]


class ArgumentsTest(WineTestCase):

    def test_arguments_reach_the_engine(self):
        # (what follows the program's path on the command line, the arguments
        # the engine must get)
        cases = [
            (None, []),
            ('', []),
            ('a "b c"', [b'a', b'b c']),
            # Windows rules: backslashes count only before a quote.
            (r'C:\dir\ "d e\\" say \"hi\"',
             [b'C:\\dir\\', b'd e\\', b'say', b'"hi"']),
            ('\u00e9t\u00e9 \u4e2d\u6587 \U0001F600',
             ['\u00e9t\u00e9'.encode(), '\u4e2d\u6587'.encode(),
              '\U0001F600'.encode()]),
            # An argument that is not valid UTF-16 keeps its place, empty.
            ('a \ud800 b', [b'a', b'', b'b']),
            ('"x\udc00y" last', [b'', b'last']),
            # The longest argument a command line can carry arrives whole.
            ('x' * 32000, [b'x' * 32000]),
        ]
        for tail, expected in cases:
            with self.subTest(tail=tail if tail is None or len(tail) < 40
                              else tail[:20] + '...'):
                run = run_runner(tail)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual(engine_arguments(run), expected)

    def test_project_names_the_files_in_data(self):
        run = run_runner('ignored "by the project"')
        created = run.one('engine_create')
        self.assertEqual(created.text('assets'), b'data\\assets')
        self.assertEqual(created.text('icu'), b'data\\icudtl.dat')
        self.assertEqual(created.text('app'), b'data\\app.so')
        # An empty entry name: the engine runs the app's "main".
        self.assertEqual(created.text('entry'), b'')


if __name__ == '__main__':
    unittest.main()
