"""The 13 plug-ins register in their order, each with the registrar asked for
under its name."""
import os
import shutil
import tempfile
import unittest

from runner_harness import WineTestCase, bin_dir, run_runner, windows_path

# (registration entry, registrar name), in registration order: deep links,
# audio playback, connectivity, file selection, secure storage, WebRTC,
# launch at log-in, audio recording, screen information, tray, URL opening,
# share sheet, window management.
PLUGINS = [
    ('ZrDeepLinksPluginRegisterWithRegistrar', 'DeepLinksPlugin'),
    ('ZrAudioPlayerPluginRegisterWithRegistrar', 'AudioPlayerPlugin'),
    ('ZrConnectivityPluginRegisterWithRegistrar', 'ConnectivityPlugin'),
    ('ZrFileSelectorPluginRegisterWithRegistrar', 'FileSelectorPlugin'),
    ('ZrSecureStoragePluginRegisterWithRegistrar', 'SecureStoragePlugin'),
    ('ZrWebRtcPluginRegisterWithRegistrar', 'WebRtcPlugin'),
    ('ZrLaunchAtLoginPluginRegisterWithRegistrar', 'LaunchAtLoginPlugin'),
    ('ZrAudioRecorderPluginRegisterWithRegistrar', 'AudioRecorderPlugin'),
    ('ZrScreenInfoPluginRegisterWithRegistrar', 'ScreenInfoPlugin'),
    ('ZrTrayPluginRegisterWithRegistrar', 'TrayPlugin'),
    ('ZrUrlLauncherPluginRegisterWithRegistrar', 'UrlLauncherPlugin'),
    ('ZrSharePluginRegisterWithRegistrar', 'SharePlugin'),
    ('ZrWindowManagerPluginRegisterWithRegistrar', 'WindowManagerPlugin'),
]


class PluginsTest(WineTestCase):

    def test_plugins_register_in_order_under_their_names(self):
        run = run_runner()
        self.assertEqual(run.exit_code, 0, run.describe())
        asked = [e.text('name').decode() for e in run.all('get_registrar')]
        self.assertEqual(asked, [name for _, name in PLUGINS])
        registered = [(e.text('entry').decode(), e.text('registrar').decode())
                      for e in run.all('plugin_registered')]
        self.assertEqual(registered, PLUGINS)
        # Each entry got the registrar asked for just before it.
        names = [e.name for e in run.events
                 if e.name in ('get_registrar', 'plugin_registered')]
        self.assertEqual(names,
                         ['get_registrar', 'plugin_registered'] * len(PLUGINS))

    def test_plugin_loads_only_from_the_program_folder(self):
        """A plug-in library missing from the program's folder is not taken
        from the current folder: the others register, that one does not."""
        with tempfile.TemporaryDirectory(prefix='zr_app_') as app, \
                tempfile.TemporaryDirectory(prefix='zr_cwd_') as cwd:
            missing = 'zr_share_plugin.dll'
            for name in os.listdir(bin_dir()):
                if name.endswith(('.exe', '.dll')) and name != missing:
                    shutil.copy(os.path.join(bin_dir(), name), app)
            shutil.copy(os.path.join(bin_dir(), missing), cwd)
            run = run_runner(program_dir=app, cwd=windows_path(cwd))
        self.assertEqual(run.exit_code, 0, run.describe())
        registered = [(e.text('entry').decode(), e.text('registrar').decode())
                      for e in run.all('plugin_registered')]
        self.assertEqual(registered, [p for p in PLUGINS if p[1] != 'SharePlugin'])
        self.assertIn('zr_share_plugin.dll', run.stderr)

    def test_no_plugin_registers_when_the_engine_fails(self):
        for fail in ('engine', 'controller', 'view'):
            with self.subTest(fail=fail):
                run = run_runner(env={'ZR_TEST_FAIL': fail})
                self.assertEqual(run.exit_code, 1, run.describe())
                self.assertEqual(run.all('get_registrar'), [])
                self.assertEqual(run.all('plugin_registered'), [])


if __name__ == '__main__':
    unittest.main()
