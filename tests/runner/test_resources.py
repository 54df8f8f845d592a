"""What zerano.exe carries, read back from the built file: a 64-bit program
of the graphical subsystem, its imports, icon, version block and manifest."""
import os
import unittest
import xml.etree.ElementTree as ElementTree

import pe_image
from test_plugins import PLUGINS

LANG_EN_US = 0x0409
VS_FF_MASK = 0x3F
VOS_WINDOWS32 = 0x4
VFT_APP = 0x1

ASM_V1 = '{urn:schemas-microsoft-com:asm.v1}'
ASM_V3 = '{urn:schemas-microsoft-com:asm.v3}'
COMPATIBILITY = '{urn:schemas-microsoft-com:compatibility.v1}'
WINDOWS_SETTINGS_2016 = '{http://schemas.microsoft.com/SMI/2016/WindowsSettings}'
WINDOWS_10 = '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'


class ResourcesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.image = pe_image.PeImage(
            os.path.join(os.environ['ZR_RUNNER_BIN'], 'zerano.exe'))
        cls.resources = cls.image.resources()

    def test_program_kind(self):
        self.assertEqual(self.image.machine, pe_image.IMAGE_FILE_MACHINE_AMD64)
        self.assertEqual(self.image.subsystem,
                         pe_image.IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_engine_imported_plugins_loaded_at_run_time(self):
        imports = self.image.imports()
        owners = {}
        for dll, functions in imports.items():
            for function in functions:
                owners.setdefault(function, []).append(dll)
        # The engine's interface comes from one imported library ...
        engine_dlls = {dll for function in ('ZrEngineCreate',
                                            'ZrViewControllerCreate',
                                            'ZrDesktopGetDpiForMonitor')
                       for dll in owners.get(function, [])}
        self.assertEqual(len(engine_dlls), 1, owners)
        # ... while no plug-in is an import: each is loaded at run time by
        # its full path in the program's folder, so the loader's search
        # order never picks one up from the current folder.
        for entry, _ in PLUGINS:
            self.assertNotIn(entry, owners, entry)

    def test_icon_group_101(self):
        images = pe_image.icon_images(self.resources, 101)
        expected = [(256, 256, 32, 'png')] + [
            (size, size, bits, 'dib')
            for size in (48, 32, 16) for bits in (4, 8, 32)]
        self.assertEqual(sorted(images), sorted(expected))

    def test_version_block(self):
        (language, data), = self.resources[(pe_image.RT_VERSION, 1)]
        self.assertEqual(language, LANG_EN_US)
        version = pe_image.VersionBlock(data)
        self.assertEqual(version.file_version, (1, 6, 11, 64))
        self.assertEqual(version.product_version, (1, 6, 11, 64))
        self.assertEqual(version.flags_mask, VS_FF_MASK)
        self.assertEqual(version.flags, 0)
        self.assertEqual(version.os, VOS_WINDOWS32)
        self.assertEqual(version.file_type, VFT_APP)
        self.assertEqual(version.translations, [(0x0409, 0x04E4)])
        self.assertEqual(list(version.string_tables), ['040904e4'])
        strings = version.string_tables['040904e4']
        expected = {
            'CompanyName': 'com.plom',
            'FileDescription': 'Tidewell',
            'FileVersion': '1.6.11+64',
            'InternalName': 'zerano',
            'OriginalFilename': 'zerano.exe',
            'ProductName': 'Tidewell',
            'ProductVersion': '1.6.11+64',
        }
        for key, value in expected.items():
            self.assertEqual(strings.get(key), value, key)

    def test_manifest(self):
        (_, data), = self.resources[(pe_image.RT_MANIFEST, 1)]
        root = ElementTree.fromstring(data)
        self.assertEqual(root.tag, ASM_V1 + 'assembly')
        levels = root.findall('.//%srequestedExecutionLevel' % ASM_V3)
        self.assertEqual([(e.get('level'), e.get('uiAccess')) for e in levels],
                         [('asInvoker', 'false')])
        awareness = root.findall('.//%sdpiAwareness' % WINDOWS_SETTINGS_2016)
        self.assertEqual([e.text.strip() for e in awareness], ['PerMonitorV2'])
        systems = root.findall('.//%ssupportedOS' % COMPATIBILITY)
        self.assertEqual([e.get('Id') for e in systems], [WINDOWS_10])


if __name__ == '__main__':
    unittest.main()
