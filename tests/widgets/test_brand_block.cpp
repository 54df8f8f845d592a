// The brand block's logo: drawn as a paint of the full-size image clipped to
// its rounded square would draw it, on a screen of pixel ratio 1 and again
// after the window moves to a screen of pixel ratio 2.
#include "frame/brand_block.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace zr;

namespace {

// The logo as a paint of the full 512 px image draws it at `dpr` onto the
// window's background.
QImage fullSizePaint(const QSize& size, qreal dpr, const QColor& background) {
  QImageReader reader(QStringLiteral(":/assets/logo_v2.png"), "png");
  const QPixmap logo = QPixmap::fromImage(reader.read());
  if (logo.width() < 256) return {};
  QImage out(size * dpr, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(background);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(QPointF(0, 0), QSizeF(size));
  QPainterPath clip;
  clip.addRoundedRect(box, 8, 8);
  p.setClipPath(clip);
  p.drawPixmap(box, logo, QRectF(logo.rect()));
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

class TestBrandBlock : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { applyZrTheme(*qApp, buildZrTheme()); }

  void logoAtEachPixelRatio() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(0)->devicePixelRatio(), 1.0);
    QCOMPARE(screens.at(1)->devicePixelRatio(), 2.0);

    QWidget window;
    QWidget* block = makeBrandBlock(&window);
    window.resize(240, 60);
    block->resize(240, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* logo = block->findChild<QWidget*>(QStringLiteral("BrandLogo"));
    QVERIFY(logo);
    QCOMPARE(logo->size(), QSize(32, 32));
    const QColor background = logo->palette().color(QPalette::Window);

    for (qreal dpr : {1.0, 2.0, 1.0}) {
      QScreen* screen = dpr == 1.0 ? screens.at(0) : screens.at(1);
      if (window.screen() != screen) {
        window.windowHandle()->setScreen(screen);
        window.move(screen->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(logo->devicePixelRatioF(), dpr);
      }
      const QImage shown = logo->grab().toImage();
      QCOMPARE(shown.size(), QSize(32, 32) * dpr);
      const QImage expected = fullSizePaint(logo->size(), dpr, background);
      QVERIFY(!expected.isNull());
      // As sharp as the full-size image: only the anti-aliased corners may
      // differ by a level or two (drawn onto transparency, then onto the
      // background).
      const int difference = largestDifference(shown, expected);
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
  TestBrandBlock test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_brand_block.moc"
