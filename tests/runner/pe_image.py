"""Reads what the runner's tests check of a 64-bit Windows program file: its
headers, imports and resources (icons, version block, manifest)."""
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'


class PeImage:
    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b'MZ':
            raise ValueError('not a program file')
        pe = struct.unpack_from('<I', data, 0x3C)[0]
        if data[pe:pe + 4] != b'PE\0\0':
            raise ValueError('no PE signature')
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from('<HHIIIHH', data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from('<H', data, optional)[0]
        if self.magic != 0x20B:
            raise ValueError('not a PE32+ image')
        self.subsystem = struct.unpack_from('<H', data, optional + 68)[0]
        directory_count = struct.unpack_from('<I', data, optional + 108)[0]
        self.directories = [struct.unpack_from('<II', data, optional + 112 + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            (name, virtual_size, virtual_address, raw_size,
             raw_pointer) = struct.unpack_from('<8sIIII', data, table + 40 * i)
            self.sections.append((virtual_address,
                                  max(virtual_size, raw_size), raw_pointer))

    def offset(self, rva):
        for virtual_address, size, raw_pointer in self.sections:
            if virtual_address <= rva < virtual_address + size:
                return rva - virtual_address + raw_pointer
        raise ValueError('address 0x%x is in no section' % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b'\0', start)].decode('ascii')

    def imports(self):
        """{dll name: [function names imported by name]} in file order."""
        rva, _ = self.directories[1]
        result = {}
        if rva == 0:
            return result
        position = self.offset(rva)
        while True:
            (lookup, _, _, name_rva,
             first_thunk) = struct.unpack_from('<IIIII', self.data, position)
            if name_rva == 0:
                break
            functions = []
            thunk = self.offset(lookup or first_thunk)
            while True:
                entry = struct.unpack_from('<Q', self.data, thunk)[0]
                if entry == 0:
                    break
                if not entry & (1 << 63):
                    functions.append(self.c_string((entry & 0x7FFFFFFF) + 2))
                thunk += 8
            result[self.c_string(name_rva)] = functions
            position += 20
        return result

    def resources(self):
        """{(type, name): [(language, bytes)]} for resources named by number."""
        rva, _ = self.directories[2]
        base = self.offset(rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from('<HH', self.data,
                                                 base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from(
                    '<II', self.data, base + directory + 16 + 8 * i)
                yield name, target

        for type_id, type_target in entries(0):
            for name_id, name_target in entries(type_target & 0x7FFFFFFF):
                for language, leaf in entries(name_target & 0x7FFFFFFF):
                    data_rva, size, _, _ = struct.unpack_from(
                        '<IIII', self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.setdefault((type_id, name_id), []).append(
                        (language, self.data[start:start + size]))
        return found


def icon_images(resources, group_id):
    """The images of an icon group: [(width, height, bits per pixel, format)]
    as the images themselves say, format 'png' or 'dib'."""
    (_, group), = resources[(RT_GROUP_ICON, group_id)]
    reserved, kind, count = struct.unpack_from('<HHH', group, 0)
    if reserved != 0 or kind != 1:
        raise ValueError('not an icon group')
    images = []
    for i in range(count):
        (width, height, _, _, _, bit_count, size,
         icon_id) = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
        (_, image), = resources[(RT_ICON, icon_id)]
        if len(image) != size:
            raise ValueError('icon %d has %d bytes, its group says %d' %
                             (icon_id, len(image), size))
        if image.startswith(PNG_SIGNATURE):
            png_width, png_height, depth, colour_type = struct.unpack_from(
                '>IIBB', image, 16)
            channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
            images.append((png_width, png_height, depth * channels, 'png'))
        else:
            (header_size, dib_width, dib_height, _,
             dib_bits) = struct.unpack_from('<IiiHH', image, 0)
            if header_size != 40:
                raise ValueError('icon %d has no BITMAPINFOHEADER' % icon_id)
            images.append((dib_width, dib_height // 2, dib_bits, 'dib'))
        # The group's own record of the image agrees with it.
        if (width or 256, height or 256) != images[-1][:2] or \
                bit_count != images[-1][2]:
            raise ValueError('icon %d: group entry %r, image %r' %
                             (icon_id, (width, height, bit_count), images[-1]))
    return images


class VersionBlock:
    """A VS_VERSIONINFO: the fixed part and the strings of each table."""

    def __init__(self, data):
        key, value, _, children = _version_node(data, 0)
        if key != 'VS_VERSION_INFO':
            raise ValueError('not a version block: %r' % key)
        fields = struct.unpack_from('<13I', value, 0)
        if fields[0] != 0xFEEF04BD:
            raise ValueError('no fixed file information')
        (self.file_version_ms, self.file_version_ls, self.product_version_ms,
         self.product_version_ls, self.flags_mask, self.flags, self.os,
         self.file_type, self.file_subtype) = fields[2:11]
        self.string_tables = {}
        self.translations = []
        for child_key, _, _, grandchildren in children:
            if child_key == 'StringFileInfo':
                for table_key, _, _, strings in grandchildren:
                    self.string_tables[table_key] = {
                        k: v.decode('utf-16-le').rstrip('\0')
                        for k, v, _, _ in strings}
            elif child_key == 'VarFileInfo':
                for var_key, var_value, _, _ in grandchildren:
                    if var_key == 'Translation':
                        self.translations += [
                            struct.unpack_from('<HH', var_value, i)
                            for i in range(0, len(var_value), 4)]

    @staticmethod
    def version(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    @property
    def file_version(self):
        return self.version(self.file_version_ms, self.file_version_ls)

    @property
    def product_version(self):
        return self.version(self.product_version_ms, self.product_version_ls)


def _version_node(data, start):
    """(key, value bytes, end, children) of the version node at |start|."""
    length, value_length, value_type = struct.unpack_from('<HHH', data, start)
    end = start + length
    position = start + 6
    key_end = position
    while data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
    key = data[position:key_end].decode('utf-16-le')
    position = _aligned(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[position:position + value_bytes]
    position = _aligned(position + value_bytes)
    children = []
    while position < end:
        child = _version_node(data, position)
        children.append(child)
        position = _aligned(child[2])
    return key, value, end, children


def _aligned(position):
    return (position + 3) & ~3
