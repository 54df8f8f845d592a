// Runs the generator as the asset script does and checks what it writes.

#include "readers.h"

#include <QtTest>

#include <QImageReader>

#include <QDirIterator>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Every coin that ships with an image.
const QStringList kCoins = {
    "btc", "eth", "usdt", "usdc", "sol", "xrp", "doge", "ada", "trx", "ton", "avax",
    "link", "dot", "matic", "ltc", "bch", "shib", "uni", "atom", "etc", "fil", "near",
    "apt", "arb", "op", "inj", "sui", "sei", "tia", "pepe", "wif", "bonk", "floki",
    "rndr", "imx", "stx", "hbar", "ftm", "algo", "sand", "mana", "axs", "ape", "chz",
    "enj", "gala", "lrc", "crv", "aave", "mkr", "snx", "comp", "yfi", "sushi", "1inch",
    "bat", "zrx", "knc", "lpt", "grt", "skl", "celr", "band", "nmr", "storj", "ankr",
};

// The environment variable wins over the path compiled in; an empty value counts as unset.
QString repoRoot()
{
    const QString env = qEnvironmentVariable("MAKE_ASSETS_ROOT");
    return env.isEmpty() ? QStringLiteral(MAKE_ASSETS_REPO_ROOT) : env;
}

QString fontsDir() { return QDir(repoRoot()).filePath(QStringLiteral("assets/fonts")); }

// Returns the generator's exit code, or -1 when it crashes, fails to start or runs longer than
// four minutes.
int runGenerator(const QString &fonts, const QString &out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the generator draw on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MAKE_ASSETS_EXE),
            {QStringLiteral("--fonts"), fonts, QStringLiteral("--out"), out});
    if (!p.waitForFinished(240000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Paths are relative to `root` and sorted, because the iterator promises no order; lists from two
// directories can then be compared directly.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// A file that is missing and one that is empty both give an empty array, so callers test for
// emptiness before using the content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sum of the channel differences, from 0 for equal colours to 765 between black and white. Alpha
// is ignored.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// usWeightClass of an sfnt (TrueType or CFF OpenType) file, -1 if absent.
int weightClass(const QByteArray &font)
{
    // The header takes 12 bytes, with the table count at byte 4. The 16-byte table records follow,
    // each starting with a four-letter tag.
    if (font.size() < 12)
        return -1;
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype rec = 12 + 16 * i;
        if (rec + 16 > font.size())
            return -1;
        if (font.mid(rec, 4) == "OS/2") {
            const quint32 off = qFromBigEndian<quint32>(font.constData() + rec + 8);
            // The record holds the table's offset at byte 8, and the weight is the two bytes at
            // position 4 of that table, so at least 6 bytes of it must lie within the file.
            return off + 6 <= quint32(font.size()) ? qFromBigEndian<quint16>(font.constData() + off + 4) : -1;
        }
    }
    return -1;
}

} // namespace

// `initTestCase` fills both directories once, and the image tests then only read from them.
// `m_second` serves the comparison between runs; `out` resolves paths in `m_first`. The font tests
// look at the fonts in the repository instead.
class TstGenerator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheSameBytesEveryRun();
    void coinImage_data();
    void coinImage();
    void coinImagesAreDistinct();
    void iconHoldsTheTenImages();
    void logoIsATransparentSquare();
    void posterBackgroundIsDarkAndFitsThePoster();
    void bundledFont_data();
    void bundledFont();
    void refusesToRunWithoutTheFonts();

private:
    QTemporaryDir m_first, m_second;
    QString out(const QString &rel) const { return QDir(m_first.path()).filePath(rel); }
};

// Qt Test runs this before the other slots and skips them if it fails, so no test reads a
// half-filled directory.
void TstGenerator::initTestCase()
{
    QVERIFY(m_first.isValid() && m_second.isValid());
    QVERIFY2(QDir(fontsDir()).exists(), qPrintable(fontsDir()));
    QCOMPARE(runGenerator(fontsDir(), m_first.path()), 0);
    QCOMPARE(runGenerator(fontsDir(), m_second.path()), 0);
}

// Both file lists must match exactly, so an unexpected extra file fails just like a missing one. A
// new output has to be added to `expected`, and a new coin to `kCoins`.
void TstGenerator::writesTheSameBytesEveryRun()
{
    QStringList expected = {
        "assets/logo_v2.png", "assets/invite_poster_bg.jpg", "assets/audio/ringtone.wav",
        "assets/audio/ringback.wav", "runner/windows/resources/app_icon.ico",
    };
    for (const QString &c : kCoins)
        expected.append(QStringLiteral("assets/coins/%1.png").arg(c));
    // Sorted the same way as the result of `filesBelow`, which it is compared with.
    expected.sort();
    QCOMPARE(filesBelow(m_first.path()), expected);
    QCOMPARE(filesBelow(m_second.path()), expected);
    // Two separate processes (different hash seeds, fresh font caches).
    for (const QString &rel : expected) {
        const QByteArray a = readAll(QDir(m_first.path()).filePath(rel));
        // Checked first because two unreadable files would otherwise compare as equal.
        QVERIFY2(!a.isEmpty(), qPrintable(rel));
        QVERIFY2(a == readAll(QDir(m_second.path()).filePath(rel)), qPrintable(rel));
    }
}

// One row per coin, so a failure names the symbol and the other coins are still tested.
void TstGenerator::coinImage_data()
{
    QTest::addColumn<QString>("symbol");
    for (const QString &c : kCoins)
        QTest::newRow(qPrintable(c)) << c;
}

void TstGenerator::coinImage()
{
    QFETCH(QString, symbol);
    const QByteArray bytes = readAll(out(QStringLiteral("assets/coins/%1.png").arg(symbol)));
    QVERIFY(bytes.startsWith("\x89PNG"));
    // One fixed pixel format makes the alpha and colour checks independent of how the PNG was
    // stored.
    const QImage img = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(128, 128));
    // A round disc filling the square: transparent corners, opaque inside
    // up to the edge, so the app's circular clip cuts nothing of it.
    for (QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127), QPoint(8, 8)})
        QCOMPARE(qAlpha(img.pixel(corner)), 0);
    // The outer points lie about 62 pixels from the centre of a disc with radius 64. The point (8,
    // 8) above is about 79 away and must be clear.
    for (QPoint inside : {QPoint(64, 64), QPoint(64, 2), QPoint(2, 64), QPoint(125, 64), QPoint(64, 125)})
        QCOMPARE(qAlpha(img.pixel(inside)), 255);
    // A mark stands out from the disc in the middle of the coin.
    int markPixels = 0;
    for (int y = 32; y < 96; ++y) {
        // The reference colour is taken from the same row, near the left rim, so a disc that is
        // shaded from top to bottom is not mistaken for a mark.
        const QRgb disc = img.pixel(12, y);
        for (int x = 24; x < 104; ++x)
            if (distance(img.pixel(x, y), disc) > 120)
                ++markPixels;
    }
    // The scanned region has 64 * 80 = 5120 pixels, and a 25th of that is 204, so at least 205
    // must differ clearly from the disc.
    QVERIFY2(markPixels > 64 * 80 / 25, qPrintable(QString::number(markPixels)));
}

// Compares decoded pixels rather than file bytes, so two coins with the same picture are caught
// even if their files differ.
void TstGenerator::coinImagesAreDistinct()
{
    QHash<QByteArray, QString> seen;
    for (const QString &c : kCoins) {
        const QImage img(out(QStringLiteral("assets/coins/%1.png").arg(c)));
        QVERIFY(!img.isNull());
        // The key is a full copy of the pixel data, so it outlives `img`, and a hash collision
        // cannot pass for equality.
        const QByteArray key(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
        QVERIFY2(!seen.contains(key), qPrintable(c + " looks like " + seen.value(key)));
        seen.insert(key, c);
    }
}

void TstGenerator::iconHoldsTheTenImages()
{
    const QByteArray bytes = readAll(out(QStringLiteral("runner/windows/resources/app_icon.ico")));
    const testread::Ico ico = testread::parseIco(bytes);
    QVERIFY(ico.ok);
    QCOMPARE(ico.type, 1);
    struct Want {
        int size, bits;
        bool png;
    };
    // The order counts: each entry is compared with the one at the same index.
    const QList<Want> want = {
        {256, 32, true}, {48, 4, false}, {48, 8, false}, {48, 32, false}, {32, 4, false},
        {32, 8, false},  {32, 32, false}, {16, 4, false}, {16, 8, false}, {16, 32, false},
    };
    QCOMPARE(ico.entries.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const testread::IcoEntry &e = ico.entries[i];
        const QString where = QStringLiteral("entry %1").arg(i);
        QVERIFY2(e.width == want[i].size && e.height == want[i].size, qPrintable(where));
        QVERIFY2(e.bitCount == want[i].bits && e.png == want[i].png, qPrintable(where));
        // The depth in the bitmap's own header must agree with the directory. A PNG entry has no
        // such header.
        if (!e.png)
            QVERIFY2(e.dibBits == want[i].bits, qPrintable(where));
        // The logo's rounded tile: see-through corner, solid middle.
        const int s = want[i].size;
        QVERIFY2(qAlpha(e.decoded.pixel(0, 0)) == 0, qPrintable(where));
        QVERIFY2(qAlpha(e.decoded.pixel(s / 2, s / 2)) == 255, qPrintable(where));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "ico");
    // Qt's own reader must find the same number of images as `parseIco`.
    QCOMPARE(reader.imageCount(), 10);
}

void TstGenerator::logoIsATransparentSquare()
{
    const QImage logo = QImage(out(QStringLiteral("assets/logo_v2.png"))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(logo.size(), QSize(512, 512));
    QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(logo.pixel(511, 511)), 0);
    QCOMPARE(qAlpha(logo.pixel(256, 256)), 255);
    QCOMPARE(qAlpha(logo.pixel(256, 2)), 255); // the tile reaches the edges
    // Mostly the accent blue.
    const QRgb c = logo.pixel(40, 256);
    // Limits rather than an exact colour, which leaves room for shading across the tile.
    QVERIFY(qBlue(c) > 200 && qRed(c) < 120);
}

void TstGenerator::posterBackgroundIsDarkAndFitsThePoster()
{
    const QByteArray bytes = readAll(out(QStringLiteral("assets/invite_poster_bg.jpg")));
    QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
    const QImage img = QImage::fromData(bytes, "jpg");
    // Three times the 360-pixel poster width; the height near the poster's
    // own proportions (0.53), so covering it crops little.
    QCOMPARE(img.width(), 1080);
    // With a width of 1080 this accepts heights from about 2000 to 2077.
    QVERIFY(std::abs(double(img.width()) / img.height() - 0.53) < 0.01);
    double sum = 0, sumSq = 0;
    int n = 0;
    // Every seventh pixel in both directions is enough for the averages and reads only about one
    // pixel in 49.
    for (int y = 0; y < img.height(); y += 7) {
        for (int x = 0; x < img.width(); x += 7) {
            const double l = qGray(img.pixel(x, y));
            sum += l;
            sumSq += l * l;
            ++n;
        }
    }
    // The spread is the mean of the squares minus the square of the mean, so one pass over the
    // pixels is enough.
    const double mean = sum / n, sd = std::sqrt(sumSq / n - mean * mean);
    QVERIFY2(mean < 45, qPrintable(QString::number(mean)));
    QVERIFY2(sd > 2, qPrintable(QString::number(sd))); // not a flat fill
}

// `prefix` selects the files, while `family` is the name Qt must report after loading them. The
// two can differ, as in JetBrainsMono and JetBrains Mono.
void TstGenerator::bundledFont_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("project");
    // The family names the files register; the theme maps its names onto these.
    QTest::newRow("Inter") << "Inter" << "otf" << "Inter" << "The Inter Project Authors";
    QTest::newRow("JetBrainsMono") << "JetBrainsMono" << "ttf" << "JetBrains Mono"
                                   << "The JetBrains Mono Project Authors";
    QTest::newRow("SpaceGrotesk") << "SpaceGrotesk" << "ttf" << "Space Grotesk"
                                  << "The Space Grotesk Project Authors";
}

// The weight is read from the font data, so a file with the wrong weight under the right name
// fails. The family is checked through Qt, which is how an application would look it up.
void TstGenerator::bundledFont()
{
    QFETCH(QString, prefix);
    QFETCH(QString, extension);
    QFETCH(QString, family);
    QFETCH(QString, project);
    const QDir dir(fontsDir());
    const QList<QPair<QString, int>> weights = {
        {"Regular", 400}, {"Medium", 500}, {"SemiBold", 600}, {"Bold", 700}};
    for (const auto &[style, weight] : weights) {
        const QString file = dir.filePath(QStringLiteral("%1-%2.%3").arg(prefix, style, extension));
        const QByteArray bytes = readAll(file);
        QVERIFY2(!bytes.isEmpty(), qPrintable(file));
        QCOMPARE(weightClass(bytes), weight);
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        QVERIFY2(id >= 0, qPrintable(file));
        QCOMPARE(QFontDatabase::applicationFontFamilies(id).value(0), family);
    }
    // Only these weights ship.
    QCOMPARE(dir.entryList({prefix + "*." + extension}, QDir::Files).size(), weights.size());

    // Each family needs its own licence file, whose first line must name the project.
    const QString licence = QString::fromUtf8(readAll(dir.filePath("OFL-" + prefix + ".txt")));
    QVERIFY(licence.startsWith("Copyright"));
    QVERIFY(licence.section('\n', 0, 0).contains(project));
    QVERIFY(licence.contains("SIL OPEN FONT LICENSE Version 1.1"));
    QVERIFY(licence.contains("PERMISSION & CONDITIONS"));
}

// The target must stay empty as well, so the generator has to notice the absent fonts before it
// writes its first file.
void TstGenerator::refusesToRunWithoutTheFonts()
{
    QTemporaryDir emptyFonts, target;
    QVERIFY(emptyFonts.isValid() && target.isValid());
    QVERIFY(runGenerator(emptyFonts.path(), target.path()) != 0);
    QCOMPARE(filesBelow(target.path()), QStringList());
}

// This main creates a GUI application, which the font database in `bundledFont` needs.
QTEST_MAIN(TstGenerator)
#include "tst_generator.moc"
