/*
 * Encodes small drawn images with `writeIco` and decodes them again with `testread::parseIco`, in
 * places also with Qt's reader, so a misreading shared by the writer and one reader still shows.
 * `fixture` has few enough colours that paletted entries must match exactly. `gradient` has far
 * too many, so there only the average error and the number of colours used are bounded. The other
 * tests cover the packing of several images and the refusal of unsuitable ones.
 */
#include "ico_writer.h"
#include "readers.h"

#include <QtTest>

#include <QImageReader>

using assetgen::IcoImage;
using assetgen::writeIco;

namespace {

// A few flat colours, a semi-transparent pixel on each side of the mask's
// threshold, and a transparent surround: small enough for a 16-colour palette.
QImage fixture(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Doubled coordinates keep the centre between the two middle pixels in whole numbers:
            // at size 16, x runs from -15 to 15. The disc is therefore symmetrical for even and
            // odd sizes.
            const int dx = 2 * x - size + 1, dy = 2 * y - size + 1;
            // The limit of 0.7 gives a radius of about 84% of half the size, which leaves the
            // corners transparent.
            if (dx * dx + dy * dy < size * size * 7 / 10)
                img.setPixel(x, y, qRgb(0x2E, 0x5C, 0xFF));
        }
    }
    for (int y = size / 3; y < size / 2; ++y)
        for (int x = size / 4; x < size * 3 / 4; ++x)
            img.setPixel(x, y, qRgb(0xFF, 0xFF, 0xFF));
    for (int x = 1; x < size - 1; ++x)
        img.setPixel(x, size * 2 / 3, qRgb(0x00, 0xD7, 0xF4));
    // Alpha 200 and 60 lie on either side of 128, the limit below which a pixel counts as masked.
    img.setPixel(size / 2, size - 2, qRgba(0xFF, 0x63, 0x63, 200)); // kept, alpha dropped
    img.setPixel(size / 2 + 1, size - 2, qRgba(0x00, 0xE3, 0x88, 60)); // masked out
    return img;
}

// Red follows x, green follows y and blue the diagonal. Dividing by size - 1 makes red and green
// reach 255 at the far edge, so the size must be at least 2. Up to size 256 each column has its
// own red and each row its own green, so no colour repeats.
QImage gradient(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y, qRgb(x * 255 / (size - 1), y * 255 / (size - 1), (x + y) * 127 / (size - 1)));
    return img;
}

} // namespace

class TstIcoWriter : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void quantisesManyColours_data();
    void quantisesManyColours();
    void laysOutSeveralImages();
    void rejectsWhatIcoCannotHold_data();
    void rejectsWhatIcoCannotHold();
};

void TstIcoWriter::roundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("png");
    QTest::newRow("256 png") << 256 << 32 << true;
    // 21 is the size that needs row padding everywhere: at 8 bits its 21 bytes grow to 24, and its
    // 21 mask bits to 32.
    for (int size : {48, 32, 16, 21}) {
        for (int bits : {4, 8, 32}) {
            const QByteArray name = QByteArray::number(size) + " at " + QByteArray::number(bits);
            QTest::newRow(name.constData()) << size << bits << false;
        }
    }
}

// Checks the directory first, then the pixels through `parseIco`, and last the same pixels through
// Qt. What must survive depends on the storage: everything for PNG, alpha and visible colour at 32
// bits, and opaque colours plus an on/off mask for palettes.
void TstIcoWriter::roundTrip()
{
    QFETCH(int, size);
    QFETCH(int, bits);
    QFETCH(bool, png);
    const QImage src = fixture(size);
    const QByteArray bytes =
        writeIco({{src, bits, png ? IcoImage::Storage::Png : IcoImage::Storage::Bitmap}});
    QVERIFY(!bytes.isEmpty());

    const testread::Ico ico = testread::parseIco(bytes);
    QVERIFY(ico.ok);
    QCOMPARE(ico.reserved, 0);
    QCOMPARE(ico.type, 1);
    QCOMPARE(ico.entries.size(), 1);
    const testread::IcoEntry &e = ico.entries.first();
    QCOMPARE(e.width, size);
    QCOMPARE(e.height, size);
    QCOMPARE(e.planes, 1);
    QCOMPARE(e.bitCount, bits);
    // The count is a single byte, so 256 colours are written as 0, as are images without a
    // palette.
    QCOMPARE(e.colorCount, bits == 4 ? 16 : 0);
    QCOMPARE(e.reserved, 0);
    // With one entry the image data starts right after the 6-byte header and the 16-byte directory
    // record.
    QCOMPARE(e.offset, quint32(6 + 16));
    QCOMPARE(qsizetype(e.offset + e.size), bytes.size());
    QCOMPARE(e.png, png);

    if (png) {
        QCOMPARE(e.decoded, src);
    } else {
        QCOMPARE(e.headerSize, quint32(40));
        QCOMPARE(e.dibWidth, size);
        QCOMPARE(e.dibHeight, 2 * size);
        QCOMPARE(e.dibBits, bits);
        QCOMPARE(e.compression, 0);
        // The palette is stored at full length even though the fixture uses only a few of its
        // entries.
        if (bits < 32)
            QCOMPARE(e.palette.size(), 1 << bits);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb want = src.pixel(x, y);
                const int i = y * size + x;
                // The mask is also checked at 32 bits, where the alpha byte already carries the
                // transparency.
                QCOMPARE(e.masked[i], qAlpha(want) < 128);
                if (bits == 32) {
                    // Straight alpha, colour kept wherever anything shows.
                    QCOMPARE(qAlpha(e.decoded.pixel(x, y)), qAlpha(want));
                    if (qAlpha(want) > 0)
                        QCOMPARE(e.decoded.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF);
                } else if (e.masked[i]) {
                    // Old mask-based drawing XORs the colour in: it must be black.
                    QCOMPARE(e.palette[e.indices[i]], qRgb(0, 0, 0));
                } else {
                    // The fixture has few colours, so they survive exactly.
                    QCOMPARE(e.palette[e.indices[i]] & 0xFFFFFF, want & 0xFFFFFF);
                }
            }
        }
    }

    // A second decoder, Qt's own, sees the same picture.
    const QImage viaQt = QImage::fromData(bytes, "ico").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(viaQt.size(), QSize(size, size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb want = src.pixel(x, y);
            const QRgb got = viaQt.pixel(x, y);
            // A paletted entry can only show or hide a pixel, so alpha 200 comes back as visible
            // and alpha 60 as hidden.
            if (png || bits == 32) {
                QCOMPARE(qAlpha(got), qAlpha(want));
            } else {
                QCOMPARE(qAlpha(got) > 0, qAlpha(want) >= 128);
            }
            if (qAlpha(want) >= 128)
                QCOMPARE(got & 0xFFFFFF, want & 0xFFFFFF);
        }
    }
}

void TstIcoWriter::quantisesManyColours_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("maxMeanError");
    QTest::addColumn<int>("minColoursUsed");
    // Bounds well below what fixed palettes reach on this picture (the
    // 16 VGA colours or a 6x6x6 cube average 12 and more per channel), so a
    // palette that ignores the image, or swaps channels, fails.
    QTest::newRow("4 bits") << 4 << 18.0 << 14;
    QTest::newRow("8 bits") << 8 << 4.5 << 200;
}

// The error bound shows that the palette suits the picture, and the count of distinct indices that
// most of it is really used: 14 of 16 entries, or 200 of 256.
void TstIcoWriter::quantisesManyColours()
{
    QFETCH(int, bits);
    QFETCH(double, maxMeanError);
    QFETCH(int, minColoursUsed);
    const QImage src = gradient(48); // 2304 distinct colours
    const testread::Ico ico = testread::parseIco(writeIco({{src, bits, IcoImage::Storage::Bitmap}}));
    QVERIFY(ico.ok);
    const testread::IcoEntry &e = ico.entries.first();

    double error = 0;
    QSet<int> used;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QRgb a = src.pixel(x, y), b = e.decoded.pixel(x, y);
            // The gradient is opaque throughout, so no pixel may be masked.
            QVERIFY(!e.masked[y * 48 + x]);
            // Averaged over the channels: differences of 6, 3 and 0 add 3.
            error += (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                      + std::abs(qBlue(a) - qBlue(b))) / 3.0;
            used.insert(e.indices[y * 48 + x]);
        }
    }
    error /= 48 * 48;
    QVERIFY2(error < maxMeanError, qPrintable(QStringLiteral("mean error %1").arg(error)));
    QVERIFY2(used.size() >= minColoursUsed, qPrintable(QStringLiteral("%1 colours used").arg(used.size())));
}

// Mixes a PNG with bitmaps of three depths, so the entries differ in length and a wrong size in
// one of them shifts the offset expected for the next.
void TstIcoWriter::laysOutSeveralImages()
{
    const QList<IcoImage> images = {
        {fixture(256), 32, IcoImage::Storage::Png},
        {fixture(48), 4, IcoImage::Storage::Bitmap},
        {fixture(32), 8, IcoImage::Storage::Bitmap},
        {fixture(16), 32, IcoImage::Storage::Bitmap},
    };
    const QByteArray bytes = writeIco(images);
    const testread::Ico ico = testread::parseIco(bytes);
    QVERIFY(ico.ok);
    QCOMPARE(ico.entries.size(), images.size());
    // Four images put the first data at 6 + 64 = 70.
    quint32 expectedOffset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const testread::IcoEntry &e = ico.entries[i];
        QCOMPARE(e.offset, expectedOffset); // packed in order, no gaps or overlaps
        QCOMPARE(e.width, images[i].image.width());
        QCOMPARE(e.bitCount, images[i].bitsPerPixel);
        QCOMPARE(e.png, images[i].storage == IcoImage::Storage::Png);
        expectedOffset += e.size;
    }
    // The last image must end exactly where the file ends.
    QCOMPARE(qsizetype(expectedOffset), bytes.size());

    QImageReader reader;
    QBuffer buffer;
    buffer.setData(bytes);
    reader.setDevice(&buffer);
    reader.setFormat("ico");
    QCOMPARE(reader.imageCount(), images.size());
}

// Each row breaks one rule: an image must have pixels, fit in 256 by 256, and be a bitmap of 4, 8
// or 32 bits or an unpaletted PNG.
void TstIcoWriter::rejectsWhatIcoCannotHold_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("png");
    QTest::newRow("empty image") << QImage() << 32 << false;
    QTest::newRow("wider than 256") << fixture(257) << 32 << false;
    QTest::newRow("24-bit bitmap") << fixture(16) << 24 << false;
    QTest::newRow("1-bit bitmap") << fixture(16) << 1 << false;
    QTest::newRow("paletted png") << fixture(16) << 8 << true;
}

// `writeIco` reports a refusal by returning an empty array, never a partial file.
void TstIcoWriter::rejectsWhatIcoCannotHold()
{
    QFETCH(QImage, image);
    QFETCH(int, bits);
    QFETCH(bool, png);
    const IcoImage bad{image, bits, png ? IcoImage::Storage::Png : IcoImage::Storage::Bitmap};
    QVERIFY(writeIco({bad}).isEmpty());
    // A bad image spoils the whole file, wherever it stands.
    QVERIFY(writeIco({{fixture(16), 32, IcoImage::Storage::Bitmap}, bad}).isEmpty());
}

// No GUI application is created, since these tests only set, read and convert `QImage` pixels.
QTEST_GUILESS_MAIN(TstIcoWriter)
#include "tst_ico_writer.moc"
