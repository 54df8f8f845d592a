#include "frame/brand_block.h"

#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace zr {

namespace {

class RoundedImage : public QWidget {
 public:
  RoundedImage(const QString& path, int size, QWidget* parent) : QWidget(parent) {
    // A PNG of our own: read with the PNG decoder alone (a reader left to
    // guess the format loads every image-format plug-in to ask them first).
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    _pix = QPixmap::fromImage(reader.read());
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (_pix.isNull())
      p.fillRect(rect(), argb(ZrColors::accent));
    else
      p.drawPixmap(rect(), _pix);
  }

 private:
  QPixmap _pix;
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

QWidget* makeBrandBlock(QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("BrandBlock"));
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new RoundedImage(QStringLiteral(":/assets/logo_v2.png"), 32, block));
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
