#include "ui/share_poster.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace zr {

namespace {
constexpr int kPngQuality = 80;  // Qt maps 80 to zlib level 1

bool isOpaque(const QImage& image) {
  Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb all = 0xFF000000;
    for (int x = 0; x < image.width(); ++x) all &= line[x];
    if ((all & 0xFF000000) != 0xFF000000) return false;
  }
  return true;
}

struct WidgetDeleter {
  void operator()(QWidget* widget) const { delete widget; }
};
}  // namespace

QCoro::Task<std::optional<QByteArray>> renderPoster(QWidget* context,
                                                    std::function<QWidget*()> build,
                                                    std::chrono::milliseconds delay) {
  QPointer<QWidget> owner = context;
  const bool hadContext = context != nullptr;
  std::unique_ptr<QWidget, WidgetDeleter> poster(build ? build() : nullptr);
  if (!poster) co_return std::nullopt;
  poster->setAttribute(Qt::WA_DontShowOnScreen);
  poster->ensurePolished();
  if (QLayout* layout = poster->layout()) layout->activate();
  if (poster->size().isEmpty()) poster->adjustSize();

  co_await QCoro::sleepFor(delay);
  if (hadContext && !owner) co_return std::nullopt;

  if (QLayout* layout = poster->layout()) layout->activate();
  const QSize logical = poster->size();
  if (logical.isEmpty()) co_return std::nullopt;
  QImage image(logical * kPosterPixelRatio, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) co_return std::nullopt;
  image.setDevicePixelRatio(kPosterPixelRatio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    poster->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A poster that covers every pixel is written without an alpha channel:
  // the same picture, a quarter fewer bytes to filter and compress.
  if (isOpaque(image)) image = std::move(image).convertToFormat(QImage::Format_RGB32);
  // Light compression: the capture holds the UI thread, and zlib at its
  // default level costs more than the drawing.
  if (!image.save(&buffer, "PNG", kPngQuality) || png.isEmpty()) co_return std::nullopt;
  co_return png;
}

}  // namespace zr
