/*
 * Builds a Windows icon in memory. writeIco first encodes each image to a blob, either through
 * encodePng or through encodeDib, and then writes the header, the directory and the blobs. That
 * order is needed because the directory states the size and offset of each blob. An image that is
 * rejected or fails to encode makes the whole result empty.
 */
#include "ico_writer.h"

#include "palette.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace assetgen {
namespace {

// Used alike for palette building, colour indices and the AND mask; if they differed, a pixel
// could be masked as opaque yet have no colour chosen for it.
constexpr int kAlphaThreshold = 128;

void putU8(QByteArray &out, int v) { out.append(char(v & 0xFF)); }
void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Rounds a row up to whole 32-bit words, as DIB rows require. A 48-pixel row takes 24 bytes at 4
// bits, and its 1-bit mask row takes 8 bytes rather than 6.
int rowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

QByteArray encodePng(const QImage &image)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // 3780 dots per metre is 96 dpi.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // PNG: 0 is the strongest zlib compression
    if (!writer.write(img))
        return {};
    return bytes;
}

QByteArray encodeDib(const QImage &source, int bits)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const int colorRow = rowBytes(w, bits);
    const int maskRow = rowBytes(w, 1);
    const int paletteSize = bits <= 8 ? (1 << bits) : 0;

    QList<QRgb> palette;
    if (paletteSize) {
        bool anyTransparent = false;
        for (int y = 0; y < h && !anyTransparent; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) < kAlphaThreshold) {
                    anyTransparent = true;
                    break;
                }
        // Transparent pixels use entry 0, which must be black for the mask to work.
        palette = buildPalette(img, anyTransparent ? paletteSize - 1 : paletteSize, kAlphaThreshold);
        if (anyTransparent)
            palette.prepend(qRgb(0, 0, 0));
    }

    QByteArray out;
    // BITMAPINFOHEADER
    putU32(out, 40);
    putU32(out, quint32(w));
    // The height counts the colour rows and the mask rows together, so a 32-pixel image states 64.
    putU32(out, quint32(h * 2));
    putU16(out, 1);
    putU16(out, quint16(bits));
    putU32(out, 0); // BI_RGB
    putU32(out, quint32((colorRow + maskRow) * h));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0); // all 2^bits palette entries present
    putU32(out, 0);
    // The table must have its full length because the header gives no smaller count; unused
    // entries are filled with black.
    for (int i = 0; i < paletteSize; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        putU8(out, qBlue(c));
        putU8(out, qGreen(c));
        putU8(out, qRed(c));
        putU8(out, 0);
    }

    // Colour data, bottom row first.
    for (int y = h - 1; y >= 0; --y) {
        // Starting from zeros also clears the padding bytes and lets the 4-bit branch OR its
        // halves in.
        QByteArray row(colorRow, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb px = img.pixel(x, y);
            const bool transparent = qAlpha(px) < kAlphaThreshold;
            if (bits == 32) {
                const int a = qAlpha(px);
                // QImage::pixel gives straight alpha, which is stored as is. Only fully
                // transparent pixels lose their colour; partly transparent ones keep it even where
                // the mask marks them transparent.
                row[x * 4 + 0] = char(a ? qBlue(px) : 0);
                row[x * 4 + 1] = char(a ? qGreen(px) : 0);
                row[x * 4 + 2] = char(a ? qRed(px) : 0);
                row[x * 4 + 3] = char(a);
                continue;
            }
            const int index = transparent ? 0 : nearestIndex(palette, px);
            if (bits == 8) {
                row[x] = char(index);
            } else {
                // The left pixel of each pair goes in the high half of the byte: x = 4 fills the
                // high half of byte 2 and x = 5 the low half.
                const int shift = (x % 2 == 0) ? 4 : 0;
                row[x / 2] = char(uchar(row[x / 2]) | (index << shift));
            }
        }
        out.append(row);
    }
    // AND mask, bottom row first: 1 = transparent.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(img.pixel(x, y)) < kAlphaThreshold)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

} // namespace

QByteArray writeIco(const QList<IcoImage> &images)
{
    QList<QByteArray> blobs;
    for (const IcoImage &entry : images) {
        const QImage &img = entry.image;
        if (img.isNull() || img.width() > 256 || img.height() > 256)
            return {};
        if (entry.storage == IcoImage::Storage::Png) {
            if (entry.bitsPerPixel != 32)
                return {};
            blobs.append(encodePng(img));
        } else {
            if (entry.bitsPerPixel != 4 && entry.bitsPerPixel != 8 && entry.bitsPerPixel != 32)
                return {};
            blobs.append(encodeDib(img, entry.bitsPerPixel));
        }
        if (blobs.last().isEmpty())
            return {};
    }

    QByteArray out;
    putU16(out, 0); // reserved
    putU16(out, 1); // icon
    putU16(out, quint16(images.size()));
    // Blobs start after the 6-byte header and 16 bytes per directory entry; with ten images the
    // first lies at offset 166.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const IcoImage &entry = images[i];
        const int bits = entry.bitsPerPixel;
        // The size field is one byte, so 256 is written as 0.
        putU8(out, entry.image.width() == 256 ? 0 : entry.image.width());
        putU8(out, entry.image.height() == 256 ? 0 : entry.image.height());
        // 16 for 4-bit bitmaps. The 256 colours of an 8-bit bitmap do not fit in the byte and are
        // written as 0.
        putU8(out, entry.storage == IcoImage::Storage::Bitmap && bits < 8 ? (1 << bits) : 0);
        putU8(out, 0);
        putU16(out, 1); // planes
        putU16(out, quint16(bits));
        putU32(out, quint32(blobs[i].size()));
        putU32(out, offset);
        offset += quint32(blobs[i].size());
    }
    for (const QByteArray &b : blobs)
        out.append(b);
    return out;
}

} // namespace assetgen
