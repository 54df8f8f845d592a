// QR codes as images: black modules on white, for the two-factor key, the
// deposit address, wallet pairing links, posters and referral links.
#pragma once

#include <QImage>
#include <QString>

namespace zr {

enum class QrErrorCorrection { low, medium, quartile, high };

// The QR code of `text` as a square image of `size` pixels with a quiet zone
// of `margin` modules around it (0 allowed); a null image when the text
// cannot be encoded.
QImage qrCodeImage(const QString& text, int size, QrErrorCorrection level, int margin);

}  // namespace zr
