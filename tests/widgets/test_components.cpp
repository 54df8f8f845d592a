// The shared views rendered off-screen and checked by their pixels: sizes,
// radii, colours, the size floor, the sparkline's geometry, the progress
// bar's clamping and the glows.
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_chip.h"
#include "ui/zr_delta_badge.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_pill.h"
#include "ui/zr_progress_bar.h"
#include "ui/zr_section_header.h"
#include "ui/zr_skeleton.h"
#include "ui/zr_sparkline.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"
#include "tool_tips.h"
#include "pixels.h"

#include <QLabel>
#include <QLayout>
#include <QVariantAnimation>
#include <QtTest>

#include <limits>
#include <memory>

using namespace zr;
using namespace zr::test;

// Each test builds one or more widgets, sets their size, turns them into an image with shot() and
// compares chosen pixels, sizes and look values with figures worked out from ZrColors. A widget
// that paints outside its own rectangle, or that is checked at a known place in a window, goes on
// a Stage: put() it, resize it, then call show(), which returns the image. Simpler widgets are
// passed to shot() directly. After a later change to a widget a new shot is needed, as an image
// already taken does not follow it. Functions ending in _data supply rows, and Qt Test runs the
// function of the same name once per row.
Q_DECLARE_METATYPE(QList<qreal>)

namespace {

// The same colour fills the Stage host and is handed to shot(), so translucent colours can be
// predicted by blending them over this one value.
const QColor kBg = argb(ZrColors::background);

// This is a macro because QVERIFY2 returns from the function it stands in: inside a helper it
// would leave only the helper, and the test would run on. Both arguments appear more than once in
// the expansion, so pass expressions without side effects.
#define QVERIFY_COLOR(actual, expected)                                                      \
  QVERIFY2(near((actual), (expected)),                                                       \
           qPrintable(QStringLiteral("%1 vs expected %2").arg(describe(actual), describe(expected))))

// A shown, background-filled host that gives a child a known place.
struct Stage {
  // The host owns whatever put() adds, through Qt's parent link. Pointers returned by put() are
  // therefore valid only while the Stage lives, and must not be deleted by a smart pointer as
  // well.
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  // The palette is copied, changed and set back, because palette() gives read-only access.
  explicit Stage(QSize size) {
    host->resize(size);
    QPalette p = host->palette();
    p.setColor(QPalette::Window, kBg);
    host->setPalette(p);
    host->setAutoFillBackground(true);
  }
  // Call this before show(): setParent() hides a widget, and the host's show() then reveals its
  // children. The concrete type is returned so that a test can go on calling the widget's own
  // methods.
  template <typename W>
  W* put(W* w, QPoint at) {
    w->setParent(host.get());
    w->move(at);
    // Only a widget with a fixed horizontal policy and a non-empty size keeps its size here.
    // Others shrink or grow to their size hint, so a test that wants a certain size must call
    // resize() after put().
    if (w->size().isEmpty() || w->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed) w->adjustSize();
    return w;
  }
  QImage show() {
    host->show();
    // A timeout only warns and the picture is taken anyway, so a failed exposure shows up as this
    // warning followed by pixel failures.
    if (!QTest::qWaitForWindowExposed(host.get())) qWarning("stage not exposed");
    return shot(host.get(), kBg);
  }
};

// How many pixels of a row (or column) are close to a colour.
int countNear(const QImage& img, const QColor& c, QRect area, int tolerance = 40) {
  // The area may be any rectangle inside the image. QRect's bottom() and right() are the last row
  // and column inside it, hence the <= in both loops; an empty rectangle gives 0.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (colorDistance(img.pixelColor(x, y), c) <= tolerance) ++n;
  return n;
}

}  // namespace

// Qt Test calls the private slots in the order they are declared. Each test builds its own
// widgets, so one can be added or removed without upsetting the others.
class TestComponents : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test, because expected sizes below come from font metrics and must
  // be measured with the registered fonts.
  void initTestCase() { ZrFonts::ensureRegistered(); }

  // Outside text set as a tool-tip shows its own characters: Qt would take
  // "<h1>x</h1>" for markup and show a big "x".
  void plainToolTips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("heading") << "<h1>x</h1>";
    // The text holds a bare ampersand and a ready-made entity. Both must come out as typed, so
    // "&amp;" may not be turned into "&".
    QTest::newRow("ampersand and entity") << "Tom & Jerry &amp; co";
    QTest::newRow("image tag") << "<img src=\"http://x/y.png\"> hi";
    QTest::newRow("line break kept") << "first\nsecond";
    QTest::newRow("plain") << "Mika";
  }
  void plainToolTips() {
    QFETCH(QString, text);
    QWidget window;
    window.resize(200, 100);
    auto* label = new ZrLabel(text, ZrText::sans(), &window);
    label->resize(150, 40);
    setPlainToolTip(label, text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The comparison uses the text as shown and not the stored toolTip() string, which need not be
    // the same characters.
    QCOMPARE(toolTipShown(label), text);
    // Clearing must leave the stored string truly empty, since Qt shows no tip only for an empty
    // one.
    setPlainToolTip(label, QString());
    QVERIFY(label->toolTip().isEmpty());
  }

  void cardDefaults() {
    auto* child = new QLabel(QStringLiteral("x"));
    auto* card = new ZrCard(child);
    card->resize(200, 100);
    Stage stage({220, 120});
    stage.put(card, {10, 10});
    // put() may have adjusted the card to its size hint, so the size is set again. The card now
    // covers 10 to 209 across and 10 to 109 down, and the checks below write each pixel as 10 plus
    // its place in the card.
    card->resize(200, 100);
    const QImage img = stage.show();

    const QColor fill = argb(ZrColors::surfaceLow);
    // The half-opaque border lies on the card's own fill, so it is blended over the fill and not
    // over the stage background.
    const QColor border = over(withOpacity(ZrColors::outlineVariant, 0.5), fill);
    QVERIFY_COLOR(img.pixelColor(10 + 100, 10 + 90), fill);
    QVERIFY_COLOR(img.pixelColor(10 + 0, 10 + 50), border);     // left edge
    QVERIFY_COLOR(img.pixelColor(10 + 199, 10 + 50), border);   // right edge
    QVERIFY_COLOR(img.pixelColor(10 + 100, 10 + 0), border);    // top edge
    QVERIFY_COLOR(img.pixelColor(10 + 1, 10 + 50), fill);       // the border is 1 pixel
    QVERIFY_COLOR(img.pixelColor(10, 10), kBg);                 // rounded corner (radius 12)
    // With radius 12 the corner's centre is at (12, 12). The middle of pixel (2, 2) is 9.5 away on
    // both axes, about 13.4 in all, so it is outside the curve; pixel (6, 6) is about 7.8 away and
    // inside.
    QVERIFY_COLOR(img.pixelColor(10 + 2, 10 + 2), kBg);
    QVERIFY_COLOR(img.pixelColor(10 + 6, 10 + 6), fill);
    // Inner spacing 14 inside the 1-pixel border.
    QCOMPARE(child->geometry().topLeft(), QPoint(15, 15));
    // right() is the last column inside the child: 200 - 1 - 184 = 15, the same inset as on the
    // left.
    QCOMPARE(card->width() - 1 - child->geometry().right(), 15);
    QVERIFY(card->cursor().shape() != Qt::PointingHandCursor);
  }

  void cardOptions() {
    // Declared before the stage, so it outlives the card whose callback holds a reference to it.
    int taps = 0;
    const QColor red = argb(ZrColors::down);
    auto* card = new ZrCard(nullptr, {.padding = QMargins(4, 6, 8, 10), .color = red,
                                      .borderColor = Qt::transparent, .radius = 0,
                                      .onTap = [&taps] { ++taps; }});
    Stage stage({120, 80});
    stage.put(card, {10, 10});  // away from the pointer's resting place
    card->resize(100, 60);
    const QImage img = stage.show();
    QVERIFY_COLOR(img.pixelColor(10, 10), red);  // square corner, no border
    QVERIFY_COLOR(img.pixelColor(109, 69), red);
    // Each side is the given padding plus 1: the border's pixel is reserved even when its colour
    // is transparent.
    QCOMPARE(card->layout()->contentsMargins(), QMargins(5, 7, 9, 11));
    QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy tapped(card, &ZrCard::tapped);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(50, 30));
    // One click must run the callback once and emit the signal once; neither replaces the other.
    QCOMPARE(taps, 1);
    QCOMPARE(tapped.count(), 1);
    // A press that leaves the card before release is no tap.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(50, 30));
    // x = 150 is past the card's width of 100, but the event is still delivered to the card, so
    // the card has to check the release position itself.
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(150, 30));
    QCOMPARE(taps, 1);
  }

  void pillFloorAndColours() {
    const QColor c = argb(ZrColors::accentLight);
    ZrPill small(QStringLiteral("ALPHA"), c, {.size = 10});
    ZrPill twelve(QStringLiteral("ALPHA"), c, {.size = 12});
    // The requested 10 is raised to the floor of 12, and the look reports the raised value.
    QCOMPARE(small.look().style.size, 12.0);
    QCOMPARE(small.look().style.weight, 500);
    QCOMPARE(small.sizeHint(), twelve.sizeHint());
    small.resize(small.sizeHint());
    twelve.resize(twelve.sizeHint());
    const QImage a = shot(&small, kBg), b = shot(&twelve, kBg);
    QCOMPARE(a, b);  // size 10 renders exactly as size 12

    // Tint 12 %, border 25 %, 1 pixel; text box 5 + 1 wide on each side.
    const QFontMetricsF fm(ZrText::mono(12).font());
    // The height is the font's height plus 1.5 of padding above and below and 1 pixel of border on
    // each edge, rounded up. A font height of 15.84 would give 20.84, so 21.
    QCOMPARE(small.sizeHint().height(), int(std::ceil(fm.height() + 2 * 1.5 + 2)));
    const QColor tint = over(withOpacity(c, 0.12), kBg);
    QVERIFY_COLOR(a.pixelColor(2, a.height() / 2), tint);
    // The border is blended over the tint, which is itself blended over the background; blending
    // it straight onto the background would give another colour.
    QVERIFY_COLOR(a.pixelColor(0, a.height() / 2), over(withOpacity(c, 0.25), tint));
    QVERIFY(countNear(a, c, a.rect(), 60) > 0);  // the text is in the colour

    ZrPill bold(QStringLiteral("ALPHA"), c, {.bold = true});
    // Both the look and the widget's real QFont are checked, since measuring and painting depend
    // on the font.
    QCOMPARE(bold.look().style.weight, 700);
    QCOMPARE(bold.font().weight(), QFont::Bold);
  }

  void chip() {
    ZrChip chip(QStringLiteral("SWAP"));
    QCOMPARE(chip.look().style.color, argb(ZrColors::textSecondary));
    QCOMPARE(chip.look().style.size, 12.0);
    const QFontMetricsF fm(chip.font());
    // The text's advance grows by 12 and its height by 4, and each sum is rounded up to whole
    // pixels so that the text is not cut.
    QCOMPARE(chip.sizeHint(), QSize(int(std::ceil(fm.horizontalAdvance("SWAP") + 12)),
                                    int(std::ceil(fm.height() + 4))));
    chip.resize(chip.sizeHint());
    const QImage img = shot(&chip, kBg);
    QVERIFY_COLOR(img.pixelColor(2, img.height() / 2), argb(ZrColors::surface));
    QVERIFY_COLOR(img.pixelColor(0, 0), over(QColor(0, 0, 0, 0), kBg));  // radius 4 corner
  }

  void deltaBadge_data() {
    QTest::addColumn<bool>("up");
    // Qt Test checks the type of each value put in a row against its column, so this must stay the
    // type of the ZrColors constants.
    QTest::addColumn<QRgb>("color");
    QTest::newRow("up green") << true << ZrColors::up;
    QTest::newRow("down red") << false << ZrColors::down;
  }
  void deltaBadge() {
    QFETCH(bool, up);
    QFETCH(QRgb, color);
    // Both rows use the same "+2.31%", which shows that the colour follows the flag and not the
    // sign in the text.
    ZrDeltaBadge badge(QStringLiteral("+2.31%"), up);
    badge.resize(badge.sizeHint());
    const QImage img = shot(&badge, kBg);
    QCOMPARE(badge.look().style.color, argb(color));
    QCOMPARE(badge.look().style.weight, 700);
    // 4 pixels of space above the box, then the tint at 10 %.
    for (int y = 0; y < 4; ++y) QVERIFY_COLOR(img.pixelColor(img.width() / 2, y), kBg);
    // The box starts at row 4, so its middle is 4 plus half of what remains: for an image 24 high,
    // row 14.
    QVERIFY_COLOR(img.pixelColor(2, 4 + (img.height() - 4) / 2), over(withOpacity(color, 0.10), kBg));
    QVERIFY(countNear(img, argb(color), img.rect(), 60) > 0);

    badge.setDelta(QStringLiteral("-1.00%"), !up);
    QCOMPARE(badge.look().style.color, argb(up ? ZrColors::down : ZrColors::up));
  }

  void glowDot() {
    const QColor green = argb(ZrColors::up);
    Stage stage({60, 60});
    // The dot covers 25 to 34 on both axes. The samples below it are 3, 8 and 24 pixels past its
    // last row, outside the widget itself, which is why a stage is used.
    auto* dot = stage.put(new ZrGlowDot(green, 10), {25, 25});
    QCOMPARE(dot->size(), QSize(10, 10));
    const QImage img = stage.show();
    QVERIFY_COLOR(img.pixelColor(30, 30), green);
    // The glow spreads outside the dot, fading out.
    const QColor near1 = img.pixelColor(30, 37), near2 = img.pixelColor(30, 42), far = img.pixelColor(30, 58);
    QVERIFY2(colorDistance(near1, kBg) > 20, qPrintable(describe(near1)));
    QVERIFY(colorDistance(near1, kBg) > colorDistance(near2, kBg));
    QVERIFY(colorDistance(near1, green) > 20);
    QVERIFY_COLOR(far, kBg);
  }

  void sectionHeader() {
    Stage stage({300, 30});
    auto* header = stage.put(new ZrSectionHeader(QStringLiteral("Market"),
                                                 {.trailing = QStringLiteral("24H"),
                                                  .trailingColor = argb(ZrColors::cyan)}),
                             {0, 0});
    header->resize(300, header->sizeHint().height());
    const QImage img = stage.show();
    const int cy = header->height() / 2;
    // The glowing dot: 6 wide, 2 in from the left, in the accent colour.
    QVERIFY_COLOR(img.pixelColor(2 + 3, cy), argb(ZrColors::accent));
    // Title after the dot and a gap of 6; trailing text flush right in its colour.
    QVERIFY(countNear(img, argb(ZrColors::text), QRect(14, 0, 60, header->height()), 60) > 0);
    // The dot takes columns 2 to 7 and the gap 8 to 13, so no title pixel may appear in columns 0
    // to 12.
    QCOMPARE(countNear(img, argb(ZrColors::text), QRect(0, 0, 13, header->height()), 60), 0);
    QVERIFY(countNear(img, argb(ZrColors::cyan), QRect(240, 0, 58, header->height()), 60) > 0);
    // The last two columns stay free, so the trailing text ends 2 pixels in from the right edge,
    // matching the left inset.
    QCOMPARE(countNear(img, argb(ZrColors::cyan), QRect(298, 0, 2, header->height()), 60), 0);

    // With an icon, the icon is drawn 15 wide in the accent colour, whatever its own colour.
    QPixmap square(30, 30);
    // White is unlike the accent, so finding the accent in the image proves that the icon was
    // recoloured.
    square.fill(Qt::white);
    Stage stage2({300, 30});
    auto* withIcon = stage2.put(new ZrSectionHeader(QStringLiteral("Market"), {.icon = QIcon(square)}), {0, 0});
    withIcon->resize(300, withIcon->sizeHint().height());
    // The icon sets a least height of 15; above that the text decides, as in the header without an
    // icon.
    QCOMPARE(withIcon->sizeHint().height(), std::max(15, header->sizeHint().height()));
    const QImage img2 = stage2.show();
    const int cy2 = withIcon->height() / 2;
    QVERIFY_COLOR(img2.pixelColor(2 + 7, cy2), argb(ZrColors::accent));
    // The icon covers columns 2 to 16, so this is its last column, while the next check, at column
    // 18, must already be clear of it.
    QVERIFY_COLOR(img2.pixelColor(2 + 14, cy2), argb(ZrColors::accent));
    QVERIFY(!near(img2.pixelColor(2 + 16, cy2), argb(ZrColors::accent)));
  }

  void progressBar_data() {
    QTest::addColumn<qreal>("value");
    QTest::addColumn<qreal>("filled");
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("quarter") << 0.25 << 0.25;
    // Values above 1 are held at 1 and values below 0 at 0, in fraction() as well as in the
    // painting.
    QTest::newRow("1.7 fills all") << 1.7 << 1.0;
    QTest::newRow("-0.2 only track") << -0.2 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    // NaN compares false with everything, so a plain range check can let it through; it has to
    // count as 0.
    QTest::newRow("NaN only track") << std::numeric_limits<qreal>::quiet_NaN() << 0.0;
  }
  void progressBar() {
    QFETCH(qreal, value);
    QFETCH(qreal, filled);
    const QColor cyan = argb(ZrColors::cyan);
    const QColor track = argb(ZrColors::surfaceLowest);
    Stage stage({240, 40});
    auto* bar = stage.put(new ZrProgressBar(value, cyan), {20, 17});
    bar->resize(200, bar->height());
    QCOMPARE(bar->height(), 6);
    const QImage img = stage.show();
    QCOMPARE(bar->fraction(), filled);
    // For 0.25 the fill is 50 wide, and fillEnd below becomes 20 + 50 = 70 in stage coordinates.
    QCOMPARE(bar->fillRect().width(), 200 * filled);
    const int y = 17 + 3;
    const int fillEnd = 20 + int(200 * filled);
    // Along the middle row: the colour up to the fill's end, the track after it.
    for (int x = 20 + 4; x < 20 + 196; x += 7) {
      // Samples within 4 pixels of the fill's end are skipped, as its rounded edge mixes both
      // colours. For 0.25, columns below 66 must be the colour and those above 74 the track.
      if (x < fillEnd - 4) QVERIFY2(near(img.pixelColor(x, y), cyan), qPrintable(QString::number(x)));
      if (x > fillEnd + 4) QVERIFY2(near(img.pixelColor(x, y), track), qPrintable(QString::number(x)));
    }
    // Rounded ends: the corner pixel of the bar is mostly background.
    QVERIFY(colorDistance(img.pixelColor(20, 17), kBg) < colorDistance(img.pixelColor(23, 17), kBg) ||
            filled == 0);
    // The glow shows above the fill only.
    const QColor aboveFill = img.pixelColor(20 + 20, 17 - 3);
    // This sample sits 190 into the bar. With half filled the fill ends at 100, far enough away
    // for no glow to reach it; the full row is left out by the condition below.
    const QColor aboveTrack = img.pixelColor(20 + 190, 17 - 3);
    if (filled > 0.2) QVERIFY2(colorDistance(aboveFill, kBg) > 10, qPrintable(describe(aboveFill)));
    if (filled < 0.9) QVERIFY_COLOR(aboveTrack, kBg);
  }

  void progressBarFollowsValue() {
    const QColor cyan = argb(ZrColors::cyan);
    Stage stage({240, 40});
    auto* bar = stage.put(new ZrProgressBar(0.1, cyan), {20, 17});
    bar->resize(200, bar->height());
    QImage img = stage.show();
    // The sampled place is 180 into the bar. At 0.1 the fill ends at 20, so it is track; at 0.95
    // the fill ends at 190, so the same pixel must turn into fill with a glow above it.
    QVERIFY_COLOR(img.pixelColor(20 + 180, 17 + 3), argb(ZrColors::surfaceLowest));
    QVERIFY_COLOR(img.pixelColor(20 + 180, 17 - 3), kBg);
    bar->setValue(0.95);
    bar->setColor(argb(ZrColors::up));
    // The host is already on screen, so a fresh shot is enough and nothing has to be shown again.
    img = shot(stage.host.get(), kBg);
    QVERIFY_COLOR(img.pixelColor(20 + 180, 17 + 3), argb(ZrColors::up));
    const QColor glow = img.pixelColor(20 + 180, 17 - 3);
    QVERIFY2(colorDistance(glow, kBg) > 10, qPrintable(describe(glow)));
    QVERIFY(glow.green() > glow.blue());  // the glow took the new colour
  }

  void sparkline_data() {
    // Columns store their values through Qt's meta-type system, which is what the
    // Q_DECLARE_METATYPE at the top serves.
    QTest::addColumn<QList<qreal>>("values");
    QTest::addColumn<QList<QPoint>>("on");   // pixels on the line
    QTest::addColumn<QList<QPoint>>("off");  // pixels away from it
    // 100 x 50 area, stroke 2.
    QTest::newRow("one value paints nothing") << QList<qreal>{0.5} << QList<QPoint>{}
                                              << QList<QPoint>{{0, 25}, {50, 25}, {99, 25}};
    QTest::newRow("rising: bottom-left to top-right")
        << QList<qreal>{0, 1} << QList<QPoint>{{1, 48}, {50, 25}, {98, 1}}
        << QList<QPoint>{{50, 5}, {50, 45}, {98, 48}, {1, 1}};
    // Values are absolute heights, 0 at the bottom and 1 at the top. They are not stretched to the
    // list's own range, or a flat list would have no defined height.
    QTest::newRow("flat at 1 is the top edge") << QList<qreal>{1, 1, 1} << QList<QPoint>{{10, 0}, {90, 0}}
                                               << QList<QPoint>{{50, 5}, {50, 25}};
    // Values are spread evenly over the width: these three lie at x = 0, 50 and 100, so the line
    // is halfway up at x = 25 and x = 75.
    QTest::newRow("peak in the middle") << QList<qreal>{0, 1, 0} << QList<QPoint>{{50, 1}, {25, 25}, {75, 25}}
                                        << QList<QPoint>{{50, 45}, {10, 5}, {90, 5}};
  }
  void sparkline() {
    QFETCH(QList<qreal>, values);
    QFETCH(QList<QPoint>, on);
    QFETCH(QList<QPoint>, off);
    const QColor c = argb(ZrColors::up);
    ZrSparkline spark(values, c, 100, 50, 2);
    QCOMPARE(spark.size(), QSize(100, 50));
    const QImage img = shot(&spark, kBg);
    // Points on the line need only differ clearly from the background, because smoothed edges
    // dilute the line's colour. Points off the line must match the background closely.
    for (const QPoint& p : on)
      QVERIFY2(colorDistance(img.pixelColor(p), kBg) > 60,
               qPrintable(QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(describe(img.pixelColor(p)))));
    for (const QPoint& p : off)
      QVERIFY2(near(img.pixelColor(p), kBg), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
  }

  void sparklineRepaintsOnNewList() {
    const QColor c = argb(ZrColors::up);
    ZrSparkline spark({0, 0}, c, 100, 50, 2);
    QVERIFY(colorDistance(shot(&spark, kBg).pixelColor(50, 49), kBg) > 60);
    spark.setValues({1, 1});
    const QImage img = shot(&spark, kBg);
    // The old line along the bottom row must be gone, not merely joined by the new one at the top.
    QVERIFY_COLOR(img.pixelColor(50, 49), kBg);
    QVERIFY(colorDistance(img.pixelColor(50, 0), kBg) > 60);
    spark.setColor(argb(ZrColors::down));
    QVERIFY(near(shot(&spark, kBg).pixelColor(50, 0), argb(ZrColors::down), 80));
  }

  void skeletonCard_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<qreal>("height");
    // The -1 is only a mark for this test: it selects the call without a height, so the default of
    // 14 is exercised.
    QTest::newRow("3 rows default height") << 3 << -1.0;
    QTest::newRow("2 rows of 20") << 2 << 20.0;
    QTest::newRow("1 row") << 1 << 14.0;
  }
  void skeletonCard() {
    QFETCH(int, rows);
    QFETCH(qreal, height);
    // The card is returned as a bare pointer without a parent here, so the test takes ownership;
    // the bars are its descendants and go with it.
    std::unique_ptr<QWidget> card(height < 0 ? ZrSkeleton::card(rows) : ZrSkeleton::card(rows, height));
    const int h = height < 0 ? 14 : int(height);
    card->resize(400, card->sizeHint().height());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    // The loop below treats bars[i] as the i-th row from the top, so it relies on the list coming
    // in that order.
    const QList<ZrSkeleton*> bars = card->findChildren<ZrSkeleton*>();
    QCOMPARE(bars.size(), rows);
    for (int i = 0; i < rows; ++i) {
      // A bar's geometry is relative to its direct parent, so it is shifted into card coordinates;
      // this also holds if the bars sit in an inner container.
      const QRect g = bars[i]->geometry().translated(bars[i]->parentWidget()->mapTo(card.get(), QPoint()));
      QCOMPARE(g.height(), h);
      QCOMPARE(g.left(), 15);  // inside the card's border and spacing
      // The first bar is a short one of 120; the others fill the card's width less 15 on each
      // side, 370 here.
      QCOMPARE(g.width(), i == 0 ? 120 : 400 - 30);
      if (i > 0) {
        const QRect prev = bars[i - 1]->geometry();
        // bottom() is the last row inside the bar, hence the extra 1: a bar on rows 0 to 13 and
        // the next starting at 24 are 24 - 13 - 1 = 10 apart.
        QCOMPARE(bars[i]->geometry().top() - prev.bottom() - 1, 10);
      }
    }
    // Card look: surface colour, radius 12, height = rows, gaps and 2 x 15.
    QCOMPARE(card->height(), rows * h + (rows - 1) * 10 + 30);
    const QImage img = shot(card.get(), kBg);
    // Row 7 lies above the first bar, which starts at 15, so the moving shimmer cannot affect this
    // pixel.
    QVERIFY_COLOR(img.pixelColor(200, 7), argb(ZrColors::surfaceLow));
    QVERIFY_COLOR(img.pixelColor(0, 0), kBg);
  }

  void skeletonShimmer() {
    QCOMPARE(ZrSkeleton::colorAt(0), argb(ZrColors::surfaceHigh));
    QCOMPARE(ZrSkeleton::colorAt(1), argb(ZrColors::surfaceHighest));
    const QColor a = argb(ZrColors::surfaceHigh), b = argb(ZrColors::surfaceHighest);
    QVERIFY_COLOR(ZrSkeleton::colorAt(0.5),
                  QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2));

    ZrSkeleton sk(80.0, 14, 6);
    QCOMPARE(sk.animation()->state(), QAbstractAnimation::Stopped);  // starts when first shown
    sk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sk));
    QCOMPARE(sk.animation()->state(), QAbstractAnimation::Running);
    // A loop count of -1 makes Qt repeat the animation until it is stopped.
    QCOMPARE(sk.animation()->loopCount(), -1);
    // Forward over 1200 ms, back over the next 1200 ms.
    sk.animation()->pause();
    // The animation was paused first, so the times set from here on stay put while colours are
    // read and the widget is drawn.
    sk.animation()->setCurrentTime(0);
    QVERIFY_COLOR(sk.currentColor(), a);
    sk.animation()->setCurrentTime(ZrSkeleton::kPeriodMs);
    QVERIFY_COLOR(sk.currentColor(), b);
    QVERIFY_COLOR(shot(&sk, kBg).pixelColor(40, 7), b);
    // One millisecond short of two periods is still the end of the first loop. Exactly two periods
    // would count as the start of the next loop and would not test the way back.
    sk.animation()->setCurrentTime(2 * ZrSkeleton::kPeriodMs - 1);
    QVERIFY_COLOR(sk.currentColor(), a);
    QCOMPARE(sk.size(), QSize(80, 14));
    QPointer<QVariantAnimation> anim = sk.animation();
    {
      // This one is never shown, so the check covers an animation that has not been started. The
      // QPointer turns null when the animation object is destroyed, without touching freed memory.
      auto* temp = new ZrSkeleton(std::nullopt, 10, 6);
      anim = temp->animation();
      delete temp;
    }
    QVERIFY(anim.isNull());  // released with its view
  }
};

// Supplies main(), which creates the application object that widgets need and runs the class. The
// .moc include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestComponents)
#include "test_components.moc"
