#include "frame/brand_block.h"

#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <QtMath>
#include <QVBoxLayout>

#include <memory>

namespace zr {

namespace {

const QString kLogoPath = QStringLiteral(":/assets/logo_v2.png");

// A PNG of our own: read with the PNG decoder alone (a reader left to guess
// the format loads every image-format plug-in to ask them first).
QImage readPng(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// The logo decoded ahead on the thread pool; used from the main thread only.
QFuture<QImage>& logoAhead() {
  static QFuture<QImage> decoded;
  return decoded;
}

class RoundedImage : public QWidget {
 public:
  RoundedImage(const QString& path, int size, QWidget* parent) : QWidget(parent), _path(path) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    if (_drawn.isNull() || _drawn.devicePixelRatio() != dpr) _drawn = drawn(dpr);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), _drawn);
  }

 private:
  // The picture as the widget shows it at `dpr`, drawn from the full-size
  // image with the clip and smoothing a paint of that image would have.
  // The full-size image (512 px for a 32 px logo) is not kept: only this
  // picture, drawn again when the widget moves to a screen of another
  // pixel ratio.
  QImage drawn(qreal dpr) const {
    // The logo decoded ahead is taken (waited for if still on its way) and
    // let go once drawn.
    QImage image;
    if (_path == kLogoPath && logoAhead().isValid())
      image = std::exchange(logoAhead(), QFuture<QImage>()).result();
    else
      image = readPng(_path);
    QImage out(QSize(qCeil(width() * dpr), qCeil(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (image.isNull())
      p.fillRect(rect(), argb(ZrColors::accent));
    else
      p.drawImage(QRectF(rect()), image);
    return out;
  }

  QString _path;
  QImage _drawn;
};

// One line of text cut with an ellipsis when the room is short.
class ElidedLabel : public ZrLabel {
 public:
  using ZrLabel::ZrLabel;
  QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("T…")), ZrLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

}  // namespace

void decodeBrandLogoAhead() {
  if (logoAhead().isValid()) return;
  auto promise = std::make_shared<QPromise<QImage>>();
  logoAhead() = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise] {
    promise->addResult(readPng(kLogoPath));
    promise->finish();
  });
}

QWidget* makeBrandBlock(QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("BrandBlock"));
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* logo = new RoundedImage(kLogoPath, 32, block);
  logo->setObjectName(QStringLiteral("BrandLogo"));
  row->addWidget(logo);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  auto* name = new ElidedLabel(QStringLiteral("Tidewell"),
                               ZrText::display(15, {.weight = 700}), block);
  name->setObjectName(QStringLiteral("BrandName"));
  nameRow->addWidget(name, 1);
  nameRow->addWidget(new ZrPill(QStringLiteral("Alpha"), argb(ZrColors::accentLight), {}, block));
  col->addLayout(nameRow);
  auto* syncRow = new QHBoxLayout;
  syncRow->setSpacing(6);
  syncRow->addWidget(new ZrGlowDot(argb(ZrColors::up), 6, block), 0, Qt::AlignVCenter);
  syncRow->addWidget(new ZrLabel(QStringLiteral("MAINNET SYNC"),
                                 ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}), block));
  syncRow->addStretch(1);
  col->addLayout(syncRow);
  row->addLayout(col, 1);
  return block;
}

}  // namespace zr
