// Handing a picture to the share facility as a file, and the file-name-safe
// part of a coin, symbol or code in its name.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace zr {

// Keeps only ASCII letters, digits, "-" and "_" ("BTC", "1000PEPE" stay,
// "../x" gives "x").
QString fileNamePart(const QString& text);

// Writes the PNG to a temporary file and offers it through the share
// facility under `fileName`; answers "shared" or "dismissed". Throws what
// the facility throws (and a PlatformException-like std::exception when the
// temporary file cannot be written).
QCoro::Task<QString> sharePngFile(QByteArray png, QString fileName);

}  // namespace zr
