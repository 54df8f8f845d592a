// What kind of image a file holds, told by its first bytes (never by its
// name), and the file name and MIME type that go with it.
#pragma once

#include <QByteArray>
#include <QString>

namespace zr {

// "png", "jpeg", "gif", "webp" or "bmp" from the head of a file's bytes;
// empty when the bytes are none of these.
QString imageTypeOf(const QByteArray& head);

// "image/png" for "png" and so on; empty for an empty or unknown type.
QString imageMimeOf(const QString& type);

// `name` with the extension of `type` ("jpg" for "jpeg"): kept as it is when
// it already ends so (in any case, ".jpeg" counting for "jpeg"), else its
// extension replaced or added. An empty type leaves the name unchanged; an
// empty name becomes "image.<ext>".
QString nameForImageType(const QString& name, const QString& type);

}  // namespace zr
