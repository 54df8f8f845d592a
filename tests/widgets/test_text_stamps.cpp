// Texts drawn from kept layouts look exactly as QPainter::drawText draws
// them: every alignment, boxes smaller than the text (clipped), fallback
// glyphs of another face, fractional boxes, a changed font in the same slot,
// and texts drawText rewrites itself.
#include "ui/text_stamps.h"
#include "ui/text_styles.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace zr;

namespace {

// Both renderings start from this same opaque fill, because antialiased glyph edges blend with
// what lies under them and the images are compared pixel by pixel. The size leaves room for the
// boxes used below: the one farthest right ends at 540.6 + 180.9 = 721.5 of 760, and the tallest
// ends at 2 + 50 = 52 of 60. Clipping is therefore the box's doing, not the image's.
QImage blank() {
  QImage image(760, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xFF1D2026));
  return image;
}

}  // namespace

// QPainter's own output is the reference, rendered afresh in each test, so nothing here depends on
// which fonts or which rasteriser the machine has.
class TestTextStamps : public QObject {
  Q_OBJECT

 private slots:
  void drawsAsDrawText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<int>("flags");
    const QFont mono = ZrText::mono(13, {.weight = 600}).font();
    const QFont sans = ZrText::sans({.size = 12}).font();
    const QFont display = ZrText::display(30, {.weight = 700}).font();
    // The fractional origin and width matter: the right edge falls at 6.4 + 150.3 = 156.7, so a
    // layout that rounds its position differently from drawText shifts the antialiasing and fails.
    const QRectF box(6.4, 3.5, 150.3, 26);
    QTest::newRow("left, centred vertically") << "67,012.5" << mono << box << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("right") << "0.0123" << mono << box << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("centred") << "+2.31%" << mono << box << int(Qt::AlignCenter);
    QTest::newRow("top right") << "BTC" << sans << box << int(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("bottom") << "/USDT" << sans << box << int(Qt::AlignLeft | Qt::AlignBottom);
    QTest::newRow("wider than its box: clipped") << "$12,345,678.90" << display << QRectF(10.5, 2, 90.25, 50)
                                                 << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("glyphs of the fallback face") << "$1.2亿" << mono << box << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("fallback glyphs first, small box") << "最高 $67,933.20" << sans << QRectF(540.6, 29, 180.9, 19)
                                                       << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("leading and trailing spaces") << "  12.5  " << mono << box << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("a tab, rewritten by drawText") << "a\tb" << sans << box << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("empty") << "" << sans << box << int(Qt::AlignLeft | Qt::AlignVCenter);
  }

  void drawsAsDrawText() {
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QRectF, box);
    QFETCH(int, flags);
    QImage expected = blank();
    {
      QPainter p(&expected);
      p.setFont(font);
      p.setPen(QColor(0xFFE1E2EB));
      p.drawText(box, flags, text);
    }
    TextStamps stamps;
    // Both rounds use slot 0 with the same box, flags, text and font. An error made while storing
    // or replaying the layout would show only in the second round.
    for (int round = 0; round < 2; ++round) {  // laid out, then drawn from the kept layout
      QImage drawn = blank();
      QPainter p(&drawn);
      // Only the pen is set on this painter. The font reaches the stamps as an argument, so the
      // drawing must not rely on the painter's own font.
      p.setPen(QColor(0xFFE1E2EB));
      stamps.draw(p, 0, box, flags, text, font);
      // The painter is still in scope here, so it is ended by hand before its image is read.
      p.end();
      QCOMPARE(drawn, expected);
    }
  }

  // One slot drawn in another font draws the new font, not a kept layout.
  void slotFollowsItsFont() {
    const QFont small = ZrText::mono(12).font();
    const QFont big = ZrText::mono(20, {.weight = 700}).font();
    const QRectF box(4, 4, 200, 40);
    TextStamps stamps;
    QImage first = blank();
    {
      QPainter p(&first);
      p.setPen(Qt::white);
      stamps.draw(p, 0, box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1234.5"), small);
    }
    QImage second = blank();
    {
      QPainter p(&second);
      p.setPen(Qt::white);
      // Slot, box, flags and text repeat the first call. The font is the only difference, so it
      // alone must make the kept layout be replaced.
      stamps.draw(p, 0, box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1234.5"), big);
    }
    QImage expected = blank();
    {
      QPainter p(&expected);
      p.setPen(Qt::white);
      p.setFont(big);
      p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1234.5"));
    }
    // Shows that the two fonts really give different pixels. Otherwise a stale layout could pass
    // the comparison that follows.
    QVERIFY(first != second);
    QCOMPARE(second, expected);
  }
};

QTEST_MAIN(TestTextStamps)
#include "test_text_stamps.moc"
