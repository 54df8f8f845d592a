/*
 * Turns the image into bordered, tightly packed grey bytes, scans them with a zbar scanner limited
 * to QR codes, and copies the first symbol's text out before the zbar objects are destroyed.
 */
#include "qr_decode.h"

#include <zbar.h>

#include <cstring>

namespace zr::test {

using namespace zbar;

std::optional<QString> decodeQr(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // zbar reads 8-bit grey pixels; a white border helps codes drawn without
  // a quiet zone of their own.
  const int border = 16;
  QImage grey(image.width() + 2 * border, image.height() + 2 * border, QImage::Format_Grayscale8);
  grey.fill(Qt::white);
  const QImage source = image.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < source.height(); ++y)
    memcpy(grey.scanLine(y + border) + border, source.constScanLine(y), size_t(source.width()));
  QByteArray packed;
  packed.reserve(grey.width() * grey.height());
  // QImage pads each row to a multiple of four bytes, while zbar expects rows back to back: a
  // width of 133 has a stride of 136.
  for (int y = 0; y < grey.height(); ++y)
    packed.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // Disabling every symbology must come first, or it would switch QR off again.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* img = zbar_image_create();
  zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(img, unsigned(grey.width()), unsigned(grey.height()));
  // With no cleanup handler zbar doesn't free the pixels, so packed must outlive img.
  zbar_image_set_data(img, packed.constData(), unsigned(packed.size()), nullptr);
  std::optional<QString> text;
  if (zbar_scan_image(scanner, img) > 0) {
    const zbar_symbol_t* symbol = zbar_image_first_symbol(img);
    if (symbol) {
      const char* data = zbar_symbol_get_data(symbol);
      text = QString::fromUtf8(data, int(zbar_symbol_get_data_length(symbol)));
    }
  }
  zbar_image_destroy(img);
  zbar_image_scanner_destroy(scanner);
  return text;
}

}  // namespace zr::test
