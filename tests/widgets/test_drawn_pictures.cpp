// Pictures kept as the screen shows them instead of their full-size images:
// the brand block's logo and the coin icons look as a paint of the full-size
// image clipped to their shape would, on a screen of pixel ratio 1 and again
// after the window moves to a screen of pixel ratio 2 and back.
#include "frame/brand_block.h"
#include "ui/coin_icon.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace zr;

namespace {

// A paint of the whole image at `path` into a square of `size`, clipped to
// corners of `radius`, at `dpr` onto the window's background; the image
// painted as decoded or turned into a pixmap first.
QImage fullSizePaint(const QString& path, bool pixmap, int size, qreal radius, qreal dpr, const QColor& background) {
  QImageReader reader(path, "png");
  const QImage image = reader.read();
  if (image.width() < 2 * size * dpr) return {};  // not a larger image drawn smaller
  QImage out(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(background);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size, size);
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p.setClipPath(clip);
  if (pixmap)
    p.drawPixmap(box, QPixmap::fromImage(image), QRectF(image.rect()));
  else
    p.drawImage(box, image);
  return out;
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int most = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return most;
}

}  // namespace

class TestDrawnPictures : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    applyZrTheme(*qApp, buildZrTheme());
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(0)->devicePixelRatio(), 1.0);
    QCOMPARE(screens.at(1)->devicePixelRatio(), 2.0);
  }

  void atEachPixelRatio_data() {
    QTest::addColumn<QString>("picture");  // "logo", "logo ahead" or a coin's symbol
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<bool>("pixmap");  // how the full-size image was painted
    QTest::newRow("brand logo") << "logo" << 32 << ":/assets/logo_v2.png" << 8.0 << true;
    // As at start-up: decoded on another thread before the block is made.
    QTest::newRow("brand logo decoded ahead")
        << "logo ahead" << 32 << ":/assets/logo_v2.png" << 8.0 << true;
    QTest::newRow("coin icon 32") << "BTCUSDT" << 32 << CoinIcon::assetPath("btc") << 16.0 << false;
    QTest::newRow("coin icon 22") << "ETH" << 22 << CoinIcon::assetPath("eth") << 11.0 << false;
  }
  void atEachPixelRatio() {
    QFETCH(QString, picture);
    QFETCH(int, size);
    QFETCH(QString, path);
    QFETCH(qreal, radius);
    QFETCH(bool, pixmap);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QWidget window;
    window.setScreen(screens.at(0));
    auto* row = new QHBoxLayout(&window);
    QWidget* shown = nullptr;
    if (picture.startsWith(QLatin1String("logo"))) {
      if (picture == QLatin1String("logo ahead")) decodeBrandLogoAhead();
      row->addWidget(makeBrandBlock(&window));
      shown = window.findChild<QWidget*>(QStringLiteral("BrandLogo"));
    } else {
      auto* icon = new CoinIcon(picture, size, &window);
      QCOMPARE(icon->shows(), CoinIcon::Shows::Image);
      row->addWidget(icon);
      shown = icon;
    }
    QVERIFY(shown);
    window.resize(240, 60);
    window.move(screens.at(0)->geometry().topLeft() + QPoint(20, 20));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(shown->size(), QSize(size, size));
    const QColor background = shown->palette().color(QPalette::Window);

    for (qreal dpr : {1.0, 2.0, 1.0}) {
      QScreen* screen = dpr == 1.0 ? screens.at(0) : screens.at(1);
      if (window.screen() != screen) {
        window.windowHandle()->setScreen(screen);
        window.move(screen->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(shown->devicePixelRatioF(), dpr);
      }
      const QImage drawn = shown->grab().toImage();
      QCOMPARE(drawn.size(), QSize(size, size) * dpr);
      const QImage expected = fullSizePaint(path, pixmap, size, radius, dpr, background);
      QVERIFY(!expected.isNull());
      // As sharp as the full-size image: only the anti-aliased edge may
      // differ by a level or two (drawn onto transparency, then onto the
      // background).
      const int difference = largestDifference(drawn, expected);
      QVERIFY2(difference <= 2, qPrintable(QStringLiteral("at %1x: %2 levels").arg(dpr).arg(difference)));
    }
  }
};

int main(int argc, char** argv) {
  // Two screens side by side: pixel ratio 1 on the left, 2 on the right.
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  file.open(QIODevice::WriteOnly);
  file.write(R"({"windowFrameMargins": false, "screens": [
      {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96},
      {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
  qputenv("QT_SCREEN_SCALE_FACTORS", "left=1;right=2");
  QApplication app(argc, argv);
  TestDrawnPictures test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_drawn_pictures.moc"
