// The text styles and the theme render with the app's own font files: the
// test hides every Latin font of the machine (fontconfig sees only the CJK
// fonts), so "Inter", "JetBrains Mono" and "Space Grotesk" can only come
// from the bundle, and Chinese falls back to Noto Sans CJK SC.
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "literal_glyphs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace zr;

namespace {

QTemporaryDir* g_fontConfigDir = nullptr;
bool g_haveCjk = false;
bool g_haveDevanagariBold = false;

// A fontconfig setup that knows only the folders holding Noto Sans CJK.
void hideSystemLatinFonts() {
  QStringList dirs;
  QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("NotoSansCJK*")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString dir = QFileInfo(it.next()).absolutePath();
    if (!dirs.contains(dir)) dirs << dir;
  }
  g_haveCjk = !dirs.isEmpty();
  g_fontConfigDir = new QTemporaryDir;
  // The Devanagari faces the machine has (Noto Sans Devanagari and the
  // one-weight Lohit Devanagari), without the other fonts of their folders.
  const QString deva = g_fontConfigDir->filePath(QStringLiteral("deva"));
  QDir().mkpath(deva);
  QDirIterator devaFiles(QStringLiteral("/usr/share/fonts"),
                         {QStringLiteral("NotoSansDevanagari-*"), QStringLiteral("Lohit-Devanagari*")}, QDir::Files,
                         QDirIterator::Subdirectories);
  while (devaFiles.hasNext()) {
    const QString file = devaFiles.next();
    QFile::link(file, QDir(deva).filePath(QFileInfo(file).fileName()));
    if (file.contains(QLatin1String("NotoSansDevanagari-Bold"))) g_haveDevanagariBold = true;
  }
  dirs << deva;
  QString conf = QStringLiteral(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
  for (const QString& d : dirs) conf += QStringLiteral("  <dir>%1</dir>\n").arg(d);
  conf += QStringLiteral("  <cachedir>/var/cache/fontconfig</cachedir>\n  <cachedir>%1/cache</cachedir>\n</fontconfig>\n")
              .arg(g_fontConfigDir->path());
  QFile f(g_fontConfigDir->filePath(QStringLiteral("fonts.conf")));
  f.open(QIODevice::WriteOnly);
  f.write(conf.toUtf8());
  f.close();
  qputenv("FONTCONFIG_FILE", f.fileName().toUtf8());
}

enum class Kind { Sans, Mono, Display };

ZrTextStyle styleOf(Kind kind, qreal size, std::optional<int> weight = std::nullopt) {
  switch (kind) {
    case Kind::Sans: return ZrText::sans({.size = size, .weight = weight});
    case Kind::Mono: return ZrText::mono(size, {.weight = weight});
    case Kind::Display: return ZrText::display(size, {.weight = weight});
  }
  return {};
}

// The family of the font each glyph run of `text` was shaped with.
QStringList runFamilies(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  // A face found through a substitution reports its family in lower case.
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QString name = run.rawFont().familyName();
    QString known = name;
    for (const char* f : {"Inter", "JetBrains Mono", "Space Grotesk", "Noto Sans CJK SC", "Noto Sans Devanagari"})
      if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) known = QLatin1String(f);
    families << known;
  }
  return families;
}

// The weight the face's own file declares (OS/2 usWeightClass). For a face
// Qt falls back to, QRawFont::weight() reports the weight the font asked
// for, whichever face was found.
int faceWeight(const QRawFont& raw) {
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() < 6) return -1;
  return (uchar(os2.at(4)) << 8) | uchar(os2.at(5));
}

}  // namespace

class TestFonts : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ZrFonts::ensureRegistered(); }

  void machineFontsAreHidden() {
    // Without this the checks below would prove nothing.
    QVERIFY(!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    const QStringList registered = ZrFonts::registeredFamilies();
    for (const char* family : {"Inter", "JetBrains Mono", "Space Grotesk"})
      QVERIFY2(registered.contains(QLatin1String(family)), family);
  }

  void bundledFaces_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("family");
    const struct {
      Kind kind;
      const char* name;
      const char* family;
    } kinds[] = {{Kind::Sans, "sans", "Inter"},
                 {Kind::Mono, "mono", "JetBrains Mono"},
                 {Kind::Display, "display", "Space Grotesk"}};
    for (const auto& k : kinds)
      for (int w : {400, 500, 600, 700})
        QTest::addRow("%s %d", k.name, w) << int(k.kind) << w << QString::fromLatin1(k.family);
  }
  void bundledFaces() {
    QFETCH(int, kind);
    QFETCH(int, weight);
    QFETCH(QString, family);
    const QFont font = styleOf(Kind(kind), 16, weight).font();
    const QFontInfo info(font);
    QCOMPARE(info.family(), family);
    QCOMPARE(info.weight(), weight);
    // The Latin text is shaped with that very face.
    QCOMPARE(runFamilies(font, QStringLiteral("Tidewell 0123")), QStringList{family});
  }

  // Each bundled face draws the outlines of its own file: the faces are
  // read from the library in place and the pages read while registering
  // are given back, so a face drawn later is read again from there.
  void bundledFacesDrawTheirFiles_data() {
    QTest::addColumn<QString>("path");
    QDirIterator it(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files);
    int files = 0;
    while (it.hasNext()) {
      const QString path = it.next();
      QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
      ++files;
    }
    QVERIFY(files >= 12);
  }
  void bundledFacesDrawTheirFiles() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont own(file.readAll(), 16);  // a copy of the file on the heap
    QVERIFY(own.isValid());
    const int weight = faceWeight(own);
    QFont font(own.familyName());
    font.setPixelSize(16);
    font.setWeight(QFont::Weight(weight));
    const QRawFont drawn = QRawFont::fromFont(font);
    QCOMPARE(drawn.familyName(), own.familyName());
    QCOMPARE(faceWeight(drawn), weight);
    QCOMPARE(drawn.fontTable("head"), own.fontTable("head"));
    const QString text = QStringLiteral("Tidewell 0123 $%,.");
    const QList<quint32> glyphs = own.glyphIndexesForString(text);
    QCOMPARE(drawn.glyphIndexesForString(text), glyphs);
    for (quint32 glyph : glyphs) {
      QCOMPARE(drawn.pathForGlyph(glyph), own.pathForGlyph(glyph));
      QCOMPARE(drawn.alphaMapForGlyph(glyph), own.alphaMapForGlyph(glyph));
    }
  }

  void chineseFallsBackToNotoSansSC_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("latin");
    QTest::newRow("sans") << int(Kind::Sans) << "Inter";
    QTest::newRow("mono") << int(Kind::Mono) << "JetBrains Mono";
    QTest::newRow("display") << int(Kind::Display) << "Space Grotesk";
  }
  void chineseFallsBackToNotoSansSC() {
    if (!g_haveCjk) QSKIP("Noto Sans CJK is not installed on this machine");
    QFETCH(int, kind);
    QFETCH(QString, latin);
    const QStringList families = runFamilies(styleOf(Kind(kind), 14).font(), QStringLiteral("BTC 行情 ETH"));
    QVERIFY2(families.contains(QStringLiteral("Noto Sans CJK SC")), qPrintable(families.join(',')));
    QVERIFY2(families.contains(latin), qPrintable(families.join(',')));
    // The theme's default text too.
    const QStringList themed = runFamilies(buildZrTheme().font, QStringLiteral("登录 Login"));
    QVERIFY2(themed.contains(QStringLiteral("Noto Sans CJK SC")), qPrintable(themed.join(',')));
    QVERIFY2(themed.contains(QStringLiteral("Inter")), qPrintable(themed.join(',')));
  }

  // Hindi is drawn with Noto Sans Devanagari, whose bold face makes bold
  // labels bold (the machine's other Devanagari font has one weight).
  void hindiHasABoldFace_data() {
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << 400 << false;
    QTest::newRow("semi-bold") << 600 << true;
    QTest::newRow("bold") << 700 << true;
  }
  void hindiHasABoldFace() {
    if (!g_haveDevanagariBold) QSKIP("Noto Sans Devanagari is not installed on this machine");
    QFETCH(int, weight);
    QFETCH(bool, bold);
    const QString hindi = QStringLiteral("भाषा");  // one word: a space may come from Inter
    const QFont font = ZrText::sans({.size = 14, .weight = weight}).font();
    QTextLayout layout(hindi, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) {
      QCOMPARE(run.rawFont().familyName(), QStringLiteral("Noto Sans Devanagari"));
      QCOMPARE(faceWeight(run.rawFont()) >= QFont::Bold, bold);
    }
    // The theme's default text as well.
    QCOMPARE(runFamilies(buildZrTheme().font, hindi), QStringList{"Noto Sans Devanagari"});
  }

  // The monospace face is not shaped: "0x" keeps its letter x instead of
  // the face's contextual multiplication sign, and the glyphs are the
  // characters' own.
  void monoDrawsAddressesAsTyped() {
    const QString address = QStringLiteral("0x9d2f >= 0x00");
    const QFont font = ZrText::mono(13).font();
    QTextLayout layout(address, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    const QRawFont raw = runs.first().rawFont();
    QCOMPARE(raw.familyName(), QStringLiteral("JetBrains Mono"));
    QCOMPARE(runs.first().glyphIndexes(), raw.glyphIndexesForString(address));
  }

  // A literal style draws addresses and hashes as typed in every face: one
  // glyph per character, each the character's own. The shaped sans face is
  // the control: there "0x" followed by a figure takes the face's
  // multiplication sign.
  void literalStylesDrawAddressesAsTyped_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("literal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asTyped");
    const QString txid = QStringLiteral("2025-03-04 13:06 · TXID: 0x9d2f...8e0f");
    const QString address = QStringLiteral("0x9d2f4c1e7b3a5f60718293a4b5c6d7e8f9012ab3");
    QTest::newRow("sans, record line") << int(Kind::Sans) << true << txid << true;
    QTest::newRow("sans, address") << int(Kind::Sans) << true << address << true;
    QTest::newRow("display, address") << int(Kind::Display) << true << address << true;
    QTest::newRow("mono, address") << int(Kind::Mono) << false << address << true;
    QTest::newRow("sans shaped: the fault") << int(Kind::Sans) << false << address << false;
  }
  void literalStylesDrawAddressesAsTyped() {
    QFETCH(int, kind);
    QFETCH(bool, literal);
    QFETCH(QString, text);
    QFETCH(bool, asTyped);
    ZrTextStyle style = styleOf(Kind(kind), 14);
    if (literal) style = style.literalGlyphs();
    const test::DrawnGlyphs drawn = test::drawnGlyphs(style.font(), text);
    QCOMPARE(drawn.glyphs, drawn.characters);
    QCOMPARE(drawn.ownGlyphs, asTyped);
  }

  void styles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("expectedSize");
    QTest::addColumn<int>("expectedWeight");
    QTest::addColumn<int>("pixels");  // Qt draws whole pixel sizes
    // The font's families: the face the style stands for, then the CJK and
    // Devanagari fallbacks.
    QTest::addColumn<QStringList>("families");
    const QStringList sans{"Inter", "NotoSansSC", "Noto Sans Devanagari"};
    const QStringList mono{"JetBrains Mono", "NotoSansSC", "Noto Sans Devanagari"};
    const QStringList display{"Space Grotesk", "NotoSansSC", "Noto Sans Devanagari"};
    QTest::newRow("sans default size") << int(Kind::Sans) << qreal(-1) << "Inter" << 13.0 << 400 << 13 << sans;
    QTest::newRow("sans 10 floored") << int(Kind::Sans) << 10.0 << "Inter" << 12.0 << 400 << 12 << sans;
    QTest::newRow("sans 18") << int(Kind::Sans) << 18.0 << "Inter" << 18.0 << 400 << 18 << sans;
    QTest::newRow("mono 9 floored") << int(Kind::Mono) << 9.0 << "JetBrainsMono" << 12.0 << 400 << 12 << mono;
    QTest::newRow("mono 11.5 floored") << int(Kind::Mono) << 11.5 << "JetBrainsMono" << 12.0 << 400 << 12 << mono;
    QTest::newRow("mono 12 kept") << int(Kind::Mono) << 12.0 << "JetBrainsMono" << 12.0 << 400 << 12 << mono;
    QTest::newRow("mono 12.5 kept") << int(Kind::Mono) << 12.5 << "JetBrainsMono" << 12.5 << 400 << 13 << mono;
    QTest::newRow("display 20") << int(Kind::Display) << 20.0 << "SpaceGrotesk" << 20.0 << 600 << 20 << display;
    QTest::newRow("display 8 floored") << int(Kind::Display) << 8.0 << "SpaceGrotesk" << 12.0 << 600 << 12
                                       << display;
  }
  void styles() {
    QFETCH(int, kind);
    QFETCH(qreal, size);
    QFETCH(QString, family);
    QFETCH(qreal, expectedSize);
    QFETCH(int, expectedWeight);
    QFETCH(int, pixels);
    QFETCH(QStringList, families);
    const ZrTextStyle s = size < 0 ? ZrText::sans() : styleOf(Kind(kind), size);
    QCOMPARE(s.family, family);
    QCOMPARE(s.fallback, QStringLiteral("NotoSansSC"));
    QCOMPARE(s.size, expectedSize);
    QCOMPARE(s.weight, expectedWeight);
    QCOMPARE(s.color, argb(ZrColors::text));
    QVERIFY(!s.height.has_value());
    QVERIFY(!s.letterSpacing.has_value());
    const QFont font = s.font();
    QCOMPARE(font.families(), families);
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
  }

  void namedOptions() {
    const QColor grey = argb(ZrColors::textSecondary);
    const ZrTextStyle s = ZrText::mono(13, {.color = grey, .height = 1.4, .letterSpacing = 2, .weight = 700});
    QCOMPARE(s.color, grey);
    QCOMPARE(s.height.value_or(0), 1.4);
    QCOMPARE(s.letterSpacing.value_or(0), 2.0);
    QCOMPARE(s.weight, 700);
    QCOMPARE(s.lineHeight(), 13 * 1.4);
    QCOMPARE(s.font().letterSpacing(), 2.0);
    QCOMPARE(s.font().letterSpacingType(), QFont::AbsoluteSpacing);
    QCOMPARE(ZrText::display(16, {.weight = 700}).weight, 700);
  }

  void theme() {
    const ZrTheme theme = buildZrTheme();
    QCOMPARE(theme.palette.color(QPalette::Window), argb(ZrColors::background));
    QCOMPARE(theme.palette.color(QPalette::WindowText), argb(ZrColors::text));
    QCOMPARE(theme.palette.color(QPalette::Highlight), argb(ZrColors::accent));
    QCOMPARE(theme.palette.color(QPalette::PlaceholderText), argb(ZrColors::textSecondary));
    QCOMPARE(theme.dividerColor, argb(ZrColors::outlineVariant));
    QCOMPARE(theme.dividerThickness, 1);
    applyZrTheme(*qApp, theme);
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Inter"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), argb(ZrColors::background));
    QWidget w;
    QCOMPARE(w.palette().color(QPalette::Window), argb(ZrColors::background));
  }

  void opacity_data() {
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<int>("alpha");
    QTest::newRow("50 %") << 0.5 << 128;
    QTest::newRow("12 %") << 0.12 << 31;
    QTest::newRow("10 %") << 0.10 << 26;
    QTest::newRow("90 %") << 0.90 << 230;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("100 %") << 1.0 << 255;
  }
  void opacity() {
    QFETCH(qreal, opacity);
    QFETCH(int, alpha);
    const QColor c = withOpacity(ZrColors::down, opacity);
    QCOMPARE(c.alpha(), alpha);
    QCOMPARE(c.rgb(), argb(ZrColors::down).rgb());
  }
};

int main(int argc, char** argv) {
  hideSystemLatinFonts();
  QApplication app(argc, argv);
  TestFonts test;
  const int rc = QTest::qExec(&test, argc, argv);
  delete g_fontConfigDir;
  return rc;
}

#include "test_fonts.moc"
