/*
 * Turns ICO and WAV bytes into plain structs that keep the raw header fields beside the decoded
 * content, so tests can check both. A parser that finds the input too short returns early with
 * `ok` false and whatever it had read so far. `u16` and `u32` do not check bounds; the parsers
 * compare sizes before calling them.
 */
#pragma once
// Independent readers of the generated formats, used only by the tests, so
// that the writers are checked against a second implementation.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace testread {

inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// `width`, `height` and `bitCount` come from the directory, the `dib` fields from the bitmap's own
// header, so a test can catch the two disagreeing. For PNG entries the bitmap fields keep their
// defaults.
struct IcoEntry {
    int width = 0, height = 0, colorCount = 0, reserved = 0, planes = 0, bitCount = 0;
    quint32 size = 0, offset = 0;
    bool png = false;
    // Bitmap entries only:
    quint32 headerSize = 0;
    int dibWidth = 0, dibHeight = 0, dibBits = 0, compression = -1;
    QList<QRgb> palette;  // as stored (2^bits entries)
    QList<int> indices;   // per pixel, top row first (paletted entries)
    QImage decoded;       // ARGB32, AND mask applied
    QList<bool> masked;   // per pixel, top row first: AND bit set
};

struct Ico {
    bool ok = false;
    int reserved = -1, type = -1;
    QList<IcoEntry> entries;
};

inline Ico parseIco(const QByteArray &b)
{
    Ico ico;
    if (b.size() < 6)
        return ico;
    ico.reserved = u16(b, 0);
    ico.type = u16(b, 2);
    const int count = u16(b, 4);
    if (b.size() < 6 + 16 * count)
        return ico;
    for (int i = 0; i < count; ++i) {
        const qsizetype d = 6 + 16 * i;
        IcoEntry e;
        // One byte cannot hold 256, so the format stores it as 0.
        e.width = uchar(b[d]) ? uchar(b[d]) : 256;
        e.height = uchar(b[d + 1]) ? uchar(b[d + 1]) : 256;
        e.colorCount = uchar(b[d + 2]);
        e.reserved = uchar(b[d + 3]);
        e.planes = u16(b, d + 4);
        e.bitCount = u16(b, d + 6);
        e.size = u32(b, d + 8);
        e.offset = u32(b, d + 12);
        // Summed in 64 bits so that a large offset plus size cannot wrap around and pass.
        if (qint64(e.offset) + e.size > b.size())
            return ico;
        const QByteArray blob = b.mid(e.offset, e.size);
        e.png = blob.startsWith("\x89PNG\r\n\x1a\n");
        if (e.png) {
            e.decoded = QImage::fromData(blob, "png").convertToFormat(QImage::Format_ARGB32);
        } else {
            if (blob.size() < 40)
                return ico;
            e.headerSize = u32(blob, 0);
            e.dibWidth = int(u32(blob, 4));
            e.dibHeight = int(u32(blob, 8));
            e.dibBits = u16(blob, 14);
            e.compression = int(u32(blob, 16));
            // The stored height counts the colour rows and the mask rows together: a 48-pixel
            // image says 96.
            const int w = e.dibWidth, h = e.dibHeight / 2, bits = e.dibBits;
            const int paletteSize = bits <= 8 ? (1 << bits) : 0;
            qsizetype at = e.headerSize;
            // Palette entries are blue, green, red and a fourth byte that is skipped. Afterwards
            // `at` points to the first colour row.
            for (int k = 0; k < paletteSize; ++k, at += 4)
                e.palette.append(qRgb(uchar(blob[at + 2]), uchar(blob[at + 1]), uchar(blob[at])));
            // Rows are padded to 4 bytes. At 21 pixels and 4 bits, 84 bits become 12 bytes of
            // colour, and the 21 mask bits become 4 bytes.
            const int colorRow = ((w * bits + 31) / 32) * 4;
            const int maskRow = ((w + 31) / 32) * 4;
            if (blob.size() < at + qsizetype(colorRow + maskRow) * h)
                return ico;
            e.decoded = QImage(w, h, QImage::Format_ARGB32);
            e.indices.resize(w * h);
            e.masked.resize(w * h);
            const qsizetype maskStart = at + qsizetype(colorRow) * h;
            for (int y = 0; y < h; ++y) {
                // Rows are stored bottom up, so the row for y = 0 is the last one.
                const qsizetype row = at + qsizetype(colorRow) * (h - 1 - y);
                const qsizetype mrow = maskStart + qsizetype(maskRow) * (h - 1 - y);
                for (int x = 0; x < w; ++x) {
                    // The highest bit of each mask byte is the leftmost pixel.
                    const bool m = uchar(blob[mrow + x / 8]) & (0x80 >> (x % 8));
                    e.masked[y * w + x] = m;
                    QRgb c;
                    // At 32 bits the transparency comes from the stored alpha byte; the mask bit
                    // is only recorded in `masked`, and `indices` stays zero.
                    if (bits == 32) {
                        const qsizetype p = row + 4 * x;
                        c = qRgba(uchar(blob[p + 2]), uchar(blob[p + 1]), uchar(blob[p]), uchar(blob[p + 3]));
                    } else {
                        // At 4 bits two pixels share a byte, the even x in the high half.
                        int idx = bits == 8 ? uchar(blob[row + x])
                                            : (uchar(blob[row + x / 2]) >> (x % 2 ? 0 : 4)) & 0x0F;
                        e.indices[y * w + x] = idx;
                        c = m ? qRgba(0, 0, 0, 0) : (e.palette.value(idx) | 0xFF000000u);
                    }
                    e.decoded.setPixel(x, y, c);
                }
            }
        }
        ico.entries.append(e);
    }
    ico.ok = true;
    return ico;
}

struct Wav {
    bool ok = false;
    QByteArray riff, wave, fmtId, dataId;
    quint32 riffSize = 0, fmtSize = 0, dataSize = 0;
    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    quint32 rate = 0, byteRate = 0;
    QList<qint16> samples;
};

// Reads fixed offsets and does not search for chunks, so it suits only files whose data chunk
// follows a 16-byte format chunk. The identifiers and sizes are returned for the test to compare;
// `ok` says only that the declared data fits.
inline Wav parseWav(const QByteArray &b)
{
    Wav w;
    if (b.size() < 44)
        return w;
    w.riff = b.mid(0, 4);
    w.riffSize = u32(b, 4);
    w.wave = b.mid(8, 4);
    w.fmtId = b.mid(12, 4);
    w.fmtSize = u32(b, 16);
    w.format = u16(b, 20);
    w.channels = u16(b, 22);
    w.rate = u32(b, 24);
    w.byteRate = u32(b, 28);
    w.blockAlign = u16(b, 32);
    w.bits = u16(b, 34);
    w.dataId = b.mid(36, 4);
    w.dataSize = u32(b, 40);
    if (44 + qint64(w.dataSize) > b.size())
        return w;
    // A trailing odd byte is dropped: a data size of 5 yields two samples.
    for (quint32 i = 0; i + 1 < w.dataSize; i += 2)
        w.samples.append(qint16(u16(b, 44 + i)));
    w.ok = true;
    return w;
}

} // namespace testread
