// Poster capture: the PNG holds exactly the pixels the poster paints, with
// an alpha channel only where the poster leaves pixels uncovered.
#include "ui/share_poster.h"
#include "test_util.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// A 60 x 40 poster: a flat fill with a diagonal line across it, optionally
// with rounded corners that leave the corner pixels uncovered.
class SamplePoster : public QWidget {
 public:
  explicit SamplePoster(bool rounded) : _rounded(rounded) { resize(60, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    if (_rounded)
      box.addRoundedRect(QRectF(rect()), 10, 10);
    else
      box.addRect(QRectF(rect()));
    p.fillPath(box, QColor(0xFF1D2026));
    p.setPen(QPen(QColor(0xFF00E388), 2));
    p.drawLine(QPointF(4, 36), QPointF(56, 4));
  }

 private:
  bool _rounded;
};

QImage drawnAt3x(bool rounded) {
  SamplePoster poster(rounded);
  QImage image(poster.size() * kPosterPixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kPosterPixelRatio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  poster.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace

class TestSharePoster : public QObject {
  Q_OBJECT

 private slots:
  void pngHoldsThePaintedPixels_data() {
    QTest::addColumn<bool>("rounded");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("covers every pixel: no alpha channel") << false << false;
    QTest::newRow("uncovered corners: alpha kept") << true << true;
  }

  void pngHoldsThePaintedPixels() {
    QFETCH(bool, rounded);
    QFETCH(bool, alpha);
    const std::optional<QByteArray> png =
        await(renderPoster(nullptr, [rounded] { return new SamplePoster(rounded); }, std::chrono::milliseconds(0)));
    QVERIFY(png.has_value());
    const QImage decoded = QImage::fromData(*png, "PNG");
    QCOMPARE(decoded.size(), QSize(180, 120));
    QCOMPARE(decoded.hasAlphaChannel(), alpha);
    QImage expected = drawnAt3x(rounded).convertToFormat(QImage::Format_ARGB32);
    expected.setDevicePixelRatio(1);  // the PNG keeps pixels, not the ratio
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), expected);
    if (rounded) QCOMPARE(qAlpha(decoded.pixel(0, 0)), 0);
  }
};

QTEST_MAIN(TestSharePoster)
#include "test_share_poster.moc"
