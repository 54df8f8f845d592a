// Reads a QR code image back to its text with libzbar, so a test checks what
// a phone's camera would read from a screen.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace zr::test {

// The text of the one QR code in `image`; nothing when none is found.
std::optional<QString> decodeQr(const QImage& image);

}  // namespace zr::test
