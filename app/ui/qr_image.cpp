/*
 * Encodes text as a QR code with libqrencode and paints the dark modules black on a white square,
 * quiet margin included. Bad sizes or a failed encoding give a null image.
 */
#include "ui/qr_image.h"

#include <QPainter>

#include <qrencode.h>

namespace zr {

QImage qrCodeImage(const QString& text, int size, QrErrorCorrection level, int margin) {
  if (size <= 0 || margin < 0) return {};
  QRecLevel ec = QR_ECLEVEL_M;
  switch (level) {
    case QrErrorCorrection::low: ec = QR_ECLEVEL_L; break;
    case QrErrorCorrection::medium: ec = QR_ECLEVEL_M; break;
    case QrErrorCorrection::quartile: ec = QR_ECLEVEL_Q; break;
    case QrErrorCorrection::high: ec = QR_ECLEVEL_H; break;
  }
  const QByteArray data = text.toUtf8();
  // Version 0 lets the library pick the smallest symbol that fits the UTF-8 bytes.
  QRcode* code = QRcode_encodeString(data.constData(), 0, ec, QR_MODE_8, 1);
  if (!code) return {};
  const int modules = code->width;
  const int total = modules + 2 * margin;
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const qreal cell = qreal(size) / total;
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only the lowest bit tells dark from light.
      if (code->data[y * modules + x] & 1) {
        // For size 200, 21 modules and margin 4, a cell is about 6.9 pixels: the first module
        // covers 28 to 33, the next 34 to 40.
        const qreal left = (x + margin) * cell;
        const qreal top = (y + margin) * cell;
        // Whole-pixel edges keep neighbouring modules without seams.
        const QRect r(QPoint(qRound(left), qRound(top)),
                      QPoint(qRound(left + cell) - 1, qRound(top + cell) - 1));
        p.drawRect(r);
      }
    }
  }
  p.end();
  QRcode_free(code);
  return image;
}

}  // namespace zr
