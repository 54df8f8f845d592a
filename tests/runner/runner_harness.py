"""Runs the Windows build of the runner under wine for the runner's tests.

The environment names the build and the wine prefix (set by CMakeLists.txt):
  ZR_RUNNER_BIN   folder with zerano.exe, the stand-in engine and plug-ins,
                  launch.exe and runner_unit_tests.exe
  WINEPREFIX      the tests' own wine prefix (made by `init-prefix`)
The tests run inside an X server of their own (xvfb-run).

Every start goes through launch.exe, which writes the user's DPI and app
mode to the registry, starts the program with an exact command line and ends
it after a time-out. The stand-in engine writes its log to a fresh file per
run; see windows/test_engine.cpp for its lines and its environment.
"""
import os
import subprocess
import sys
import tempfile
import unittest

LAUNCH_TIMEOUT_MS = 20000
WINE_TIMEOUT_S = 60
SETTLE_TIMEOUT_S = 30


def wine_environment(extra=None):
    env = dict(os.environ)
    env.setdefault('WINEDEBUG', '-all')
    # No Mono or Gecko installers.
    env['WINEDLLOVERRIDES'] = 'mscoree,mshtml='
    if extra:
        env.update(extra)
    return env


def windows_path(path):
    """The wine path of a local path (wine maps the root to drive Z:)."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def bin_dir():
    return os.environ['ZR_RUNNER_BIN']


def stop_wineserver(prefix=None):
    """Ends the prefix's wine server and every program of it, and waits."""
    env = wine_environment({'WINEPREFIX': prefix} if prefix else None)
    for flag in ('-k', '-w'):
        subprocess.run(['wineserver', flag], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=SETTLE_TIMEOUT_S,
                       check=False)


def init_prefix(prefix):
    """Makes the wine prefix once; later calls find it made."""
    marker = os.path.join(prefix, '.zr_ready')
    if os.path.exists(marker):
        return 0
    os.makedirs(prefix, exist_ok=True)
    env = wine_environment({'WINEPREFIX': prefix})
    with tempfile.TemporaryFile() as errors:
        result = subprocess.run(['wineboot', '-i'], env=env,
                                stdout=subprocess.DEVNULL, stderr=errors,
                                timeout=180, check=False)
        if result.returncode == 0:
            # Windows of their own, not left to an X window manager: the X
            # server of the tests has none, and wine would wait for one at
            # every hide.
            result = subprocess.run(
                ['wine', 'reg', 'add', 'HKCU\\Software\\Wine\\X11 Driver',
                 '/v', 'Managed', '/d', 'N', '/f'], env=env,
                stdout=subprocess.DEVNULL, stderr=errors, timeout=120,
                check=False)
        stop_wineserver(prefix)
        if result.returncode != 0 or not os.path.exists(
                os.path.join(prefix, 'system.reg')):
            errors.seek(0)
            sys.stderr.write(errors.read().decode('utf-8', 'replace'))
            return 1
    with open(marker, 'w') as out:
        out.write('ready\n')
    return 0


def decode_hex(value):
    """A text field of the engine's log: 'x' and the hex of its bytes."""
    assert value.startswith('x'), value
    return bytes.fromhex(value[1:])


class Event:
    def __init__(self, line):
        parts = line.split(' ')
        self.name = parts[0]
        self.fields = {}
        for part in parts[1:]:
            key, _, value = part.partition('=')
            self.fields[key] = value
        self.line = line

    def __getitem__(self, key):
        return self.fields[key]

    def get(self, key, default=None):
        return self.fields.get(key, default)

    def int(self, key):
        return int(self.fields[key])

    def text(self, key):
        return decode_hex(self.fields[key])

    def rect(self, key='rect'):
        return tuple(int(v) for v in self.fields[key].split(','))

    def __repr__(self):
        return self.line


class Run:
    """One start of a program: its exit code, output and the engine's log."""

    def __init__(self, exit_code, stdout, stderr, log_lines):
        self.exit_code = exit_code
        self.stdout = stdout
        self.stderr = stderr
        self.events = [Event(line) for line in log_lines if line]

    def all(self, name):
        return [e for e in self.events if e.name == name]

    def one(self, name):
        found = self.all(name)
        if len(found) != 1:
            raise AssertionError('expected one %r, got %d in:\n%s' %
                                 (name, len(found), self.describe()))
        return found[0]

    def index(self, name, start=0):
        for i in range(start, len(self.events)):
            if self.events[i].name == name:
                return i
        raise AssertionError('no %r after %d in:\n%s' %
                             (name, start, self.describe()))

    def names(self):
        return [e.name for e in self.events]

    def describe(self):
        lines = [e.line for e in self.events if e.name != 'toplevel']
        return ('exit code %s\n--- log (top-level messages left out)\n%s\n'
                '--- stderr\n%s' % (self.exit_code, '\n'.join(lines),
                                    self.stderr))


def launch(program, tail=None, dpi=96, theme='none', env=None, cwd=None,
           program_dir=None):
    """Starts |program| of the build through launch.exe and waits for it.

    |tail| is the command line after the program's quoted path, as a Python
    text (lone surrogates allowed); None gives a command line of the program
    alone. |dpi| and |theme| go to the registry first ('none' deletes the
    app mode value). |env| adds to the stand-in engine's environment.
    |program_dir| is the folder the program is started from (default: the
    build's); launch.exe always comes from the build.
    """
    bin_path = bin_dir()
    with tempfile.TemporaryDirectory(prefix='zr_runner_') as work:
        log_path = os.path.join(work, 'engine.log')
        args = ['wine', os.path.join(bin_path, 'launch.exe'),
                '--dpi', str(dpi), '--theme', str(theme),
                '--timeout', str(LAUNCH_TIMEOUT_MS)]
        if tail is not None:
            tail_path = os.path.join(work, 'tail.bin')
            with open(tail_path, 'wb') as out:
                out.write(tail.encode('utf-16-le', 'surrogatepass'))
            args += ['--tail-file', windows_path(tail_path)]
        if cwd is not None:
            args += ['--cwd', cwd]
        args.append(windows_path(os.path.join(program_dir or bin_path, program)))
        extra = {'ZR_TEST_LOG': windows_path(log_path)}
        extra.update(env or {})
        # Files, not pipes: the wine server that the first start spawns keeps
        # the standard handles it was given open for as long as it lives.
        with open(os.path.join(work, 'stdout'), 'w+b') as stdout, \
                open(os.path.join(work, 'stderr'), 'w+b') as stderr:
            result = subprocess.run(args, env=wine_environment(extra),
                                    stdout=stdout, stderr=stderr,
                                    timeout=WINE_TIMEOUT_S, check=False)
            stdout.seek(0)
            stderr.seek(0)
            out = stdout.read().decode('utf-8', 'replace')
            err = stderr.read().decode('utf-8', 'replace')
        log_lines = []
        if os.path.exists(log_path):
            with open(log_path, 'rb') as log:
                log_lines = log.read().decode('utf-8').splitlines()
    return Run(result.returncode, out, err, log_lines)


def run_runner(tail=None, **kwargs):
    """Starts zerano.exe; fails the test on a launch time-out or a run the
    stand-in engine had to end by its watchdog."""
    run = launch('zerano.exe', tail, **kwargs)
    # Under heavy load wine now and then fails a start before the program's
    # first instruction (no engine call at all, or CreateProcessW itself
    # failing inside wine): start it again, at most twice.
    for _ in range(2):
        launch_failed = 'CreateProcessW failed' in run.stderr
        if run.all('attach') or (run.exit_code in (124, 125) and not launch_failed):
            break
        run = launch('zerano.exe', tail, **kwargs)
    if run.exit_code in (124, 125):
        raise AssertionError('zerano.exe did not run to its end:\n' +
                             run.describe())
    if run.all('watchdog'):
        raise AssertionError('the engine ended a stuck run:\n' + run.describe())
    if not run.all('attach'):
        raise AssertionError('the stand-in engine wrote no log:\n' +
                             run.describe())
    return run


class WineTestCase(unittest.TestCase):
    """A test case class whose tests share one wine server, ended after."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        stop_wineserver()

    @classmethod
    def tearDownClass(cls):
        stop_wineserver()


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'init-prefix':
        sys.exit(init_prefix(sys.argv[2]))
    sys.exit('usage: runner_harness.py init-prefix PREFIX')
